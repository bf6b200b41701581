/*
 * Turns one page call into one reply: handle finds the command in kTable, converts the arguments
 * against its ArgSpec list, runs the entry's function and sends the JSON result as text. The
 * functions only pass checked arguments on to Shows, the panel side or the settings, because a
 * call that fails conversion is rejected before they start. The table's asynchronous flag picks
 * the thread. A command with nothing to tell returns null, so its reply is the text `null`.
 */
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

using Deps = PageCommandsDeps;

Json show_event(const Deps& deps, const std::string&, const Json& args) {
  deps.shows.show_event(args["id"].get<std::uint64_t>(), args["kind"].get<std::string>());
  return nullptr;
}

Json pause_capture(const Deps& deps, const std::string&, const Json& args) {
  deps.shows.pause_capture(args["id"].get<std::uint64_t>(), args["mask"].get<std::string>(),
                           args["cols"].get<std::uint32_t>(), args["rows"].get<std::uint32_t>(),
                           args["mediaTime"].get<double>());
  return nullptr;
}

// `lines` is declared as any and handed on as JSON, while `errors` has been checked and can be
// converted to a vector of strings.
Json show_done(const Deps& deps, const std::string&, const Json& args) {
  deps.shows.show_done(args["id"].get<std::uint64_t>(), args["lines"],
                       args["errors"].get<std::vector<std::string>>());
  return nullptr;
}

Json panel_hello(const Deps& deps, const std::string& window_label, const Json& args) {
  deps.panel_side.hello(window_label, args["fonts"]);
  return nullptr;
}

Json panel_ready(const Deps& deps, const std::string&, const Json& args) {
  deps.panel_side.ready(args["seq"].get<std::uint64_t>());
  return nullptr;
}

Json panel_painted(const Deps& deps, const std::string&, const Json& args) {
  deps.panel_side.painted(args["seq"].get<std::uint64_t>(), args["layout"]);
  return nullptr;
}

// The state is read after the settings call, so the reply reflects what that call left behind.
Json panel_set(const Deps& deps, const std::string&, const Json& args) {
  panel_set_settings(deps.panel, args["key"].get<std::string>(), args["value"], deps.set_hooks);
  return deps.panel_side.state();
}

Json panel_action(const Deps& deps, const std::string&, const Json& args) {
  return deps.panel_side.action(args["name"].get<std::string>());
}

Json panel_bye(const Deps& deps, const std::string& window_label, const Json&) {
  deps.panel_side.bye(window_label);
  return nullptr;
}

// Opens only a URL equal, character for character, to one of the About links. Other text opens
// nothing and gets the same null reply, so the page cannot tell the two apart.
Json open_url(const Deps& deps, const std::string&, const Json& args) {
  const std::string url = args["url"].get<std::string>();
  const auto& links = about_links();
  if (std::ranges::find(links, url) != links.end() && deps.open_url) deps.open_url(url);
  return nullptr;
}

// The spans point into the constexpr arrays above, which have static storage, so an entry stays
// valid until the process ends. The keys a function reads must appear in its list here: operator[]
// on a const Json does not insert a missing key, and reading one is undefined behaviour.
constexpr std::array<CommandSpec, 10> kTable{{
    {"show_event", true, kShowEvent, show_event},
    {"pause_capture", true, kPauseCapture, pause_capture},
    {"show_done", true, kShowDone, show_done},
    {"panel_hello", false, kPanelHello, panel_hello},
    {"panel_ready", false, kPanelReady, panel_ready},
    {"panel_painted", false, kPanelPainted, panel_painted},
    {"panel_set", false, kPanelSet, panel_set},
    {"panel_action", false, kPanelAction, panel_action},
    {"panel_bye", false, {}, panel_bye},
    {"open_url", false, kOpenUrl, open_url},
}};

}  // namespace

std::span<const CommandSpec> page_command_table() {
  return kTable;
}

PageCommands::PageCommands(PageCommandsDeps deps) : deps_(std::move(deps)) {
  if (!deps_.set_hooks.set_show_muted) {
    Shows& shows = deps_.shows;
    // Captures the Shows object itself, not the local reference, so the hook stays usable after
    // the constructor returns, for as long as Shows lives.
    deps_.set_hooks.set_show_muted = [&shows](bool muted) { shows.set_muted(muted); };
  }
}

void PageCommands::handle(PageCall call) {
  const auto spec = std::ranges::find(kTable, std::string_view(call.command), &CommandSpec::name);
  if (spec == kTable.end()) {
    call.reply(std::unexpected(fmt::format("Command {} not found", call.command)));
    return;
  }
  // Runs on the calling thread before anything is queued, so a rejection is answered at once and
  // takes up neither a worker nor the main thread.
  auto args = convert_args(spec->name, spec->args, call.args_json, call.bytes_payload);
  if (!args) {
    call.reply(std::unexpected(std::move(args.error())));
    return;
  }
  // The job keeps `this`, so this object must outlive every job still queued. The call and the
  // converted arguments are moved in and belong to the job.
  auto job = [this, run = spec->run, call = std::move(call), converted = std::move(*args)] {
    call.reply(run(deps_, call.window_label, converted).dump());
  };
  // A main-thread command that arrives on the main thread runs inline and has replied before
  // handle returns; from another thread it is queued.
  if (spec->asynchronous)
    deps_.run_async(std::move(job));
  else if (deps_.shell.is_main_thread())
    job();
  else
    deps_.shell.run_on_main(std::move(job));
}

}  // namespace skydrift
