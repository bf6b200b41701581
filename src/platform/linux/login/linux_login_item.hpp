// LoginItem on Linux: the XDG autostart entry "com.brightmoor.skydrift.desktop", system-wide
// in the first of $XDG_CONFIG_DIRS when this process may write there, else the user's in
// $XDG_CONFIG_HOME. Files are replaced through a flushed temporary file and a rename.
#pragma once

#include <filesystem>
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

class LinuxLoginItem final : public LoginItem {
 public:
  // The entry starts `program` with `args`.
  LinuxLoginItem(AutostartFolders folders, std::string program, std::vector<std::string> args);

  // Writes the entry (system-wide, or the user's when that is refused) and takes away a
  // user's entry that keeps it off.
  std::expected<void, std::string> enable() override;
  // Deletes it in both folders; a refusal in the system's is passed over.
  std::expected<void, std::string> disable() override;
  // In either folder and turned off or unreadable in neither.
  std::expected<bool, std::string> is_enabled() override;
  // The system-wide entry's path when that one exists, else the user's.
  std::string place() override;

 private:
  AutostartFolders folders_;
  std::string program_;
  std::vector<std::string> args_;
};

// The folders of GLib's user and system config directories, and this executable.
std::unique_ptr<LoginItem> make_linux_login_item(std::vector<std::string> args);

}  // namespace skydrift::linux_login
