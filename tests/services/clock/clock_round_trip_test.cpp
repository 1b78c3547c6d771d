// The dates read are exactly the days of the calendar from 1980 to 2099, and
// every second of the day is read back from its text. The calendar is taken
// from the C library, not from our own rules.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "services/clock/clock_printers.h"
#include "services/clock/clock_text.h"

namespace tileswap::clock {
namespace {

using DayKey = std::tuple<int, int, int>;

// Every day from 01-01-1980 to 12-31-2099, by stepping through UTC midnights.
std::set<DayKey> CalendarDays() {
  std::tm first{};
  first.tm_year = 1980 - 1900;
  first.tm_mday = 1;
  std::set<DayKey> days;
  for (time_t midnight = timegm(&first);; midnight += 24 * 60 * 60) {
    std::tm day{};
    gmtime_r(&midnight, &day);
    if (day.tm_year + 1900 > 2099) {
      break;
    }
    days.emplace(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
  }
  return days;
}

TEST(ClockRoundTripTest, ParsedDatesAreExactlyTheCalendarDaysTheClockHolds) {
  const std::set<DayKey> days = CalendarDays();
  ASSERT_EQ(days.size(), 43830u);  // 120 years, 30 of them leap years (2000 among them).
  for (int year = 1975; year <= 2105; ++year) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d-%02d-%04d", month, day, year);
        const bool is_calendar_day = days.count({year, month, day}) == 1;
        const std::optional<CalendarDate> parsed = ParseDate(text);
        ASSERT_EQ(parsed.has_value(), is_calendar_day) << text;
        if (parsed) {
          ASSERT_EQ(*parsed, (CalendarDate{year, month, day})) << text;
        }
      }
    }
  }
}

TEST(ClockRoundTripTest, EverySecondOfTheDayIsReadBackFromItsText) {
  constexpr int kSecondsPerDay = 24 * 60 * 60;
  for (int second_of_day = 0; second_of_day < kSecondsPerDay; ++second_of_day) {
    const TimeOfDay time{second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60};
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
    ASSERT_EQ(ParseTime(text), time) << text;
  }
}

}  // namespace
}  // namespace tileswap::clock
