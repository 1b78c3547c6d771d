#include "release/program_error_numbers.h"

#include <cstdint>

#include "services/fatal/run_end.h"
#include "services/files/system_errors.h"

namespace tileswap::release {

namespace {

// Past the last code that either platform's table names: errno values end
// below 200 on Linux, the Windows codes the table knows below 2000.
#ifdef _WIN32
constexpr files::SystemCode kLastCodeTried = 4000;
#else
constexpr files::SystemCode kLastCodeTried = 200;
#endif

void AddTranslatedNumbers(std::set<int>& numbers) {
  // Every kind of call: the kind decides only whether a full disk is one.
  for (int call = 0; call <= static_cast<int>(files::SystemCall::ClaimFile); ++call) {
    for (files::SystemCode code = 0; code <= kLastCodeTried; ++code) {
      numbers.insert(files::ErrorNumberFor(code, static_cast<files::SystemCall>(call)));
    }
  }
}

}  // namespace

std::set<int> ProgramErrorNumbers() {
  std::set<int> numbers = {
      error::kBadReadCount, error::kChannelNotOpen,     error::kChannelAlreadyOpen,
      error::kDiskFull,     error::kNegativePosition,   error::kBadFileName,
      error::kAccessDenied, error::kArgumentOutOfRange,
  };
  AddTranslatedNumbers(numbers);
  return numbers;
}

}  // namespace tileswap::release
