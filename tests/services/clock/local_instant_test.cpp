// The instant a local date and time name, and the reading of the clock, each
// under several time zones so that the machine's own zone does not matter.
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

// Hundredths of a second since 1970 of a system clock sample.
long long HundredthsOf(const timespec& sample) {
  return static_cast<long long>(sample.tv_sec) * 100 + sample.tv_nsec / 10'000'000;
}

TEST(ReadClockTest, ReadsTheLocalDateAndTimeOfNow) {
  // Zones without daylight saving, so that every local time names one instant.
  for (const char* zone_name : {kUtc, kIndia}) {
    SCOPED_TRACE(zone_name);
    const ScopedTimeZone zone(zone_name);
    timespec before{};
    timespec after{};
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &before), 0);
    const ClockReading reading = ReadClock();
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &after), 0);

    EXPECT_GE(reading.hundredths, 0);
    EXPECT_LE(reading.hundredths, 99);
    EXPECT_EQ(ParseTime(TimeText({reading.date, reading.time, 0})), reading.time);
    const std::optional<std::time_t> instant = LocalInstant(reading.date, reading.time);
    ASSERT_TRUE(instant.has_value());
    const long long read = static_cast<long long>(*instant) * 100 + reading.hundredths;
    EXPECT_LE(HundredthsOf(before), read);
    EXPECT_LE(read, HundredthsOf(after));
  }
}

}  // namespace
}  // namespace tileswap::clock
