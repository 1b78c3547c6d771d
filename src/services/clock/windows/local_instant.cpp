// The local instant on Windows: the date and time in the system's own time
// zone, by its rules for the date's year, as Explorer and dir show a file's
// date. The C runtime's TZ variable (set by MSYS, Cygwin and some
// development tools) is not asked: mktime would follow it, and the archive
// would then read another time wherever Windows shows it.
#include <windows.h>

#include "services/clock/clock_text.h"

namespace tileswap::clock {

namespace {

// Seconds from 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr long long kEpochDifferenceSeconds = 11'644'473'600;
constexpr long long kFileTimeTicksPerSecond = 10'000'000;

// The years a SYSTEMTIME can hold.
constexpr int kFirstSystemYear = 1601;
constexpr int kLastSystemYear = 30827;

// The zone's rules for `year`: its daylight saving dates as the system
// keeps them for that year (Windows holds the dates a zone has changed
// since). A user who turned automatic daylight saving off gets none.
std::optional<TIME_ZONE_INFORMATION> ZoneRulesFor(int year) {
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return std::nullopt;
  TIME_ZONE_INFORMATION rules{};
  if (!GetTimeZoneInformationForYear(static_cast<USHORT>(year), &zone, &rules)) {
    return std::nullopt;
  }
  if (zone.DynamicDaylightTimeDisabled) {
    rules.StandardDate = SYSTEMTIME{};
    rules.DaylightDate = SYSTEMTIME{};
    rules.DaylightBias = 0;
  }
  return rules;
}

}  // namespace

std::optional<std::time_t> LocalInstant(CalendarDate date, TimeOfDay time) {
  if (date.year < kFirstSystemYear || date.year > kLastSystemYear) return std::nullopt;
  const auto word = [](int value) { return static_cast<WORD>(value); };
  // The system refuses fields outside their ranges below.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || time.hour < 0 ||
      time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
      time.second > 59) {
    return std::nullopt;
  }
  const std::optional<TIME_ZONE_INFORMATION> rules = ZoneRulesFor(date.year);
  if (!rules) return std::nullopt;
  const SYSTEMTIME local{word(date.year),   word(date.month),  0, word(date.day), word(time.hour),
                         word(time.minute), word(time.second), 0};
  SYSTEMTIME universal{};
  FILETIME ticks{};
  if (!TzSpecificLocalTimeToSystemTime(&*rules, &local, &universal) ||
      !SystemTimeToFileTime(&universal, &ticks)) {
    return std::nullopt;
  }
  const unsigned long long count =
      (static_cast<unsigned long long>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
  return static_cast<std::time_t>(static_cast<long long>(count) / kFileTimeTicksPerSecond -
                                  kEpochDifferenceSeconds);
}

}  // namespace tileswap::clock
