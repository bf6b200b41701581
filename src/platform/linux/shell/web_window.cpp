#include "platform/linux/shell/web_window.hpp"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "platform/linux/common/glib_ptr.hpp"
#include "platform/linux/shell/asset_names.hpp"
#include "platform/linux/shell/page_bridge.hpp"
#include "platform/linux/shell/veil.hpp"

namespace skydrift::linux_shell {

using linux_common::adopt;
using linux_common::connect_signal;
using linux_common::gcast;
using linux_common::GObjectPtr;

namespace {

gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) {
  const auto& window = *static_cast<WebWindow*>(data);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, window.red, window.green, window.blue, window.alpha);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
  const auto& window = *static_cast<WebWindow*>(data);
  if (!window.closing && !window.menu_open && window.hooks && window.hooks->focus_lost) {
    window.hooks->focus_lost(window.label);
  }
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& window = *static_cast<WebWindow*>(data);
  if (window.closing) return;
  window.closing = true;
  window.toplevel = nullptr;
  window.view = nullptr;
  if (window.hooks && window.hooks->destroyed) window.hooks->destroyed(window.label);
}

// The pages of a window never leave the bundle and never open windows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      gcast<WebKitNavigationPolicyDecision>(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || !asset_name_of_url(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The engine's menu only where text is edited (cut, copy, paste); none anywhere else.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer data) {
  if (!hit || !webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  static_cast<WebWindow*>(data)->menu_open = true;
  return FALSE;
}

void on_context_menu_dismissed(WebKitWebView*, gpointer data) {
  static_cast<WebWindow*>(data)->menu_open = false;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& window = *static_cast<WebWindow*>(data);
  window.page_gone = true;
  if (window.closing || !window.hooks || !window.hooks->page_gone) return;
  const char* text = "ended";
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      text = "crashed";
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      text = "over its memory limit";
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      text = "ended by the app";
      break;
  }
  window.hooks->page_gone(window.label, text);
}

gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean keep_open(GtkWidget*, GdkEvent*, gpointer) {
  return TRUE;
}

// Turns an engine feature on by its identifier; a version of the engine without it stays as it is.
void enable_feature(WebKitSettings* settings, std::string_view identifier) {
  const std::unique_ptr<WebKitFeatureList, linux_common::Releaser<webkit_feature_list_unref>> all(
      webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(all.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(all.get(), i);
    if (identifier == webkit_feature_get_identifier(feature)) {
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
  }
}

WebKitSettings* page_settings(bool page_console, bool overlay) {
  WebKitSettings* settings = webkit_settings_new();
  // A managed window's page (the panel) is drawn in software: without a GPU the composited
  // path gave its first frame after the map only 0.2 to 3 s later, so the veiled window stayed
  // unseen that long; the software path has it in the next frame. The show's video keeps the
  // composited path: on WebKitGTK 2.50 the software path blends each update over the last one
  // in its backing store, so a transparent page keeps its old frames, it gives the page no
  // video-frame callbacks, and it cost the show no less CPU here.
  if (!overlay) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else {
    // Each frame the compositor redraws only what changed. Without a GPU a frame of the whole
    // window costs some 40 ms of CPU; the show page clips its video to the car's box, and then
    // a frame costs about a third of that and every frame is drawn.
    enable_feature(settings, "UseDamagingInformationForCompositing");
  }
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, page_console);
  return settings;
}

void set_background(WebWindow& window, std::uint32_t rgba) {
  window.red = ((rgba >> 24) & 0xFF) / 255.0;
  window.green = ((rgba >> 16) & 0xFF) / 255.0;
  window.blue = ((rgba >> 8) & 0xFF) / 255.0;
  window.alpha = (rgba & 0xFF) / 255.0;
}

}  // namespace

