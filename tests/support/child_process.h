// What every harness that starts the built program as a child needs on Unix:
// the child's start, its end awaited, and a pipe read to its end.
#pragma once

#include <sys/types.h>

#include <string>

namespace tileswap::testing {

// In a forked child, once its standard descriptors are in place: the signal
// actions a shell gives a program (defaults, nothing blocked), no other
// descriptor, `folder` as the working folder, then `argv` runs with `envp`
// (the environment as it is when null). Only async-signal-safe calls.
// Never returns: 126 when the folder cannot be entered, 127 when the
// program cannot start.
[[noreturn]] void StartInChild(const char* folder, char* const* argv, char* const* envp = nullptr);

// Waits for `child` to end, through interruptions: its exit status, or
// minus the signal that ended it.
int WaitForChild(pid_t child);

// Reads `descriptor`, blocking, until its end or a failure, and appends what
// came to `into`.
void ReadToEnd(int descriptor, std::string& into);

}  // namespace tileswap::testing
