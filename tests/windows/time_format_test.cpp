// The panel's next o'clock in the user's time format, as GetTimeFormatEx writes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "panel/state_object.hpp"
#include "skydrift/schedule/system.hpp"

namespace skydrift {
namespace {

// Sets the user's time format to three patterns in turn and checks the text of the next full hour,
// with TZ fixed at UTC0 so that the machine's zone does not matter.
TEST(WindowsTimeFormat, TheNextHourIsInTheUsersFormatWithoutSeconds) {
  _putenv_s("TZ", "UTC0");
  schedule::reread_time_zone();
  wchar_t saved[80] = {};
  // The pattern is the user's setting, so it is kept here and put back after the loop.
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, saved, 80), 0);
  const struct {
    const wchar_t* format;
    const char* afternoon;  // after 2026-11-10 14:59:59 UTC
    const char* midnight;   // after 23:30
  } cases[] = {
      {L"h:mm:ss tt", "3:00 PM", "12:00 AM"},
      {L"HH:mm:ss", "15:00", "00:00"},
      {L"HH.mm.ss", "15.00", "00.00"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, c.format));
    EXPECT_EQ(next_hour_text(1794409199), c.afternoon);
    // From 23:30 the next hour is 0:00 of the following day.
    EXPECT_EQ(next_hour_text(1794439800), c.midnight);
  }
  SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, saved);
}

}  // namespace
}  // namespace skydrift
