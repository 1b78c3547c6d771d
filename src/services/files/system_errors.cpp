/*
 * Turns a system error code and the failed request into a SystemError. The code is looked up in
 * the platform's table, and a code the table lacks becomes a refusal. The number found is then
 * adjusted for the request, and SystemErrorFor adds the system's own words to it.
 */
#include "services/files/system_errors.h"

#include <algorithm>

#include "services/fatal/run_end.h"

namespace tileswap::files {

namespace {

// The requests that write or flush data; only for these can a full disk be the real cause.
bool PutsDataOnDisk(SystemCall call) {
  switch (call) {
    case SystemCall::Write:
    case SystemCall::Sync:
    case SystemCall::Close:
    case SystemCall::SyncFolder:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Example: Create failing with kDiskFull reports kAccessDenied, while Write with kDiskFull keeps
// it.
int NumberForCall(int number, SystemCall call) {
  return number == error::kDiskFull && !PutsDataOnDisk(call) ? error::kAccessDenied : number;
}

std::string_view ActionOf(SystemCall call) {
  // One entry for every request; each reads before the file's name.
  switch (call) {
    case SystemCall::ListFolder:
      return "looking for";
    case SystemCall::Probe:
      return "looking at";
    case SystemCall::Open:
      return "opening";
    case SystemCall::Create:
      return "creating";
    case SystemCall::Read:
      return "reading";
    case SystemCall::Write:
      return "writing";
    case SystemCall::SetModified:
    case SystemCall::SetModifiedByName:
      return "stamping";
    case SystemCall::ReadModified:
    case SystemCall::ReadModifiedByName:
      return "reading the date of";
    case SystemCall::Sync:
      return "syncing";
    case SystemCall::Close:
      return "closing";
    case SystemCall::Rename:
      return "renaming";
    case SystemCall::Remove:
      return "removing";
    case SystemCall::SyncFolder:
      return "syncing the folder of";
    case SystemCall::ClaimFolder:
    case SystemCall::ClaimFile:
      return "locking";
  }
  // Reached only for a value outside the enumerators, as each one returns above.
  return "using";
}

// Number and words come from the same code; name_taken stays false for the caller to set.
SystemError SystemErrorFor(SystemCode code, SystemCall call) {
  return {ErrorNumberFor(code, call), call, SystemMessageFor(code)};
}

int TranslateCode(std::span<const CodeTranslation> table, SystemCode code, SystemCall call) {
  // Linear search: the first row holding the code wins, so a later duplicate row is never used.
  const auto found = std::ranges::find(table, code, &CodeTranslation::code);
  return found == table.end() ? error::kAccessDenied : NumberForCall(found->number, call);
}

}  // namespace tileswap::files
