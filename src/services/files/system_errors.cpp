#include "services/files/system_errors.h"

#include <algorithm>

#include "services/fatal/run_end.h"

namespace tileswap::files {

namespace {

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

int NumberForCall(int number, SystemCall call) {
  return number == error::kDiskFull && !PutsDataOnDisk(call) ? error::kAccessDenied : number;
}

int TranslateCode(std::span<const CodeTranslation> table, SystemCode code, SystemCall call) {
  const auto found = std::ranges::find(table, code, &CodeTranslation::code);
  return found == table.end() ? error::kAccessDenied : NumberForCall(found->number, call);
}

}  // namespace tileswap::files
