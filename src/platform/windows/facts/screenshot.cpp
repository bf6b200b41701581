#include "platform/windows/facts/screenshot.hpp"

#include <fmt/format.h>
#include <windows.h>

#include "platform/windows/common/error_text.hpp"
#include "platform/windows/common/handles.hpp"

namespace skydrift::windows_facts {

namespace {

constexpr DWORD kCopyWithLayered = SRCCOPY | CAPTUREBLT;  // 0x40CC0020

}  // namespace

std::expected<Screenshot, std::string> screenshot(Rect rect) {
  const win::WindowDc screen(nullptr);
  if (!screen) return std::unexpected(std::string("GetDC failed"));
  const int width = static_cast<int>(rect.width);
  const int height = static_cast<int>(rect.height);
  const win::UniqueHdc memory(CreateCompatibleDC(screen.get()));
  const win::UniqueGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  std::string blit_error;
  if (memory && bitmap) {
    const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
    if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.x, rect.y,
                kCopyWithLayered)) {
      blit_error = win::last_error_text("BitBlt");
    }
    SelectObject(memory.get(), previous);
  }
  if (!blit_error.empty()) return std::unexpected(blit_error);

  Screenshot shot;
  shot.width = rect.width;
  shot.height = rect.height;
  shot.bgrx.assign(static_cast<std::size_t>(rect.width) * rect.height * 4, 0);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int lines = GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height),
                              shot.bgrx.data(), &info, DIB_RGB_COLORS);
  if (lines != height) {
    return std::unexpected(fmt::format("GetDIBits returned {} of {} lines", lines, height));
  }
  return shot;
}

}  // namespace skydrift::windows_facts
