#include "release/program_error_numbers.h"

#include <cstdint>

#include "services/console/text_console.h"
#include "services/files/file_channels.h"
#ifdef _WIN32
#include "services/files/windows_errors.h"
#else
#include "services/files/posix_errors.h"
#endif

namespace tileswap::release {

namespace {

#ifdef _WIN32
// Past the last Windows code that the translation names (below 2000).
constexpr std::uint32_t kLastCodeTried = 4000;

void AddTranslatedNumbers(std::set<int>& numbers) {
  for (int call = 0; call <= static_cast<int>(files::WindowsCall::Remove); ++call) {
    for (std::uint32_t code = 0; code <= kLastCodeTried; ++code) {
      numbers.insert(files::ErrorNumberForWindowsCode(code, static_cast<files::WindowsCall>(call)));
    }
  }
}
#else
// Past the last errno value of Linux (133).
constexpr int kLastErrnoTried = 200;

void AddTranslatedNumbers(std::set<int>& numbers) {
  for (int call = 0; call <= static_cast<int>(files::SystemCall::SyncFolder); ++call) {
    for (int errno_value = 0; errno_value <= kLastErrnoTried; ++errno_value) {
      numbers.insert(files::ErrorNumberFor(errno_value, static_cast<files::SystemCall>(call)));
    }
  }
}
#endif

}  // namespace

std::set<int> ProgramErrorNumbers() {
  std::set<int> numbers = {
      files::kBadReadCount, files::kChannelNotOpen,       files::kChannelAlreadyOpen,
      files::kDiskFull,     files::kNegativePosition,     files::kBadFileName,
      files::kAccessDenied, console::kArgumentOutOfRange,
  };
  AddTranslatedNumbers(numbers);
  return numbers;
}

}  // namespace tileswap::release
