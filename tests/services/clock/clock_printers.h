// Readable failure messages for the clock's value types.
#pragma once

#include <ostream>

#include "services/clock/clock_text.h"

namespace tileswap::clock {

inline void PrintTo(const CalendarDate& date, std::ostream* out) {
  *out << date.year << '-' << date.month << '-' << date.day;
}

inline void PrintTo(const TimeOfDay& time, std::ostream* out) {
  *out << time.hour << ':' << time.minute << ':' << time.second;
}

}  // namespace tileswap::clock
