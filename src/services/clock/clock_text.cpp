#include "services/clock/clock_text.h"

#include <time.h>

#include <algorithm>
#include <limits>

namespace tileswap::clock {
namespace {

// The years the clock's calendar can hold; the archive's stamp lives in that range.
constexpr int kEarliestYear = 1980;
constexpr int kLatestYear = 2099;
// Two-digit years are read as years of the 1900s, as the clock always did.
constexpr int kShortYearLimit = 256;
constexpr int kShortYearBase = 1900;
// Digits beyond this stop counting: every value this large is refused anyway,
// and stopping here keeps a very long run of digits from overflowing.
constexpr int kNumberCeiling = 1'000'000;

// Walks through a date or time text from left to right.
class TextCursor {
 public:
  explicit TextCursor(std::string_view text) : rest_(text) {}

  bool AtEnd() const { return rest_.empty(); }

  // A run of one or more decimal digits; nothing (and no move) when none stands here.
  std::optional<int> Number() {
    const auto digits_end =
        std::find_if(rest_.begin(), rest_.end(), [](char c) { return c < '0' || c > '9'; });
    const auto digit_count = static_cast<std::size_t>(digits_end - rest_.begin());
    if (digit_count == 0) {
      return std::nullopt;
    }
    int value = 0;
    for (const char digit : rest_.substr(0, digit_count)) {
      value = std::min(value * 10 + (digit - '0'), kNumberCeiling);
    }
    rest_.remove_prefix(digit_count);
    return value;
  }

  // Steps over one character when it is one of `allowed`.
  bool SkipOneOf(std::string_view allowed) {
    if (AtEnd() || allowed.find(rest_.front()) == std::string_view::npos) {
      return false;
    }
    rest_.remove_prefix(1);
    return true;
  }

 private:
  std::string_view rest_;
};

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) {
    return 29;
  }
  return kDays[month - 1];
}

bool ClockHolds(const CalendarDate& date) {
  return date.year >= kEarliestYear && date.year <= kLatestYear && date.month >= 1 &&
         date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

// Values outside 0..99 would break the fixed width; the callers never pass one.
void AppendTwoDigits(std::string& text, int value) {
  const int clamped = std::clamp(value, 0, 99);
  text += static_cast<char>('0' + clamped / 10);
  text += static_cast<char>('0' + clamped % 10);
}

// value - offset, or nothing when the C library's calendar fields (plain
// ints) cannot hold it.
std::optional<int> Lowered(int value, int offset) {
  const long long lowered = static_cast<long long>(value) - offset;
  if (lowered < std::numeric_limits<int>::min()) {
    return std::nullopt;
  }
  return static_cast<int>(lowered);
}

}  // namespace

std::string DateText(const ClockReading& reading) {
  const CalendarDate& date = reading.date;
  std::string text;
  AppendTwoDigits(text, date.month);
  text += '-';
  AppendTwoDigits(text, date.day);
  text += '-';
  // The century is "19" or "20" by the year alone, the rule of the clock's
  // own date text; years outside the clock's range never come from it.
  text += date.year >= 2000 ? "20" : "19";
  AppendTwoDigits(text, ((date.year % 100) + 100) % 100);
  return text;
}

std::string TimeText(const ClockReading& reading) {
  constexpr int kSecondsPerDay = 24 * 60 * 60;
  int seconds_of_day = (reading.time.hour * 60 + reading.time.minute) * 60 + reading.time.second;
  if (reading.hundredths >= 50) {
    // Rounding up past midnight wraps to 00:00:00 and leaves the date alone.
    seconds_of_day = (seconds_of_day + 1) % kSecondsPerDay;
  }
  std::string text;
  AppendTwoDigits(text, seconds_of_day / 3600);
  text += ':';
  AppendTwoDigits(text, seconds_of_day / 60 % 60);
  text += ':';
  AppendTwoDigits(text, seconds_of_day % 60);
  return text;
}

std::optional<CalendarDate> ParseDate(std::string_view text) {
  TextCursor cursor(text);
  const std::optional<int> month = cursor.Number();
  if (!month || !cursor.SkipOneOf("-/")) {
    return std::nullopt;
  }
  const std::optional<int> day = cursor.Number();
  if (!day || !cursor.SkipOneOf("-/")) {
    return std::nullopt;
  }
  const std::optional<int> year = cursor.Number();
  if (!year) {
    return std::nullopt;
  }
  const CalendarDate date{*year < kShortYearLimit ? *year + kShortYearBase : *year, *month, *day};
  if (!ClockHolds(date)) {
    return std::nullopt;
  }
  return date;
}

std::optional<TimeOfDay> ParseTime(std::string_view text) {
  TextCursor cursor(text);
  const std::optional<int> hour = cursor.Number();
  if (!hour) {
    return std::nullopt;
  }
  TimeOfDay time{*hour, 0, 0};
  // Minute and second may be left off from the right, but once a part is
  // begun its ":" and its number must both be there.
  if (!cursor.AtEnd()) {
    const std::optional<int> minute = cursor.SkipOneOf(":") ? cursor.Number() : std::nullopt;
    if (!minute) {
      return std::nullopt;
    }
    time.minute = *minute;
    if (!cursor.AtEnd()) {
      const std::optional<int> second = cursor.SkipOneOf(":") ? cursor.Number() : std::nullopt;
      if (!second) {
        return std::nullopt;
      }
      time.second = *second;
    }
  }
  if (time.hour > 23 || time.minute > 59 || time.second > 59) {
    return std::nullopt;
  }
  return time;
}

std::optional<std::time_t> LocalInstant(CalendarDate date, TimeOfDay time) {
  const std::optional<int> years_since_1900 = Lowered(date.year, 1900);
  const std::optional<int> months_since_january = Lowered(date.month, 1);
  if (!years_since_1900 || !months_since_january) {
    return std::nullopt;
  }
  std::tm fields{};
  fields.tm_year = *years_since_1900;
  fields.tm_mon = *months_since_january;
  fields.tm_mday = date.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_sec = time.second;
  fields.tm_isdst = -1;
  // -1 is also a real instant (one second before 1970 in UTC), so success is
  // told by mktime filling in the weekday, which it does only then.
  fields.tm_wday = -1;
  const std::time_t instant = std::mktime(&fields);
  if (instant == static_cast<std::time_t>(-1) && fields.tm_wday == -1) {
    return std::nullopt;
  }
  return instant;
}

ClockReading ReadClock() {
  timespec now{};
  std::tm fields{};
  // Both calls fail only for instants no calendar of ours can name; the
  // clock's earliest date then stands in, since reading the clock never fails.
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &fields) == nullptr) {
    return ClockReading{};
  }
  ClockReading reading;
  reading.date = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday};
  // A leap second (tm_sec 60) is held at 59 so that the time stays one the clock can show.
  reading.time = {fields.tm_hour, fields.tm_min, std::min(fields.tm_sec, 59)};
  reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return reading;
}

}  // namespace tileswap::clock
