// The settings file: normalising, the SAX-based strict reader, the document writer.
#include "main/settings.hpp"

#include <fmt/core.h>

#include <array>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "main/json_depth.hpp"
#include "main/settings_file.hpp"

namespace skydrift {

std::filesystem::path settings_path_in(const std::filesystem::path& config_folder) {
  return config_folder / std::string(kBundleIdentifier) / "settings.json";
}

// `settings.json` becomes `settings.json.tmp` in the same folder: replace_extension drops `.json`
// and puts in the missing dot.
std::filesystem::path temporary_settings_path(const std::filesystem::path& settings_path) {
  std::filesystem::path temporary = settings_path;
  temporary.replace_extension("json.tmp");
  return temporary;
}

namespace {

// Brings a value into 1..most: 0 becomes 1, and with a limit of 180 a value of 200 becomes 180.
std::uint32_t clamp_minutes(std::uint32_t value, std::uint32_t most) {
  if (value == 0) return 1;
  return value > most ? most : value;
}

}  // namespace

// Repairs instead of rejecting: an unknown mode becomes pomodoro and each number is pulled into
// its range. A second run changes nothing more.
void normalize(Settings& settings) {
  if (settings.mode != "pomodoro" && settings.mode != "hourly" && settings.mode != "random") {
    settings.mode = "pomodoro";
  }
  settings.pomodoro_work_minutes = clamp_minutes(settings.pomodoro_work_minutes, 180);
  settings.pomodoro_break_minutes = clamp_minutes(settings.pomodoro_break_minutes, 60);
  settings.random_from_minutes = clamp_minutes(settings.random_from_minutes, 600);
  settings.random_to_minutes = clamp_minutes(settings.random_to_minutes, 600);
  // Has to follow both clamps. From 700 and to 50 are first cut to 600 and 50, then `to` is raised
  // to 600, which leaves a range of a single value that is still within the limit.
  if (settings.random_to_minutes < settings.random_from_minutes) {
    settings.random_to_minutes = settings.random_from_minutes;
  }
}

namespace {

// The values index kKeyNames and seen_, so their order must match the names below, and `count`
// must stay last because it sizes both arrays.
enum class Key {
  enabled,
  mode,
  muted,
  work_minutes,
  break_minutes,
  random_from,
  random_to,
  open_at_login,
  login_item_set,
  first_run_shown,
  tray_icon,
  count,
};

// A key added to the enum without a name here still compiles and leaves an empty name at the end
// of the array.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::count)> kKeyNames = {
    "Enabled",
    "Mode",
    "Muted",
    "PomodoroWorkMinutes",
    "PomodoroBreakMinutes",
    "RandomFromMinutes",
    "RandomToMinutes",
    "OpenAtLogin",
    "LoginItemSetOnFirstLaunch",
    "FirstRunPanelShown",
    "TrayIcon",
};

// The match is exact and case-sensitive: `enabled` is not `Enabled`, so it counts as an unknown
// name and its value is skipped.
std::optional<Key> key_named(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  }
  return std::nullopt;
}

// flag_of, number_of and text_of divide the keys by type. For each named key exactly one of them
// gives a pointer, and a null from the one asked is how the reader notices a value of the wrong
// type.
bool* flag_of(Settings& s, Key key) {
  switch (key) {
    case Key::enabled:
      return &s.enabled;
    case Key::muted:
      return &s.muted;
    case Key::open_at_login:
      return &s.open_at_login;
    case Key::login_item_set:
      return &s.login_item_set_on_first_launch;
    case Key::first_run_shown:
      return &s.first_run_panel_shown;
    default:
      return nullptr;
  }
}

std::uint32_t* number_of(Settings& s, Key key) {
  switch (key) {
    case Key::work_minutes:
      return &s.pomodoro_work_minutes;
    case Key::break_minutes:
      return &s.pomodoro_break_minutes;
    case Key::random_from:
      return &s.random_from_minutes;
    case Key::random_to:
      return &s.random_to_minutes;
    default:
      return nullptr;
  }
}

