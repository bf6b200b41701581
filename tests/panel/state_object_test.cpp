// The state object the panel page draws.
#include "panel/state_object.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "../support/posix_shims.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace skydrift {
namespace {

// Compares the JSON state built from settings and facts with literal documents, so a renamed key,
// an extra one or a changed word fails. Settings left alone must appear with their defaults, such
// as 25 minutes of work, and the phase Break is written as "rest". The last test checks the clock
// text that such facts carry.
TEST(StateObject, CarriesTheSettingsTheFactsAndThePomodoro) {
  Settings s;
  s.mode = "random";
  s.muted = true;
  s.random_from_minutes = 40;
  PanelFacts facts{.login = true, .dark = true, .next_hour = "3:00 PM", .pomodoro = std::nullopt};
  facts.pomodoro = schedule::PomodoroView{.run = schedule::Run::paused,
                                          .phase = schedule::Phase::Break,
                                          .ticking = false,
                                          .seconds_left = 61.5};
  EXPECT_EQ(panel_state_object(s, facts),
            nlohmann::json::parse(R"({"enabled": true, "mode": "random", "muted": true,
              "work": 25, "break": 5, "from": 40, "to": 90, "login": true, "dark": true,
              "nextHour": "3:00 PM", "version": "1.0.0",
              "pomo": {"run": "paused", "phase": "rest", "left": 61.5, "ticking": false}})"));
}

TEST(StateObject, WithoutADriverThePomodoroIsReadyAndAnEndlessLeftIsNull) {
  const auto state = panel_state_object(Settings{}, PanelFacts{});
  EXPECT_EQ(state["pomo"],
            nlohmann::json::parse(
                R"({"run": "ready", "phase": "work", "left": null, "ticking": false})"));
  PanelFacts facts;
  facts.pomodoro = schedule::PomodoroView{.run = schedule::Run::running,
                                          .phase = schedule::Phase::Work,
                                          .ticking = true,
                                          .seconds_left = std::numeric_limits<double>::infinity()};
  // JSON has no infinity, so a phase without an end must be given to the page as null.
  EXPECT_TRUE(panel_state_object(Settings{}, facts)["pomo"]["left"].is_null());
}

TEST(StateObject, TheNextHourIsTheFollowingFullHourWithoutSeconds) {
  setenv("TZ", "UTC", 1);
  // The C library takes up the changed TZ here; without it the hours could follow the machine's
  // own zone.
  tzset();
#ifdef _WIN32
  // The user's time format as the C locale's: 24 hours with seconds.
  wchar_t saved[80] = {};
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, saved, 80), 0);
  ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, L"HH:mm:ss"));
#endif
  // 2026-11-10 14:59:59 UTC and 23:30 UTC in the C locale.
  EXPECT_EQ(next_hour_text(1794409199), "15:00");
  // Half past eleven at night wraps to the next day's first hour, not to 24:00.
  EXPECT_EQ(next_hour_text(1794439800), "00:00");
#ifdef _WIN32
  // The format is a setting of the user's account and outlives the test, so the saved one is put
  // back.
  SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, saved);
#endif
}

}  // namespace
}  // namespace skydrift
