#include "main/page_commands.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "main/about_links.hpp"

namespace skydrift {

namespace {

using Json = nlohmann::json;

constexpr std::array<ArgSpec, 2> kShowEvent{{{"id", ArgType::u64}, {"kind", ArgType::string}}};
constexpr std::array<ArgSpec, 5> kPauseCapture{{{"id", ArgType::u64},
                                                {"mask", ArgType::string},
                                                {"cols", ArgType::u32},
                                                {"rows", ArgType::u32},
                                                {"mediaTime", ArgType::f64}}};
constexpr std::array<ArgSpec, 3> kShowDone{
    {{"id", ArgType::u64}, {"lines", ArgType::any}, {"errors", ArgType::strings}}};
constexpr std::array<ArgSpec, 1> kPanelHello{{{"fonts", ArgType::any}}};
constexpr std::array<ArgSpec, 1> kPanelReady{{{"seq", ArgType::u64}}};
constexpr std::array<ArgSpec, 2> kPanelPainted{{{"seq", ArgType::u64}, {"layout", ArgType::any}}};
constexpr std::array<ArgSpec, 2> kPanelSet{{{"key", ArgType::string}, {"value", ArgType::any}}};
constexpr std::array<ArgSpec, 1> kPanelAction{{{"name", ArgType::string}}};
constexpr std::array<ArgSpec, 1> kOpenUrl{{{"url", ArgType::string}}};

constexpr std::array<CommandSpec, 10> kTable{{
    {"show_event", true, kShowEvent},
    {"pause_capture", true, kPauseCapture},
    {"show_done", true, kShowDone},
    {"panel_hello", false, kPanelHello},
    {"panel_ready", false, kPanelReady},
    {"panel_painted", false, kPanelPainted},
    {"panel_set", false, kPanelSet},
    {"panel_action", false, kPanelAction},
    {"panel_bye", false, {}},
    {"open_url", false, kOpenUrl},
}};

}  // namespace

std::span<const CommandSpec> page_command_table() {
  return kTable;
}

PageCommands::PageCommands(PageCommandsDeps deps) : deps_(std::move(deps)) {
  if (!deps_.set_hooks.set_show_muted) {
    Shows& shows = deps_.shows;
    deps_.set_hooks.set_show_muted = [&shows](bool muted) { shows.set_muted(muted); };
  }
}

void PageCommands::handle(PageCall call) {
  const auto spec = std::ranges::find(kTable, std::string_view(call.command), &CommandSpec::name);
  if (spec == kTable.end()) {
    call.reply(std::unexpected(fmt::format("Command {} not found", call.command)));
    return;
  }
  auto args = convert_args(spec->name, spec->args, call.args_json, call.bytes_payload);
  if (!args) {
    call.reply(std::unexpected(std::move(args.error())));
    return;
  }
  auto job = [this, command = spec->name, call = std::move(call), converted = std::move(*args)] {
    call.reply(run(command, call.window_label, converted).dump());
  };
  if (spec->asynchronous)
    deps_.run_async(std::move(job));
  else if (deps_.shell.is_main_thread())
    job();
  else
    deps_.shell.run_on_main(std::move(job));
}

Json PageCommands::run(std::string_view command, const std::string& window_label,
                       const Json& args) {
  if (command == "show_event") {
    deps_.shows.show_event(args["id"].get<std::uint64_t>(), args["kind"].get<std::string>());
  } else if (command == "pause_capture") {
    deps_.shows.pause_capture(args["id"].get<std::uint64_t>(), args["mask"].get<std::string>(),
                              args["cols"].get<std::uint32_t>(), args["rows"].get<std::uint32_t>(),
                              args["mediaTime"].get<double>());
  } else if (command == "show_done") {
    deps_.shows.show_done(args["id"].get<std::uint64_t>(), args["lines"],
                          args["errors"].get<std::vector<std::string>>());
  } else if (command == "panel_hello") {
    deps_.panel_side.hello(window_label, args["fonts"]);
  } else if (command == "panel_ready") {
    deps_.panel_side.ready(args["seq"].get<std::uint64_t>());
  } else if (command == "panel_painted") {
    deps_.panel_side.painted(args["seq"].get<std::uint64_t>(), args["layout"]);
  } else if (command == "panel_set") {
    panel_set_settings(deps_.panel, args["key"].get<std::string>(), args["value"], deps_.set_hooks);
    return deps_.panel_side.state();
  } else if (command == "panel_action") {
    return deps_.panel_side.action(args["name"].get<std::string>());
  } else if (command == "panel_bye") {
    deps_.panel_side.bye(window_label);
  } else if (command == "open_url") {
    const std::string url = args["url"].get<std::string>();
    const auto& links = about_links();
    if (std::ranges::find(links, url) != links.end() && deps_.open_url) deps_.open_url(url);
  }
  return nullptr;
}

}  // namespace skydrift
