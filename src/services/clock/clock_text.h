// Dates and times as the texts "MM-DD-YYYY" and "HH:MM:SS", and the instant
// such a pair names in local time. The texts are read at compile time where
// they are constants; the system clock itself is never read or set.
#pragma once

#include <algorithm>
#include <ctime>
#include <optional>
#include <string_view>

namespace tileswap::clock {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
  friend constexpr bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend constexpr bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// The two readers take every form of the clock's date and time texts, not
// just the frozen stamp's two constants: those are written in the clock's
// own forms, and are read here as any clock would read them, by the rules
// its tests hold (4/19/96 is 04-19-1996, "13" is 13:00:00).

// The date a text names: month, "-" or "/", day, "-" or "/", year (below 256
// counts from 1900); anything after the year's digits is ignored. Nothing
// when the text does not have that form or the clock (1980 to 2099) cannot
// hold the date.
constexpr std::optional<CalendarDate> ParseDate(std::string_view text);
// The time a text names: hour, then optionally ":" minute, then optionally
// ":" second; anything after the second's digits is ignored. Nothing when the
// form or a value is wrong.
constexpr std::optional<TimeOfDay> ParseTime(std::string_view text);

// The instant that a local date and time name; nothing when it cannot be
// represented. Local is the platform's: on Unix the C library's time zone
// (TZ), daylight saving decided by the C library; on Windows the system's
// own zone and its rules for that year, whatever TZ says (posix/, windows/).
// Values outside their ranges carry over as the C library's calendar does (a
// 13th month is the next January; Windows names nothing for them), and a
// local time skipped by a daylight-saving change names an instant near it,
// so callers pass dates and times they have parsed.
std::optional<std::time_t> LocalInstant(CalendarDate date, TimeOfDay time);

namespace detail {

// The years the clock's calendar can hold; the archive's stamp lives in that range.
inline constexpr int kEarliestYear = 1980;
inline constexpr int kLatestYear = 2099;
// Two-digit years are read as years of the 1900s, as the clock always did.
inline constexpr int kShortYearLimit = 256;
inline constexpr int kShortYearBase = 1900;
// Digits beyond this stop counting: every value this large is refused anyway,
// and stopping here keeps a very long run of digits from overflowing.
inline constexpr int kNumberCeiling = 1'000'000;

// Walks through a date or time text from left to right.
class TextCursor {
 public:
  constexpr explicit TextCursor(std::string_view text) : rest_(text) {}

  constexpr bool AtEnd() const { return rest_.empty(); }

  // A run of one or more decimal digits; nothing (and no move) when none stands here.
  constexpr std::optional<int> Number() {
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
  constexpr bool SkipOneOf(std::string_view allowed) {
    if (AtEnd() || allowed.find(rest_.front()) == std::string_view::npos) {
      return false;
    }
    rest_.remove_prefix(1);
    return true;
  }

 private:
  std::string_view rest_;
};

constexpr bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) {
    return 29;
  }
  return kDays[month - 1];
}

constexpr bool ClockHolds(const CalendarDate& date) {
  return date.year >= kEarliestYear && date.year <= kLatestYear && date.month >= 1 &&
         date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

}  // namespace detail

constexpr std::optional<CalendarDate> ParseDate(std::string_view text) {
  detail::TextCursor cursor(text);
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
  const CalendarDate date{*year < detail::kShortYearLimit ? *year + detail::kShortYearBase : *year,
                          *month, *day};
  if (!detail::ClockHolds(date)) {
    return std::nullopt;
  }
  return date;
}

constexpr std::optional<TimeOfDay> ParseTime(std::string_view text) {
  detail::TextCursor cursor(text);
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

}  // namespace tileswap::clock
