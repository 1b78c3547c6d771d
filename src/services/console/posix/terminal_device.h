// What a terminal behind a descriptor tells of itself on a Unix system.
#pragma once

#include <signal.h>

#include <optional>

namespace tileswap::console {

struct TerminalFacts {
  // The terminal's size; 0 where it reports none.
  int rows;
  int columns;
  // The tty sends a carriage return with each line feed written.
  bool line_feed_returns;
};

// Nothing when `fd` is no terminal.
std::optional<TerminalFacts> TerminalBehind(int fd);

// Whether descriptors `a` and `b` are the same terminal device.
bool SameTerminal(int a, int b);

// Whether this process's group is the foreground group of the terminal
// `fd`: only then are the terminal's settings the run's to change. A job in
// the background leaves them to the foreground job. Async-signal-safe.
bool InForeground(int fd);

// Holds SIGTTOU and SIGTTIN back for its lifetime, as shells do around
// their own requests to the terminal: a request made in the foreground can
// then not stop the process should the job be sent to the background just
// before it.
class JobStopsHeld {
 public:
  JobStopsHeld();
  ~JobStopsHeld();
  JobStopsHeld(const JobStopsHeld&) = delete;
  JobStopsHeld& operator=(const JobStopsHeld&) = delete;

 private:
  sigset_t outside_{};
};

}  // namespace tileswap::console
