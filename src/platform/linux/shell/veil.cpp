#include "platform/linux/shell/veil.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

#include "platform/linux/common/glib_ptr.hpp"

namespace skydrift::linux_shell {

using linux_common::as_source_func;
using linux_common::connect_signal;
using linux_common::GSourcePtr;

namespace {

// Long enough for a cold web process on a busy machine; only a page that never draws meets it.
constexpr guint kVeilDeadlineMs = 8000;
constexpr int kSampleStep = 4;  // pixels between the samples, both ways

void stop_waiting(WebWindow::Veil& veil) {
  if (veil.clock && veil.after_paint) g_signal_handler_disconnect(veil.clock, veil.after_paint);
  veil.clock = nullptr;
  veil.after_paint = 0;
  veil.deadline.reset();
}

void lift(WebWindow& window) {
  stop_waiting(window.veil);
  if (!window.toplevel) return;
  // Through GDK's own connection, so the change follows the drawing GTK has sent.
  if (GdkWindow* gdk_window = gtk_widget_get_window(window.toplevel)) {
    gdk_window_set_opacity(gdk_window, 1.0);
    gdk_display_flush(gdk_window_get_display(gdk_window));
  }
}

unsigned long channel(double value, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long top = mask >> shift;
  return (static_cast<unsigned long>(std::lround(value * static_cast<double>(top))) << shift) &
         mask;
}

// Whether the window holds more than its background: the web view gives no sign of its first
// frame reaching the window, and its first paints after the map may still be the background
// alone. Read on GDK's connection, after everything GTK has drawn.
bool page_drawn(const WebWindow& window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window.toplevel);
  if (!gdk_window) return false;
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  Display* x = gdk_x11_display_get_xdisplay(display);
  const int width = gdk_window_get_width(gdk_window) * gdk_window_get_scale_factor(gdk_window);
  const int height = gdk_window_get_height(gdk_window) * gdk_window_get_scale_factor(gdk_window);
  if (width <= 0 || height <= 0) return false;
  gdk_x11_display_error_trap_push(display);
  XImage* image =
      XGetImage(x, gdk_x11_window_get_xid(gdk_window), 0, 0, static_cast<unsigned>(width),
                static_cast<unsigned>(height), AllPlanes, ZPixmap);
  gdk_x11_display_error_trap_pop_ignored(display);
  if (!image) return false;
  const unsigned long colour_bits = image->red_mask | image->green_mask | image->blue_mask;
  const unsigned long background = channel(window.red, image->red_mask) |
                                   channel(window.green, image->green_mask) |
                                   channel(window.blue, image->blue_mask);
  bool drawn = false;
  for (int row = kSampleStep / 2; row < height && !drawn; row += kSampleStep) {
    for (int col = kSampleStep / 2; col < width; col += kSampleStep) {
      if ((XGetPixel(image, col, row) & colour_bits) != background) {
        drawn = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return drawn;
}

void on_after_paint(GdkFrameClock*, gpointer data) {
  auto& window = *static_cast<WebWindow*>(data);
  if (window.toplevel && page_drawn(window)) lift(window);
}

gboolean on_deadline(gpointer data) {
  lift(*static_cast<WebWindow*>(data));  // drops this source; GLib holds it until the end
  return G_SOURCE_REMOVE;
}

}  // namespace

void map_veiled(WebWindow& window) {
  if (!window.toplevel) return;
  stop_waiting(window.veil);
  if (GdkWindow* gdk_window = gtk_widget_get_window(window.toplevel)) {
    gdk_window_set_opacity(gdk_window, 0.0);
  }
  gtk_widget_show(window.toplevel);
  // Sent now: whatever asks the window manager about the window next may come on another
  // connection.
  gdk_display_flush(gtk_widget_get_display(window.toplevel));
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(window.toplevel)) {
    window.veil.clock = clock;
    window.veil.after_paint = connect_signal(clock, "after-paint", on_after_paint, &window);
  }
  window.veil.deadline = GSourcePtr(g_timeout_source_new(kVeilDeadlineMs));
  g_source_set_callback(window.veil.deadline.get(), as_source_func(on_deadline), &window, nullptr);
  g_source_attach(window.veil.deadline.get(), nullptr);
}

void drop_veil(WebWindow& window) {
  stop_waiting(window.veil);
}

}  // namespace skydrift::linux_shell
