// The StatusNotifierItem presentation: the object /StatusNotifierItem on the session bus under
// the name "org.kde.StatusNotifierItem-{pid}-1", registered with the watcher, and the menu at
// /MenuBar through libdbusmenu. IconPixmap offers the image at every size it comes in, for the
// host to pick. Activate becomes a left release at its point, ContextMenu opens the menu there.
// Main thread only.
#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/tray/tray_core.hpp"

namespace skydrift::linux_tray {

inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

class StatusNotifier {
 public:
  // Exports the item and its menu on `bus`.
  static std::expected<std::unique_ptr<StatusNotifier>, std::string> create(TrayCore& core,
                                                                            GDBusConnection* bus);
  ~StatusNotifier();
  StatusNotifier(const StatusNotifier&) = delete;
  StatusNotifier& operator=(const StatusNotifier&) = delete;

  // Asks the watcher to show the item; `done` gets the answer (empty on success).
  void register_with_watcher(std::function<void(std::string error)> done);
  // Sends the new image to the hosts.
  void set_image();

  const std::string& bus_name() const { return bus_name_; }

 private:
  StatusNotifier(TrayCore& core, GDBusConnection* bus);
  friend struct ItemHandlers;

  TrayCore& core_;
  GDBusConnection* bus_;  // one reference held
  std::string bus_name_;
  guint object_id_ = 0;
  guint name_id_ = 0;
  DbusmenuServer* menu_server_ = nullptr;
  DbusmenuMenuitem* menu_root_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace skydrift::linux_tray
