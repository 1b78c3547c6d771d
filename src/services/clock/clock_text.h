// Dates and times as the texts "MM-DD-YYYY" and "HH:MM:SS", in local time,
// and the instant such a pair names. The system clock itself is never set.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace tileswap::clock {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// A reading of a clock, to the hundredth of a second.
struct ClockReading {
  CalendarDate date;
  TimeOfDay time;
  int hundredths = 0;
};

// "MM-DD-YYYY".
std::string DateText(const ClockReading& reading);
// "HH:MM:SS", rounded to the nearest second; the date is not touched, so
// 23:59:59.50 reads 00:00:00.
std::string TimeText(const ClockReading& reading);

// The date a text names: month, "-" or "/", day, "-" or "/", year (below 256
// counts from 1900); anything after the year's digits is ignored. Nothing
// when the text does not have that form or the clock (1980 to 2099) cannot
// hold the date.
std::optional<CalendarDate> ParseDate(std::string_view text);
// The time a text names: hour, then optionally ":" minute, then optionally
// ":" second; anything after the second's digits is ignored. Nothing when the
// form or a value is wrong.
std::optional<TimeOfDay> ParseTime(std::string_view text);

// The instant that a local date and time name, daylight saving decided by
// the C library; nothing when it cannot be represented. Values outside their
// ranges carry over as the C library's calendar does (a 13th month is the
// next January), and a local time skipped by a daylight-saving change names
// an instant near it, so callers pass dates and times they have parsed.
std::optional<std::time_t> LocalInstant(CalendarDate date, TimeOfDay time);

// The system clock's local date and time now, both from one reading, so the
// date and the time always describe the same instant.
ClockReading ReadClock();

}  // namespace tileswap::clock
