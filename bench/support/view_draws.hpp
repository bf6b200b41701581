// Counts the draws of the app's web views into their windows while it is on: the frames of a
// show that reach the screen, which the page's frame callbacks cannot tell (they go on at the
// video's rate when the compositor draws fewer), and the quantiles of their intervals.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstddef>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

namespace skydrift::bench {

// The p50 and p99 of the intervals between times in ms; -1 for fewer than two.
inline std::pair<double, double> interval_quantiles(const std::vector<double>& times_ms) {
  std::vector<double> d;
  for (std::size_t i = 1; i < times_ms.size(); ++i) d.push_back(times_ms[i] - times_ms[i - 1]);
  if (d.empty()) return {-1, -1};
  std::sort(d.begin(), d.end());
  const auto q = [&](double f) {
    return d[std::min(d.size() - 1, static_cast<std::size_t>(static_cast<double>(d.size()) * f))];
  };
  return {q(0.5), q(0.99)};
}

// Call start and stop off the main thread, which runs GTK's loop: they wait for it.
class ViewDraws {
 public:
  ViewDraws() = default;
  ViewDraws(const ViewDraws&) = delete;
  ViewDraws& operator=(const ViewDraws&) = delete;

  // From now on, the draws of every web view in a toplevel window.
  void start() {
    {
      std::lock_guard lock(mutex_);
      times_ms_.clear();
    }
    on_main([this] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (!child || !WEBKIT_IS_WEB_VIEW(child)) continue;
        g_object_ref(child);
        handlers_.emplace_back(child,
                               g_signal_connect_after(child, "draw", G_CALLBACK(on_draw), this));
      }
      g_list_free(windows);
    });
  }

  // The draws' times since start, in ms on the monotonic clock.
  std::vector<double> stop() {
    on_main([this] {
      for (auto [view, handler] : handlers_) {
        g_signal_handler_disconnect(view, handler);
        g_object_unref(view);
      }
      handlers_.clear();
    });
    std::lock_guard lock(mutex_);
    return std::exchange(times_ms_, {});
  }

 private:
  template <class F>
  static void on_main(F work) {
    std::promise<void> done;
    auto call = [&] {
      work();
      done.set_value();
    };
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
          (*static_cast<decltype(call)*>(data))();
          return G_SOURCE_REMOVE;
        },
        &call);
    done.get_future().wait();
  }

  static gboolean on_draw(GtkWidget*, cairo_t*, gpointer self) {
    auto* draws = static_cast<ViewDraws*>(self);
    std::lock_guard lock(draws->mutex_);
    draws->times_ms_.push_back(static_cast<double>(g_get_monotonic_time()) / 1e3);
    return FALSE;
  }

  std::vector<std::pair<GtkWidget*, gulong>> handlers_;  // main thread only
  std::mutex mutex_;
  std::vector<double> times_ms_;
};

}  // namespace skydrift::bench
