// Saves without end until it is killed, through the program's own save paths:
//   save_loop settings FILE     panel_set changes, each saved to the settings file
//   save_loop autostart FOLDER  the login item enabled for two programs in turn, and removed
//   save_loop in-place FILE     a plain rewrite in place, the torn writer the check must catch
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "crash_documents.hpp"
#include "main/settings.hpp"
#include "main/settings_store.hpp"
#include "panel/panel.hpp"
#include "platform/linux/login/linux_login_item.hpp"

namespace {

using namespace skydrift;

[[noreturn]] void save_settings_forever(const std::filesystem::path& file) {
  Panel panel(load_settings(file), file);
  // As start-up does: the record is marked and saved once before any panel change.
  update_settings(panel, [](Settings& s) {
    s.login_item_set_on_first_launch = true;
    s.tray_icon = crash::kLongIcon;
  });
  for (std::uint32_t i = 0;; ++i) {
    panel_set_settings(panel, i % 2 ? "work" : "from", nlohmann::json(1 + i % 170), {});
  }
}

[[noreturn]] void save_entry_forever(const std::filesystem::path& folder) {
  linux_login::AutostartFolders folders{.user = folder, .system = std::nullopt};
  linux_login::LinuxLoginItem short_one(folders, crash::kShortProgram, crash::kArgs);
  linux_login::LinuxLoginItem long_one(folders, crash::kLongProgram, crash::kArgs);
  for (std::uint32_t i = 0;; ++i) {
    switch (i % 3) {
      case 0:
        (void)short_one.enable();
        break;
      case 1:
        (void)long_one.enable();
        break;
      default:
        (void)short_one.disable();
        break;
    }
  }
}

[[noreturn]] void rewrite_in_place_forever(const std::filesystem::path& file) {
  Settings settings;
  settings.tray_icon = crash::kLongIcon;
  for (std::uint32_t i = 0;; ++i) {
    settings.pomodoro_work_minutes = 1 + i % 170;
    const std::string document = render_settings(settings);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    const std::size_t half = document.size() / 2;
    (void)!::write(fd, document.data(), half);
    (void)!::write(fd, document.data() + half, document.size() - half);
    ::close(fd);
  }
}

}  // namespace

// A throw ends the loop, which the test takes as one more kill.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_loop settings|autostart|in-place PATH\n");
    return 2;
  }
  const std::string_view what = argv[1];
  if (what == "settings") save_settings_forever(argv[2]);
  if (what == "autostart") save_entry_forever(argv[2]);
  if (what == "in-place") rewrite_in_place_forever(argv[2]);
  return 2;
}
