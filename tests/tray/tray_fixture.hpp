// A LinuxTray made as start-up makes it: the start-up menu, the image of the choice, and the
// tray's own click and menu handlers, with every request they make written down.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop_support.hpp"
#include "platform/linux/tray/linux_tray.hpp"
#include "tray/tray_icon.hpp"
#include "tray/tray_menu.hpp"

namespace skydrift::testing {

class TrayFixture : public ::testing::Test {
 protected:
  void build_tray() {
    TraySpec spec;
    spec.id = std::string(kTrayIconId);
    spec.tooltip = std::string(kTrayTooltip);
    auto image = tray_icon_image(tray, choose_tray_icon(tray, nullptr));
    ASSERT_TRUE(image) << image.error();
    spec.image = std::move(*image);
    spec.menu = tray_menu();
    spec.on_menu = [this](const std::string& id) { handle_tray_menu(id, hooks()); };
    spec.on_click = [this](const TrayClick& click) {
      clicks.push_back(click);
      handle_tray_click(click, [this](std::optional<Rect> rect, std::uint32_t time) {
        opens.push_back(rect);
        open_times.push_back(time);
      });
    };
    ASSERT_TRUE(tray.build(std::move(spec)));
  }

  TrayMenuHooks hooks() {
    TrayMenuHooks h;
    h.hide_panel = [this] { requests.push_back("hide_panel"); };
    h.play_now = [this](std::string_view source) {
      requests.push_back("play_now(" + std::string(source) + ")");
    };
    h.exit = [this](int code) { requests.push_back("exit(" + std::to_string(code) + ")"); };
    return h;
  }

  linux_tray::LinuxTray tray;
  std::vector<TrayClick> clicks;
  std::vector<std::optional<Rect>> opens;
  std::vector<std::uint32_t> open_times;  // the clicks' X times, one per open
  std::vector<std::string> requests;
};

inline Point centre_of(const Rect& rect) {
  return {rect.x + static_cast<std::int32_t>(rect.width / 2),
          rect.y + static_cast<std::int32_t>(rect.height / 2)};
}

inline std::string at(Point point) {
  return std::to_string(point.x) + " " + std::to_string(point.y);
}

}  // namespace skydrift::testing
