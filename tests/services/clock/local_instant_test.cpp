// The instant a local date and time name, under several time zones so that
// the machine's own zone does not matter.
#include <gtest/gtest.h>
#include <time.h>

#include <climits>
#include <optional>

#include "services/clock/clock_printers.h"
#include "services/clock/clock_text.h"
#include "services/clock/scoped_time_zone.h"

namespace tileswap::clock {
namespace {

constexpr const char* kUtc = "UTC0";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kIndia = "IST-5:30";  // A zone off the whole hour.

constexpr CalendarDate kFrozenDate{1996, 4, 19};
constexpr TimeOfDay kFrozenTime{13, 30, 30};
constexpr std::time_t kFrozenInUtc = 829920630;
constexpr std::time_t kJanuaryNineteenthInUtc = 822058230;  // 1996-01-19 13:30:30 UTC
constexpr std::time_t kHour = 3600;

TEST(LocalInstantTest, NamesTheInstantOfTheLocalDateAndTime) {
  const struct {
    const char* zone;
    CalendarDate date;
    std::time_t expected;
  } cases[] = {
      {kUtc, kFrozenDate, kFrozenInUtc},
      // Daylight saving is in force in April and not in January: the C
      // library decides, not the caller.
      {kNewYork, kFrozenDate, kFrozenInUtc + 4 * kHour},
      {kNewYork, {1996, 1, 19}, kJanuaryNineteenthInUtc + 5 * kHour},
      {kIndia, kFrozenDate, kFrozenInUtc - 5 * kHour - kHour / 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const ScopedTimeZone zone(c.zone);
    EXPECT_EQ(LocalInstant(c.date, kFrozenTime), c.expected);
  }
}

TEST(LocalInstantTest, FrozenTextsNameAnInstantThatReadsBackAsThemLocally) {
  for (const char* zone_name : {kUtc, kNewYork, kIndia}) {
    SCOPED_TRACE(zone_name);
    const ScopedTimeZone zone(zone_name);
    const std::optional<CalendarDate> date = ParseDate("04-19-1996");
    const std::optional<TimeOfDay> time = ParseTime("13:30:30");
    ASSERT_TRUE(date && time);
    const std::optional<std::time_t> instant = LocalInstant(*date, *time);
    ASSERT_TRUE(instant.has_value());
    std::tm local{};
    ASSERT_NE(localtime_r(&*instant, &local), nullptr);
    EXPECT_EQ((CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}), kFrozenDate);
    EXPECT_EQ((TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec}), kFrozenTime);
  }
}

TEST(LocalInstantTest, TheSecondBeforeNineteenSeventyIsAnInstantNotAFailure) {
  const ScopedTimeZone zone(kUtc);
  EXPECT_EQ(LocalInstant({1969, 12, 31}, {23, 59, 59}), std::time_t{-1});
}

TEST(LocalInstantTest, NothingForDatesTheCalendarCannotHold) {
  const ScopedTimeZone zone(kUtc);
  EXPECT_EQ(LocalInstant({INT_MIN, 1, 1}, {}), std::nullopt);
  EXPECT_EQ(LocalInstant({2000, INT_MIN, 1}, {}), std::nullopt);
  EXPECT_EQ(LocalInstant({INT_MAX, INT_MAX, 1}, {}), std::nullopt);
}

}  // namespace
}  // namespace tileswap::clock
