// The line that a failed run leaves on standard error for a person to act
// on, in the form of the platform's command-line tools:
//   tileswap: error 75 (access denied) writing DUKE3D.GRP: Permission denied
// The screen's report stays as it is; this line only adds words to it.
#pragma once

#include <string>
#include <string_view>

#include "services/fatal/run_end.h"

namespace tileswap::front {

// The short meaning of an error number, lower case; empty for a number the
// program never raises.
std::string_view MeaningOf(int error_number);

// "tileswap: error <n> (<meaning>) <action> <file> <purpose>: <system's
// words>", without a line end, the purpose being its call site's; each part
// that the failure has not got is left out.
std::string ErrorLine(const ServiceFailure& failure);

}  // namespace tileswap::front
