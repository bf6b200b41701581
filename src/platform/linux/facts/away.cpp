/*
 * Finds out, afresh at each call, whether the user is away. away_facts() looks up the session
 * path, reads two of its properties through bool_property() and adds screensaver_running(), which
 * asks the D-Bus service and falls back to the X server. The D-Bus helpers return nullopt for "no
 * answer", which keeps it apart from a real false; the X fallback has no such third state and
 * answers false.
 */
#include "platform/linux/facts/away.hpp"

#include <X11/extensions/scrnsaver.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/facts/dbus.hpp"
#include "platform/linux/facts/x_display.hpp"

namespace skydrift::linux_facts {

using linux_common::GVariantPtr;

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";

// The session the events watcher follows too.
std::optional<std::string> session_path() {
  auto system = bus(G_BUS_TYPE_SYSTEM);
  if (!system) return std::nullopt;
  auto path = linux_common::logind_session(system->get());
  return path ? std::optional<std::string>(*path) : std::nullopt;
}

// A value of another type counts as unreadable, just like a failed call.
std::optional<bool> bool_property(const std::string& path, const char* property) {
  const DBusTarget session{kLogind, path.c_str(), "org.freedesktop.login1.Session"};
  auto value = get_property(G_BUS_TYPE_SYSTEM, session, property);
  if (!value || !g_variant_is_of_type(value->get(), G_VARIANT_TYPE_BOOLEAN)) return std::nullopt;
  return g_variant_get_boolean(value->get()) != FALSE;
}

std::optional<bool> screensaver_service_active() {
  // The first path that answers decides, even with false. Only when both fail does the caller turn
  // to X.
  for (const char* path : {"/org/freedesktop/ScreenSaver", "/ScreenSaver"}) {
    const DBusTarget saver{"org.freedesktop.ScreenSaver", path, "org.freedesktop.ScreenSaver"};
    auto reply = call(G_BUS_TYPE_SESSION, saver, "GetActive", nullptr, "(b)");
    if (!reply) continue;
    gboolean active = FALSE;
    g_variant_get(reply->get(), "(b)", &active);
    return active != FALSE;
  }
  return std::nullopt;
}

bool x_screensaver_on() {
  XConnection x;
  if (!x.ok()) return false;
  int event = 0, error = 0;
  if (!XScreenSaverQueryExtension(x.get(), &event, &error)) return false;
  std::unique_ptr<XScreenSaverInfo, int (*)(void*)> info(XScreenSaverAllocInfo(), XFree);
  // The order matters: the query needs an allocated info, and sync_failed() is asked only once the
  // query has been made.
  if (!info || !XScreenSaverQueryInfo(x.get(), x.root(), info.get()) || x.sync_failed()) {
    return false;
  }
  return info->state == ScreenSaverOn;
}

}  // namespace

bool screensaver_running() {
  if (auto active = screensaver_service_active()) return *active;
  return x_screensaver_on();
}

std::vector<AwayFact> away_facts() {
  std::vector<AwayFact> facts;
  if (const auto path = session_path()) {
    const auto locked = bool_property(*path, "LockedHint");
    const auto active = bool_property(*path, "Active");
    // Both or neither: a half-read session adds no facts. LockedHint false with Active false gives
    // ("lock", false) and ("session", true).
    if (locked && active) {
      facts.emplace_back("lock", *locked);
      facts.emplace_back("session", !*active);
    }
  }
  facts.emplace_back("screensaver", screensaver_running());
  return facts;
}

}  // namespace skydrift::linux_facts