std::string* text_of(Settings& s, Key key) {
  switch (key) {
    case Key::mode:
      return &s.mode;
    case Key::tray_icon:
      return &s.tray_icon;
    default:
      return nullptr;
  }
}

// Reads the top-level object member by member. Values of known keys must have their exact
// type; values of other names are skipped whole, whatever they hold.
class StrictReader {
 public:
  using json = nlohmann::json;

  // Starts out with the defaults, so a key the file leaves out keeps its default and is no error.
  Settings settings;
  std::string error;

  bool null() { return scalar("null"); }
  bool boolean(bool value) {
    if (!at_known_value()) return scalar("a boolean");
    if (bool* flag = flag_of(settings, *pending_)) {
      *flag = value;
      return done_value();
    }
    return wrong_type("a boolean");
  }
  // The JSON parser sends non-negative integers to number_unsigned, so a value here is normally
  // negative: -5 for RandomFromMinutes fails with `"RandomFromMinutes" holds a negative integer`.
  bool number_integer(json::number_integer_t value) {
    if (at_known_value() && number_of(settings, *pending_) && value >= 0) {
      return number_unsigned(static_cast<json::number_unsigned_t>(value));
    }
    return scalar(value < 0 ? "a negative integer" : "an integer");
  }
  bool number_unsigned(json::number_unsigned_t value) {
    if (!at_known_value()) return scalar("an integer");
    if (std::uint32_t* number = number_of(settings, *pending_)) {
      // Tested before narrowing, since 4294967296 would otherwise wrap to 0. A value such as 999
      // passes here, because the limits in minutes belong to normalize.
      if (value > 0xFFFF'FFFFu) return fail(fmt::format("{} is out of range", value));
      *number = static_cast<std::uint32_t>(value);
      return done_value();
    }
    return wrong_type("an integer");
  }
  // No known key takes a fraction, so even 25.0 fails as a number of minutes. An integer too large
  // for 64 bits also ends up here, because the parser falls back to a double.
  bool number_float(json::number_float_t, const json::string_t&) { return scalar("a fraction"); }
  bool string(json::string_t& value) {
    if (!at_known_value()) return scalar("a string");
    if (std::string* text = text_of(settings, *pending_)) {
      *text = std::move(value);
      return done_value();
    }
    return wrong_type("a string");
  }
  bool binary(json::binary_t&) { return fail("binary data"); }

  bool start_object(std::size_t) { return open("an object"); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open("an array"); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    if (depth_ != 1) return true;  // inside a skipped value
    // An unknown name leaves pending_ empty, and that is what lets its value be skipped.
    pending_ = key_named(name);
    if (!pending_) return true;
    // Only known top-level names are tracked, so an unknown name may occur twice without a fault.
    auto& seen = seen_[static_cast<std::size_t>(*pending_)];
    if (seen) return fail(fmt::format("\"{}\" occurs twice", name));
    seen = true;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    return fail(fmt::format("not JSON at byte {}", position));
  }

 private:
  bool at_known_value() const { return depth_ == 1 && pending_.has_value(); }
  bool done_value() {
    pending_.reset();
    return true;
  }
  // Returning false makes sax_parse stop. The first reason is kept, so a later one cannot cover
  // it.
  bool fail(std::string why) {
    if (error.empty()) error = std::move(why);
    return false;
  }
  bool wrong_type(std::string_view what) {
    return fail(
        fmt::format("\"{}\" holds {}", kKeyNames[static_cast<std::size_t>(*pending_)], what));
  }
  // A scalar anywhere but as a known key's value: fine inside a skipped value, a fault as the
  // whole document or as a known key's value.
  bool scalar(std::string_view what) {
    if (depth_ == 0) return fail(fmt::format("the document is {}, not an object", what));
    if (at_known_value()) return wrong_type(what);
    return true;
  }
  bool open(std::string_view what) {
    if (depth_ == 0 && what != "an object") return fail("the document is an array, not an object");
    if (at_known_value()) return wrong_type(what);
    // Applies inside skipped values as well, so nesting that is too deep is refused even under an
    // unknown name.
    if (static_cast<std::size_t>(depth_) >= kJsonDepthLimit) return fail(too_deep_text());
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    if (depth_ == 1) pending_.reset();  // a skipped member's value ended
    return true;
  }

  int depth_ = 0;
  std::optional<Key> pending_;  // the known key whose value comes next
  std::array<bool, static_cast<std::size_t>(Key::count)> seen_{};
};

}  // namespace

