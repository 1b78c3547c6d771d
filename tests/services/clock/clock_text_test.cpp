// The date and time texts: which texts are read as which date or time, and
// which are refused.
#include "services/clock/clock_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "services/clock/clock_printers.h"

namespace tileswap::clock {
namespace {

// The parsers serve constants at compile time.
static_assert(ParseDate("04-19-1996") == CalendarDate{1996, 4, 19});
static_assert(ParseTime("13:30:30") == TimeOfDay{13, 30, 30});
// Each refusal is also checked at compile time: month 13 and hour 24 are both one past their last
// value.
static_assert(!ParseDate("13-01-1996") && !ParseTime("24:00:00"));

// Either '-' or '/' separates fields, in any mix; leading zeros are skipped, the two-digit years
// 96 and 80 read as 1996 and 1980, and any text after the year's digits is ignored.
TEST(ParseDateTest, ReadsMonthDayYearWithEitherSeparator) {
  const struct {
    const char* text;
    CalendarDate date;
  } cases[] = {
      {"04-19-1996", {1996, 4, 19}},     {"4/19/96", {1996, 4, 19}},
      {"4/19-96", {1996, 4, 19}},        {"04-19/1996", {1996, 4, 19}},
      {"0004-0019-0096", {1996, 4, 19}}, {"04-19-1996 and more", {1996, 4, 19}},
      {"04-19-96:13", {1996, 4, 19}},    {"1-1-80", {1980, 1, 1}},
      {"01-01-1980", {1980, 1, 1}},      {"12-31-2099", {2099, 12, 31}},
      {"02-29-1996", {1996, 2, 29}},     {"02-29-2000", {2000, 2, 29}},
      {"02-28-1997", {1997, 2, 28}},     {"12-31-1999", {1999, 12, 31}},
  };
  // SCOPED_TRACE tags each failure with the text, so one failing case does not hide which.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDate(c.text), c.date);
  }
}

// Refused are signs, spaces or other separators, missing or empty fields, days past the month's
// end (29 February only in leap years), and years outside 1980 to 2099.
TEST(ParseDateTest, RefusesMalformedTextsAndDatesTheClockCannotHold) {
  // 4294967297 is 2^32 + 1, so a 32-bit accumulator that wrapped would read month 1 and accept the
  // text.
  const char* const texts[] = {
      // Form.
      "",
      "04-19",
      "04-19-",
      "04-",
      "04",
      "-04-19-1996",
      "+4-19-1996",
      " 04-19-1996",
      "04 -19-1996",
      "04--19-1996",
      "04 19 1996",
      "04.19.1996",
      "04-19 1996",
      "04-19.1996",
      "04-19-+1996",
      // Values.
      "13-01-1996",
      "00-10-1996",
      "04-00-1996",
      "04-31-1996",
      "02-29-1997",
      "02-30-2000",
      "01-01-1979",
      "01-01-2100",
      "12-31-1979",
      "1-1-79",
      "1-1-4",
      "1-1-255",
      "1-1-256",
      // Digit runs long enough to wrap any fixed-width integer into range.
      "4294967297-19-1996",
      "04-4294967315-1996",
      "04-19-4294969292",
      "04-19-18446744073709553612",
      "04-19-99999999999999999999999999999999",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseDate(text), std::nullopt);
  }
}

// A missing minute or second reads as 0; after the second's digits anything may follow, but after
// the hour or minute only the end or a colon with digits.
TEST(ParseTimeTest, ReadsHourWithOptionalMinuteAndSecond) {
  const struct {
    const char* text;
    TimeOfDay time;
  } cases[] = {
      {"13:30:30", {13, 30, 30}},
      {"13", {13, 0, 0}},
      {"13:30", {13, 30, 0}},
      {"0:0:0", {0, 0, 0}},
      {"00:00", {0, 0, 0}},
      {"23:59:59", {23, 59, 59}},
      {"7:5:3", {7, 5, 3}},
      {"013:030:030", {13, 30, 30}},
      {"13:30:30 and more", {13, 30, 30}},
      {"13:30:30.99", {13, 30, 30}},
      {"13:30:30:", {13, 30, 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseTime(c.text), c.time);
  }
}

// Each field must stay below its limit: hour 24, minute 60 and second 60 are refused.
TEST(ParseTimeTest, RefusesMalformedTextsAndValuesOutOfRange) {
  // 4294967309 is 2^32 + 13, so a wrapping 32-bit reader would see hour 13.
  const char* const texts[] = {
      // Form.
      "",
      ":",
      ":30",
      " 13",
      "-1",
      "+13",
      "13:",
      "13:30:",
      "13 30",
      "13:30 ",
      "13.30",
      "13::30",
      "13x",
      "13:30x",
      "13:30:x",
      "13-30-30",
      // Values.
      "24:00:00",
      "24",
      "99",
      "13:60",
      "13:30:60",
      "23:59:99",
      // Digit runs long enough to wrap any fixed-width integer into range.
      "4294967309:30:30",
      "13:4294967326:00",
      "13:30:18446744073709551646",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseTime(text), std::nullopt);
  }
}

}  // namespace
}  // namespace tileswap::clock
