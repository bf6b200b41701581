/*
 * Reads the screens from GDK's default display and turns them into Monitor values in physical
 * pixels. Both lookups ask GDK afresh on every call and pass what they find through describe, so
 * nothing is cached here. Without a display the list is empty, while the primary lookup returns an
 * error.
 */
#include "platform/linux/shell/monitors.hpp"

#include <gtk/gtk.h>

#include <algorithm>

namespace skydrift::linux_shell {

namespace {

// GDK reports logical units: at scale 2, a 1920x1080 area at x = 1920 becomes 3840x2160 at x =
// 3840. A negative size becomes 0, as the cast to unsigned would otherwise make it huge.
Rect physical(const GdkRectangle& logical, int scale) {
  return Rect{logical.x * scale, logical.y * scale,
              static_cast<std::uint32_t>(std::max(0, logical.width * scale)),
              static_cast<std::uint32_t>(std::max(0, logical.height * scale))};
}

Monitor describe(GdkMonitor* monitor) {
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  GdkRectangle geometry{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  Monitor described;
  // On X11 the model is the RandR output name ("HDMI-1"); none under some servers.
  const char* model = gdk_monitor_get_model(monitor);
  described.name = model ? model : "";
  described.bounds = physical(geometry, scale);
  described.scale = scale;
  described.work_area = physical(work, scale);
  return described;
}

}  // namespace

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      monitors.push_back(describe(monitor));
    }
  }
  return monitors;
}

std::expected<Monitor, std::string> find_primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::unexpected(std::string("no primary monitor: no display"));
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) return std::unexpected(std::string("no primary monitor"));
  return describe(monitor);
}

}  // namespace skydrift::linux_shell
