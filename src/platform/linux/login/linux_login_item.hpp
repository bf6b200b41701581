// LoginItem on Linux: the XDG autostart entry "com.brightmoor.skydrift.desktop", system-wide
// in the first of $XDG_CONFIG_DIRS when the program is installed (no one but root can change
// it) and this process may write there, else the user's in $XDG_CONFIG_HOME. The user's entry
// hides the system's, as on the desktop. Files are replaced through a flushed temporary file
// and a rename, only with an entry GLib's desktop-entry loader takes, and never over one that
// could not be read.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/login_item.hpp"

namespace skydrift::linux_login {

struct AutostartFolders {
  std::filesystem::path user;                   // ".../autostart" of the user's config folder
  std::optional<std::filesystem::path> system;  // ".../autostart" of the system's, if any
};

// Whether an all-users entry may start `program`: the file and every folder above it, and
// where its links lead, belong to root and are not writable by group or others.
bool installed_program(const std::filesystem::path& program);

class LinuxLoginItem final : public LoginItem {
 public:
  // The entry starts `program` with `args`; `log` gets one line when no entry can.
  LinuxLoginItem(AutostartFolders folders, std::string program, std::vector<std::string> args,
                 std::function<void(std::string)> log = {});

  // Writes the entry (system-wide for an installed program, else or when that is refused the
  // user's) and takes away a user's entry that keeps it off. A program path that is not UTF-8,
  // or an entry the desktop cannot load, writes nothing and logs why.
  std::expected<void, std::string> enable() override;
  // Deletes it in both folders; a refusal in the system's is passed over.
  std::expected<void, std::string> disable() override;
  // The entry the desktop uses, the user's or else the system's, starts the app.
  std::expected<bool, std::string> is_enabled() override;
  // The system-wide entry's path when that one exists, else the user's.
  std::string place() override;

 private:
  std::expected<void, std::string> refuse(std::string line) const;

  AutostartFolders folders_;
  std::string program_;
  std::vector<std::string> args_;
  std::function<void(std::string)> log_;
};

// The folders of GLib's user and system config directories, and this executable.
std::unique_ptr<LoginItem> make_linux_login_item(std::vector<std::string> args,
                                                 std::function<void(std::string)> log);

}  // namespace skydrift::linux_login
