#include "platform/windows/shell/web_styles.hpp"

#include <algorithm>
#include <cmath>

namespace skydrift::win {

WebWindowStyles web_window_styles(const WebWindowSpec& spec, std::uint32_t windows_build) {
  WebWindowStyles styles;
  // Not resizable either way; a framed window keeps its caption and close box only.
  styles.style = spec.frameless ? WS_POPUP : (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
  styles.style |= WS_CLIPCHILDREN;
  if (!spec.hidden) styles.style |= WS_VISIBLE;

  DWORD ex = 0;
  if (spec.topmost || spec.overlay) ex |= WS_EX_TOPMOST;
  if (spec.skip_taskbar || spec.overlay) ex |= WS_EX_TOOLWINDOW;
  if (!spec.focusable || spec.overlay) ex |= WS_EX_NOACTIVATE;
  if (spec.overlay) ex |= WS_EX_LAYERED | WS_EX_TRANSPARENT;  // every click goes underneath
  if (spec.transparent) {
    // The host paints nothing: without a redirection surface the desktop shows through
    // wherever the webview's own visual is transparent. It can only be set at creation.
    ex |= WS_EX_NOREDIRECTIONBITMAP | WS_EX_LAYERED;
  }
  styles.ex_style = ex;
  styles.layered_alpha = (ex & WS_EX_LAYERED) != 0;
  styles.round_corners =
      !spec.overlay && spec.frameless && spec.skip_taskbar && windows_build >= kFirstWindows11Build;
  return styles;
}

PhysicalRect physical_rect(const WebWindowSpec& spec, double scale) {
  const double s = std::isfinite(scale) && scale > 0 ? scale : 1.0;
  const auto whole = [s](double logical) { return static_cast<int>(std::lround(logical * s)); };
  return {whole(spec.x), whole(spec.y), std::max(1, whole(spec.width)),
          std::max(1, whole(spec.height))};
}

}  // namespace skydrift::win
