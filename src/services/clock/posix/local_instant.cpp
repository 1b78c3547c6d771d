// The local instant on a Unix system: the C library's calendar, in the time
// zone that TZ (or the system's default) names, as every other program here
// reads a file's date.
#include "services/clock/clock_text.h"

#include <limits>

namespace tileswap::clock {
namespace {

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

}  // namespace tileswap::clock
