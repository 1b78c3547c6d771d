// How a run ends early. Service operations never hand a failure back to
// their caller: they throw one of these, nothing in between catches it, and
// the front end writes the report (for a failure) and ends the run.
#pragma once

#include <cstdint>

namespace tileswap {

// The place in the program from which a service operation was called. Every
// call site has its own fixed number (see call_sites.h), never 0.
struct Location {
  std::uint32_t value;
  friend constexpr bool operator==(Location, Location) = default;
};

// A service operation failed: `error_number` names the kind (1 to 255).
struct ServiceFailure {
  int error_number;
  Location location;
};

// The user asked the run to stop (the stop request of the console).
struct StopRequested {};

// Ends the run with the fatal report for `error_number` at `location`.
[[noreturn]] inline void RaiseFatal(int error_number, Location location) {
  throw ServiceFailure{error_number, location};
}

}  // namespace tileswap
