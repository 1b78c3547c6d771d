#include "patch/operations.h"
#include "patch/patch_region.h"
#include "services/clock/clock_text.h"

namespace tileswap::patch {

namespace {

// The frozen date and time, read when the program is built.
constexpr std::optional<clock::CalendarDate> kDate = clock::ParseDate(kFrozenDate);
constexpr std::optional<clock::TimeOfDay> kTime = clock::ParseTime(kFrozenTime);
static_assert(kDate && kTime, "the frozen date and time must be texts the clock accepts");

}  // namespace

// The archive's stamp is set on the file itself as it is closed, so the
// system clock is never touched and no privileges are needed. Which instant
// the local date and time name depends on the time zone: that alone is found
// at run time, and for a date of 1996 every calendar finds one.
void CloseWithFrozenStamp(files::FileChannels& files, CallSite close_location) {
  files.Close(kTargetChannel, close_location, clock::LocalInstant(*kDate, *kTime).value());
}

}  // namespace tileswap::patch
