#include "patch/call_sites.h"
#include "patch/operations.h"
#include "patch/patch_region.h"
#include "services/clock/clock_text.h"

namespace tileswap::patch {

// The archive's stamp is set on the file itself as it is closed, so the
// system clock is never touched and no privileges are needed.
void CloseWithFrozenStamp(files::FileChannels& files, CallSite close_location) {
  const auto date = clock::ParseDate(kFrozenDate);
  if (!date) RaiseFatal(error::kArgumentOutOfRange, site::kFrozenDate);
  const auto time = clock::ParseTime(kFrozenTime);
  if (!time) RaiseFatal(error::kArgumentOutOfRange, site::kFrozenTime);
  const auto instant = clock::LocalInstant(*date, *time);
  if (!instant) RaiseFatal(error::kArgumentOutOfRange, site::kFrozenTime);
  files.Close(kTargetChannel, close_location, *instant);
}

}  // namespace tileswap::patch
