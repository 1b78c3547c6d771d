// How a run ends early, in the words every library shares: the call site of
// a failing service operation, the error numbers that name the kinds of
// failure, and the two ways out. Service operations never hand a failure
// back to their caller: they throw, nothing in between catches it, and the
// front end writes the report (for a failure) and ends the run. This header
// includes nothing of the program, so any library may include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tileswap {

// The place in the program from which a service operation was called. Each
// caller declares its own call sites once, with their numbers (every one
// distinct, never 0) and what each serves.
struct CallSite {
  std::uint32_t value;
  // The stage the call serves, in the words of the line for standard error
  // ("for the backup"); empty for a call that serves every stage.
  std::string_view purpose = {};
  friend constexpr bool operator==(CallSite, CallSite) = default;
};

// The error numbers (1 to 255) that name the kinds of failure, as the fatal
// report shows them. A number the operations raise themselves is named for
// its condition; one translated from the system is named for its kind.
namespace error {
inline constexpr int kArgumentOutOfRange = 5;  // a console argument out of range
inline constexpr int kOutOfMemory = 7;
inline constexpr int kBadReadCount = 15;  // a read of more than 32750 bytes, or fewer than 0
inline constexpr int kOutOfPaper = 27;
// An invalid handle, format, access code, data, command or request, a
// failure without a code, or a sharing violation reported as a device's.
inline constexpr int kInvalidRequest = 51;
inline constexpr int kChannelNotOpen = 52;
inline constexpr int kFileNotFound = 53;  // also: no more files
inline constexpr int kChannelAlreadyOpen = 55;
inline constexpr int kDeviceFailure = 57;  // a device's general failure
inline constexpr int kDiskFull = 61;       // fewer bytes written than given
inline constexpr int kNegativePosition = 63;
inline constexpr int kBadFileName = 64;  // empty, or holding "*" or "?"
inline constexpr int kTooManyOpenFiles = 67;
inline constexpr int kNoSuchDrive = 68;             // an invalid drive or an unknown unit
inline constexpr int kWriteProtectedOrLocked = 70;  // or a sharing or lock violation
inline constexpr int kDriveNotReady = 71;
inline constexpr int kDiskError = 72;  // a data, seek, media, sector, read or write fault
inline constexpr int kNotSameDevice = 74;
// Access denied, an invalid function, and every refusal of the system that
// has no number of its own.
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;
inline constexpr int kSystemMemoryDamaged = 241;  // the system's own memory records
}  // namespace error

// What a person needs to act on a failure, as far as the failing service
// knows it; any part may be empty.
struct FailureDetail {
  std::string file = {};            // the program's name for the file, e.g. "DUKE3D.GRP"
  std::string action = {};          // what was being done to it, e.g. "writing"
  std::string system_message = {};  // the system's own words, only when it gave any
};

// A service operation failed: `error_number` names the kind.
struct ServiceFailure {
  int error_number;
  CallSite location;
  FailureDetail detail = {};
};

// The user asked the run to stop (the stop request of the console).
struct StopRequested {};

// Ends the run with the fatal report for `error_number` at `location`.
[[noreturn]] inline void RaiseFatal(int error_number, CallSite location,
                                    FailureDetail detail = {}) {
  throw ServiceFailure{error_number, location, std::move(detail)};
}

}  // namespace tileswap
