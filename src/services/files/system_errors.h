// The translation of the system's error codes into the program's error
// numbers: one table per platform (posix_errors.cpp, windows_errors.cpp),
// and one lookup that both share.
#pragma once

#include <cstdint>
#include <span>

#include "services/files/file_system.h"

namespace tileswap::files {

// A system's error code: an errno value, or a Windows error code.
using SystemCode = std::int64_t;

// One row of a platform's table: a code and the number of its kind.
struct CodeTranslation {
  SystemCode code;
  int number;
};

// `number` as a failing `call` reports it: a full disk (61) is one only
// where the call puts data on the disk; anywhere else it is a refusal (75).
int NumberForCall(int number, SystemCall call);

// The number that `table` gives `code`, for `call`; a code the table does
// not hold is a refusal (75).
int TranslateCode(std::span<const CodeTranslation> table, SystemCode code, SystemCall call);

// This platform's translation: TranslateCode with the platform's table.
int ErrorNumberFor(SystemCode code, SystemCall call);

}  // namespace tileswap::files
