#include "platform/windows/shell/monitors.hpp"

#include <shellscalingapi.h>

#include "platform/windows/common/wide.hpp"

namespace skydrift::win_shell {

namespace {

Rect rect_of(const RECT& r) {
  return {r.left, r.top, static_cast<std::uint32_t>(r.right > r.left ? r.right - r.left : 0),
          static_cast<std::uint32_t>(r.bottom > r.top ? r.bottom - r.top : 0)};
}

struct Found {
  Monitor monitor;
  bool primary = false;
};

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM param) {
  auto& found = *reinterpret_cast<std::vector<Found>*>(param);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!::GetMonitorInfoW(handle, &info)) return TRUE;
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (FAILED(::GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = 0;
  Found one;
  one.monitor.name = win::narrow(info.szDevice);
  one.monitor.bounds = rect_of(info.rcMonitor);
  one.monitor.work_area = rect_of(info.rcWork);
  one.monitor.scale = scale_of_dpi(dpi_x, ::GetDpiForSystem());
  one.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  found.push_back(std::move(one));
  return TRUE;
}

std::vector<Found> enumerate() {
  std::vector<Found> found;
  ::EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace

double scale_of_dpi(UINT monitor_dpi, UINT system_dpi) {
  const UINT dpi = monitor_dpi != 0 ? monitor_dpi : (system_dpi != 0 ? system_dpi : 96);
  return static_cast<double>(dpi) / 96.0;
}

std::vector<Monitor> list_monitors() {
  std::vector<Monitor> out;
  for (Found& one : enumerate()) out.push_back(std::move(one.monitor));
  return out;
}

std::expected<Monitor, std::string> find_primary_monitor() {
  for (Found& one : enumerate()) {
    if (one.primary) return std::move(one.monitor);
  }
  return std::unexpected(std::string("no primary monitor"));
}

}  // namespace skydrift::win_shell