std::expected<std::unique_ptr<WebWindow>, std::string> build_web_window(
    const WebWindowSpec& spec, const std::string& url, WebKitWebContext* context,
    GObjectPtr<WebKitUserContentManager> content, gulong bridge_handler, const WindowHooks* hooks,
    bool page_console) {
  auto window = std::make_unique<WebWindow>();
  window->label = spec.label;
  window->overlay = spec.overlay;
  window->hooks = hooks;
  window->content = std::move(content);
  window->bridge_handler = bridge_handler;
  // A transparent window paints nothing under the page; any other one is opaque.
  set_background(*window, spec.transparent ? 0 : spec.background_rgba | 0xFF);

  GtkWidget* toplevel = gtk_window_new(spec.overlay ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = gcast<GtkWindow>(toplevel);
  gtk_window_set_title(gtk_window, spec.title.c_str());
  gtk_window_set_decorated(gtk_window, spec.frameless ? FALSE : TRUE);
  gtk_window_set_resizable(gtk_window, FALSE);
  gtk_window_set_keep_above(gtk_window, spec.topmost || spec.overlay);
  gtk_window_set_accept_focus(gtk_window, spec.focusable && !spec.overlay);
  gtk_window_set_focus_on_map(gtk_window, spec.focusable && !spec.overlay);
  if (spec.overlay || spec.skip_taskbar) {
    gtk_window_set_skip_taskbar_hint(gtk_window, TRUE);
    gtk_window_set_skip_pager_hint(gtk_window, TRUE);
  }
  const int width = std::max(1, static_cast<int>(std::lround(spec.width)));
  const int height = std::max(1, static_cast<int>(std::lround(spec.height)));
  gtk_window_set_default_size(gtk_window, width, height);
  gtk_window_resize(gtk_window, width, height);
  gtk_window_move(gtk_window, static_cast<int>(spec.x), static_cast<int>(spec.y));

  if (spec.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(toplevel);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(toplevel, visual);
    }
  }
  gtk_widget_set_app_paintable(toplevel, TRUE);
  connect_signal(toplevel, "draw", on_draw, window.get());
  connect_signal(toplevel, "focus-out-event", on_focus_out, window.get());
  connect_signal(toplevel, "destroy", on_destroy, window.get());
  connect_signal(toplevel, "delete-event", keep_open, nullptr);

  auto settings = adopt(page_settings(page_console, spec.overlay));
  auto policies = adopt(webkit_website_policies_new_with_policies(
      "autoplay", WEBKIT_AUTOPLAY_ALLOW, static_cast<const char*>(nullptr)));
  auto* view = static_cast<WebKitWebView*>(
      g_object_new(webkit_web_view_get_type(), "web-context", context, "user-content-manager",
                   window->content.get(), "website-policies", policies.get(), "settings",
                   settings.get(), static_cast<const char*>(nullptr)));
  const GdkRGBA background{window->red, window->green, window->blue, window->alpha};
  webkit_web_view_set_background_color(view, &background);
  connect_signal(view, "decide-policy", on_decide_policy, nullptr);
  connect_signal(view, "context-menu", on_context_menu, window.get());
  connect_signal(view, "context-menu-dismissed", on_context_menu_dismissed, window.get());
  connect_signal(view, "permission-request", on_permission, nullptr);
  connect_signal(view, "web-process-terminated", on_web_process_terminated, window.get());
  gtk_container_add(gcast<GtkContainer>(toplevel), gcast<GtkWidget>(view));
  gtk_widget_show(gcast<GtkWidget>(view));

  window->toplevel = toplevel;
  window->view = view;
  // The web process starts with the load: asked first, it starts while GTK makes the X window.
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_realize(toplevel);
  GdkWindow* gdk_window = gtk_widget_get_window(toplevel);
  if (!gdk_window ||
      !g_type_check_instance_is_a(gcast<GTypeInstance>(gdk_window), gdk_x11_window_get_type())) {
    destroy_web_window(*window);
    return std::unexpected(std::string("the window has no X11 window"));
  }
  window->xid = gdk_x11_window_get_xid(gdk_window);
  if (!spec.hidden) gtk_widget_show(toplevel);
  return window;
}

void destroy_web_window(WebWindow& window) {
  if (window.content && window.bridge_handler) {
    remove_bridge(window.content.get(), window.bridge_handler);
    window.bridge_handler = 0;
  }
  window.closing = true;
  drop_veil(window);
  if (window.view) g_signal_handlers_disconnect_by_data(window.view, &window);
  if (window.toplevel) {
    g_signal_handlers_disconnect_by_data(window.toplevel, &window);
    gtk_widget_destroy(window.toplevel);
  }
  window.toplevel = nullptr;
  window.view = nullptr;
  window.content.reset();
}

void make_click_through(WebWindow& window) {
  if (!window.toplevel) return;
  cairo_region_t* empty = cairo_region_create();
  gtk_widget_input_shape_combine_region(window.toplevel, empty);
  cairo_region_destroy(empty);
}

void show_where_placed(WebWindow& window) {
  if (!window.toplevel) return;
  GtkWindow* gtk_window = gcast<GtkWindow>(window.toplevel);
  if (GdkWindow* gdk_window = gtk_widget_get_window(window.toplevel)) {
    // Asks the X server: the placing went around GDK.
    int x = 0, y = 0, width = 0, height = 0;
    gdk_window_get_geometry(gdk_window, &x, &y, &width, &height);
    if (width > 1 && height > 1) {
      // A window that is not resizable gets its page's natural height (the panel's 506 px)
      // whatever it is asked: the placement may ask less on a short screen.
      gtk_window_set_resizable(gtk_window, TRUE);
      gtk_window_set_default_size(gtk_window, width, height);
      gtk_window_resize(gtk_window, width, height);
    }
    gtk_window_move(gtk_window, x, y);
  }
  map_veiled(window);
}

void show_overlay_at(WebWindow& window, Rect place) {
  if (!window.toplevel) return;
  GtkWindow* gtk_window = gcast<GtkWindow>(window.toplevel);
  const int scale = std::max(1, gtk_widget_get_scale_factor(window.toplevel));
  const int width = std::max(1, static_cast<int>(place.width) / scale);
  const int height = std::max(1, static_cast<int>(place.height) / scale);
  gtk_window_set_default_size(gtk_window, width, height);
  gtk_window_resize(gtk_window, width, height);
  gtk_window_move(gtk_window, place.x / scale, place.y / scale);
  gtk_widget_show(window.toplevel);
  if (GdkWindow* gdk_window = gtk_widget_get_window(window.toplevel)) {
    // A popup is placed by us alone; set the exact rectangle again in case the size request
    // of the page asked for another, then lift it over the docks.
    gdk_window_move_resize(gdk_window, place.x / scale, place.y / scale, width, height);
    gdk_window_raise(gdk_window);
  }
}

}  // namespace skydrift::linux_shell
