// What every harness that starts the built program as a child needs on Unix:
// its end awaited, and a pipe read to its end.
#pragma once

#include <sys/types.h>

#include <string>

namespace tileswap::testing {

// Waits for `child` to end, through interruptions: its exit status, or
// minus the signal that ended it.
int WaitForChild(pid_t child);

// Reads `descriptor`, blocking, until its end or a failure, and appends what
// came to `into`.
void ReadToEnd(int descriptor, std::string& into);

}  // namespace tileswap::testing
