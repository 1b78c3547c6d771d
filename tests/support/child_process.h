// What every harness that starts the built program as a child needs on Unix:
// its command made ready before the fork, the child's start, its end
// awaited, the pipes read, and the report when the harness itself fails.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tileswap::testing {

// A system call of the harness failed: throws, naming `what` and the
// system's words for errno.
[[noreturn]] void FailHarness(const std::string& what);

// Texts as the array that execve takes for its arguments or its
// environment, ended by a null pointer. Made before the fork, so that the
// child only reads it.
class ExecStrings {
 public:
  explicit ExecStrings(std::vector<std::string> texts);
  ExecStrings(const ExecStrings&) = delete;
  ExecStrings& operator=(const ExecStrings&) = delete;

  char* const* Data() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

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
// The same status if `child` has ended, without waiting for it.
std::optional<int> EndedChild(pid_t child);
// For a harness's destructor: kills `child` (with `whole_group`, its process
// group) and waits for its end.
void KillChild(pid_t child, bool whole_group = false);

// One read of `descriptor`, through interruptions: appends what came to
// `into` and gives its size; 0 at the end, on a failure (a pseudo-terminal
// whose program side is closed), or when a descriptor that does not block
// holds nothing.
std::size_t ReadOnce(int descriptor, std::string& into);
// Reads `descriptor`, blocking, until its end or a failure.
void ReadToEnd(int descriptor, std::string& into);
// Reads what `descriptor` holds now, without waiting for more.
void ReadWhatIsThere(int descriptor, std::string& into);

}  // namespace tileswap::testing
