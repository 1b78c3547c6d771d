// What a terminal behind a descriptor tells of itself on a Unix system.
#pragma once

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

}  // namespace tileswap::console
