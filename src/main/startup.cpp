// Start-up: what runs before the event loop, then the setup on its first turn, in order.
#include "main/startup.hpp"

#include <fmt/core.h>

#include <memory>
#include <skydrift/build_identity.hpp>
#include <skydrift/schedule/driver.hpp>
#include <vector>

#include "main/launch_rules.hpp"
#include "main/settings.hpp"
#include "main/settings_store.hpp"
#include "main/wiring.hpp"
#include "modes/app_log.hpp"
#include "modes/event_counts.hpp"
#include "panel/panel.hpp"
#include "show/shows.hpp"
#include "tray/tray_menu.hpp"

namespace skydrift {

std::expected<void, std::string> setup_app(App& app,
                                           const std::optional<std::filesystem::path>& folder) {
  // The thread that runs the event loop.
  main_thread().set(std::this_thread::get_id());

  // The settings into `Panel`.
  std::optional<std::filesystem::path> settings_path;
  if (folder) settings_path = settings_path_in(*folder);
  auto panel = std::make_shared<Panel>(load_settings(settings_path), settings_path);
  auto managed = app.state().manage(panel);
  if (!managed) return std::unexpected(managed.error());

  // The app handle for the parts that reach the app from their own threads, then the first line.
  panel_app_handle().set(&app);
  show_app_handle().set(&app);
  app_log().append(fmt::format("Skydrift {}", kBuildIdentity));

  // What the driver starts from, and when the app was launched.
  const Settings snapshot = settings_snapshot(*panel);
  events_app_handle().set(&app);
  launched_at().set(std::chrono::steady_clock::now());

  // The model from the snapshot, every away reason that holds, then the driver and
  // "skydrift-timer". A thread that cannot start is not reported.
  auto started = schedule::start_app_driver(schedule_settings_of(snapshot), schedule_hooks(app),
                                            driver_hooks(app));
  // One driver per process: a second one (a second setup in the same process) does not run.
  if (!driver().set(started)) started->stop();

  // The events thread answers within 5 s; start-up goes on either way.
  auto watched = app.ports().events.start([&app](SystemEvent event) {
    if (app.parts().on_system_event) app.parts().on_system_event(app, event);
  });
  app_log().append(watched ? std::string(kEventsWatched) : "events: " + watched.error());
  event_counts().set_unwatched(app.ports().events.unwatched());

  // The login item's first-launch rule; errors of enable are dropped.
  apply_login_item_rule(settings_snapshot(*panel), app.ports().login_item);

  // Every launch writes the file.
  update_settings(*panel, [](Settings& s) { s.login_item_set_on_first_launch = true; });

  // The menu and the icon; a tray that cannot be built stops the app.
  TraySpec tray;
  tray.id = "skydrift";
  tray.tooltip = "Skydrift";
  if (app.parts().tray_image) tray.image = app.parts().tray_image(app);
  tray.menu = tray_menu();
  tray.on_menu = [&app](const std::string& id) {
    if (app.parts().on_tray_menu) app.parts().on_tray_menu(app, id);
  };
  tray.on_click = [&app](const TrayClick& click) {
    if (app.parts().on_tray_click) app.parts().on_tray_click(app, click);
  };
  if (auto built = app.ports().tray.build(std::move(tray)); !built) {
    return std::unexpected(built.error());
  }
  if (app.parts().refresh_tray_icon) app.parts().refresh_tray_icon(app);

  // The very first run opens the panel once.
  if (!settings_snapshot(*panel).first_run_panel_shown) {
    update_settings(*panel, [](Settings& s) { s.first_run_panel_shown = true; });
    if (app.parts().open_panel) app.parts().open_panel(app, "first run", std::nullopt, 0);
  }
  return {};  // 18.
}

namespace {

// The app, and `Shows` and `Panel` in its managed state, live until the process ends: after
// Quit the timer and events threads and a show's workers still reach them. Kept reachable, so
// that a leak checker does not count them.
App& app_for_the_process(Ports ports, AppParts parts) {
  static auto* apps = new std::vector<std::unique_ptr<App>>;
  return *apps->emplace_back(std::make_unique<App>(ports, std::move(parts)));
}

}  // namespace

int run_app(Startup startup) {
  App& app = app_for_the_process(startup.ports, std::move(startup.parts));
  Ports& ports = app.ports();

  // A copy that finds another one running hands over its arguments and ends here,
  // before anything has been read, written or logged.
  const bool running_copy = ports.single_instance.become_running_copy(
      startup.args, [&app](std::vector<std::string> args, std::string cwd) {
        if (app.parts().on_second_launch) {
          app.parts().on_second_launch(app, std::move(args), std::move(cwd));
        }
      });
  if (!running_copy) return 0;

  // The login item was built with kLaunchArguments.
  // `Shows`, empty.
  auto shows = std::make_shared<Shows>(ports.shell, ports.facts, shows_hooks(app));
  if (auto managed = app.state().manage(shows); !managed) {
    fmt::print(stderr, "{}\n", managed.error());
    return 1;
  }
  // A page whose process ended: its panel or show ends with it.
  watch_page_processes(app);
  // The page commands and `setup`.
  ports.shell.on_page_call([&app](PageCall call) {
    if (app.parts().page_command) app.parts().page_command(app, std::move(call));
  });
  const auto folder = startup.config_folder ? startup.config_folder() : std::nullopt;
  // The loop, with `setup` before its first event.
  return startup.run_loop([&app, &folder] { return setup_app(app, folder); });
}

}  // namespace skydrift