// All or nothing: one fault discards everything read so far. The values are not normalised here,
// so 0 minutes comes back as 0.
std::expected<Settings, std::string> parse_settings(std::string_view bytes) {
  // The JSON library skips a byte-order mark by itself; the file must not carry one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::unexpected("a byte-order mark");
  StrictReader reader;
  // Strict: after the object only white space may follow.
  const bool ok = nlohmann::json::sax_parse(bytes, &reader, nlohmann::json::input_format_t::json,
                                            /*strict=*/true);
  if (!ok) return std::unexpected(reader.error.empty() ? "not JSON" : reader.error);
  return std::move(reader.settings);
}

// The keys must be spelled as in kKeyNames, or the next load would skip them as unknown. The
// doubled braces are fmt's escape for single ones.
std::string render_settings(const Settings& s) {
  // dump adds the quotes and the escapes. With `replace`, invalid UTF-8 becomes U+FFFD instead of
  // making dump throw.
  auto text = [](const std::string& value) {
    // UTF-8 stays as it is; only the standard JSON escapes are written.
    return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  auto flag = [](bool value) { return value ? "true" : "false"; };
  return fmt::format(
      "{{\n"
      "  \"Enabled\": {},\n"
      "  \"Mode\": {},\n"
      "  \"Muted\": {},\n"
      "  \"PomodoroWorkMinutes\": {},\n"
      "  \"PomodoroBreakMinutes\": {},\n"
      "  \"RandomFromMinutes\": {},\n"
      "  \"RandomToMinutes\": {},\n"
      "  \"OpenAtLogin\": {},\n"
      "  \"LoginItemSetOnFirstLaunch\": {},\n"
      "  \"FirstRunPanelShown\": {},\n"
      "  \"TrayIcon\": {}\n"
      "}}\n",
      flag(s.enabled), text(s.mode), flag(s.muted), s.pomodoro_work_minutes,
      s.pomodoro_break_minutes, s.random_from_minutes, s.random_to_minutes, flag(s.open_at_login),
      flag(s.login_item_set_on_first_launch), flag(s.first_run_panel_shown), text(s.tray_icon));
}

// Gives usable settings in every case: with no path, an unreadable file or a parse error the
// defaults stay and the reason is dropped. Because parsing is all or nothing, one wrong value
// brings back the defaults for every setting, not only its own.
Settings load_settings(const std::optional<std::filesystem::path>& settings_path) {
  Settings settings;
  if (settings_path) {
    if (auto bytes = read_whole_file(*settings_path)) {
      if (auto parsed = parse_settings(*bytes)) settings = std::move(*parsed);
    }
  }
  // Needed after a successful parse too, since the reader checks types but not modes or limits in
  // minutes.
  normalize(settings);
  return settings;
}

// Writes the settings as given. normalize is not called here, so a caller that needs values in
// range in the file runs it first.
std::expected<void, std::string> save_settings(
    const Settings& settings, const std::optional<std::filesystem::path>& settings_path) {
  if (!settings_path) return std::unexpected("no settings path");
  const std::filesystem::path folder = settings_path->parent_path();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);  // a failure shows at the open below

  const std::filesystem::path temporary = temporary_settings_path(*settings_path);
  return replace_durably(*settings_path, temporary, render_settings(settings));
}

}  // namespace skydrift
