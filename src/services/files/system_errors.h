// The translation of the system's error codes into the program's error
// numbers: one table per platform (posix/errors.cpp, windows/errors.cpp),
// and one lookup that both share. Every SystemError of a platform's file
// system is made here, from the code and the request alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/files/system_error.h"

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

// The failure of `call` that the system reported with `code`: its number by
// this platform's table, and the system's words.
SystemError SystemErrorFor(SystemCode code, SystemCall call);
// The same for the code that the failing call just left (errno, or
// GetLastError on Windows).
SystemError LastSystemError(SystemCall call);

// The system's own words for `code`; empty when the system has none:
// strerror's bytes on Unix, FormatMessageW's words as UTF-8 on Windows
// (converted for the console when the line that holds them is written).
std::string SystemMessageFor(SystemCode code);

// What a failing `call` was doing to the file named after it, in the words
// of a person: "opening", "writing", ...
std::string_view ActionOf(SystemCall call);

}  // namespace tileswap::files
