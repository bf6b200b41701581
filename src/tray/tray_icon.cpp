/*
 * Leads from the taskbar's scale to a slot, an image size, an image name and finally the PNG
 * bytes. The text made from a choice serves as its identity: the refresh compares it with the
 * stored one under the state's mutex and touches the icon only when they differ. Decoding, which
 * also gathers the other sizes, is therefore done only for a changed choice.
 */
#include "tray/tray_icon.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace skydrift {

namespace {

// Must stay ascending: tray_icon_size takes the first size that fits and the last one as the
// largest.
constexpr std::array<std::uint32_t, 6> kSizes = {16, 20, 24, 32, 40, 48};
constexpr double kBaseDpi = 96.0;

std::uint32_t dpi_of(double scale) {
  // 0 stands for "no usable scale" and sends the caller to its next source; the test also catches
  // NaN and infinity.
  if (!(scale > 0) || !std::isfinite(scale)) return 0;
  return static_cast<std::uint32_t>(std::lround(scale * kBaseDpi));
}

}  // namespace

std::string_view tray_style_description(std::string_view style) {
  if (style == "tight") return "A: silhouette, edge to edge";
  if (style == "tall") return "B: taller, bigger wheels";
  if (style == "plate") return "C: on a dark plate";
  if (style == "mono") return "D: white/black like Windows' own";
  return "";
}

SlotAndDpi tray_slot_and_dpi(const TaskbarScale& scale) {
  // Each step runs only if the one before gave 0: the taskbar, the system, then 96 dpi.
  std::uint32_t dpi = scale.taskbar_found ? dpi_of(scale.taskbar_scale) : 0;
  if (dpi == 0) dpi = dpi_of(scale.system_scale);
  if (dpi == 0) dpi = static_cast<std::uint32_t>(kBaseDpi);
  // Adding 48, half of 96, rounds to the nearest pixel: 100 dpi gives 1648 / 96 = 17.
  const std::uint32_t slot = scale.slot_metric > 0 ? scale.slot_metric : (dpi * 16 + 48) / 96;
  return {slot, dpi};
}

std::uint32_t tray_icon_size(std::uint32_t slot) {
  // A slot of 28 takes 32, and a slot of 64 takes 48.
  for (const auto size : kSizes) {
    if (size >= slot) return size;
  }
  return kSizes.back();
}

std::string tray_icon_name(std::string_view style, bool light_taskbar, std::uint32_t size) {
  if (style == "mono") return fmt::format("mono-{}-{}", light_taskbar ? "light" : "dark", size);
  return fmt::format("{}-{}", style, size);
}

TrayIconChoice choose_tray_icon(const Tray& tray, const std::function<bool()>& taskbar_theme_light,
                                std::string_view style) {
  const auto [slot, dpi] = tray_slot_and_dpi(tray.taskbar_scale());
  TrayIconChoice choice;
  choice.slot = slot;
  choice.dpi = dpi;
  choice.light_taskbar = taskbar_theme_light ? taskbar_theme_light() : false;
  choice.style = std::string(style);
  choice.name = tray_icon_name(style, choice.light_taskbar, tray_icon_size(slot));
  auto png = tray.icon_png(choice.name);
  // Only the bytes fall back; choice.name keeps the wanted name, by which tray_icon_image
  // recognises the fallback. The bytes stay empty if neither image exists.
  if (!png) png = tray.icon_png(kFallbackTrayImage);
  if (png) choice.png = std::move(*png);
  return choice;
}

std::string tray_icon_text(const TrayIconChoice& choice) {
  return fmt::format("{} for a {} px slot at {} dpi, {} taskbar", choice.name, choice.slot,
                     choice.dpi, choice.light_taskbar ? "light" : "dark");
}

std::expected<TrayImage, std::string> tray_icon_image(const Tray& tray,
                                                      const TrayIconChoice& choice) {
  auto image = tray.decode_png(choice.png);
  if (!image) return std::unexpected(std::string("tray icon PNG"));
  if (!tray.icon_png(choice.name)) return image;  // the fallback image has no family
  for (const auto size : kSizes) {
    const std::string name = tray_icon_name(choice.style, choice.light_taskbar, size);
    if (name == choice.name) continue;
    // Only the chosen image is required; another size that is absent or does not decode is left
    // out.
    if (auto png = tray.icon_png(name)) {
      if (auto other = tray.decode_png(*png)) image->other_sizes.push_back(std::move(*other));
    }
  }
  return image;
}

std::string TrayIconText::last() const {
  // Returns a copy, since a refresh on another thread may replace the text once the lock is gone.
  std::lock_guard lock(mutex_);
  return text_;
}

TrayIconText& tray_icon_text_state() {
  // Built on the first call, which the language makes safe across threads.
  static TrayIconText state;
  return state;
}

// The tray calls, the theme callback and the log all run with the mutex held, so none of them may
// call last() or refresh the same state: the mutex is not recursive.
bool refresh_tray_icon(Tray& tray, const std::function<bool()>& taskbar_theme_light,
                       const std::function<void(std::string)>& log, TrayIconText& state) {
  // Held from the choice through setting the image: only the caller that stores a new text
  // applies it, and a stale choice never overwrites a newer one.
  std::lock_guard lock(state.mutex_);
  const TrayIconChoice choice = choose_tray_icon(tray, taskbar_theme_light);
  std::string text = tray_icon_text(choice);
  if (text == state.text_) return false;
  // Stored before the image is set, so a missing icon or a failed decode is not tried again until
  // the text changes.
  state.text_ = text;
  if (tray.has_icon(kTrayIconId)) {
    if (auto image = tray_icon_image(tray, choice)) tray.set_image(*image);
  }
  if (log) log(fmt::format("tray icon: {}", text));
  return true;
}

}  // namespace skydrift
