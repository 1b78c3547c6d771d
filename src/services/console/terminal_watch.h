// What can happen to a terminal behind the program's back while it runs:
// it is handed to the shell and back (a stop and a continue), or it changes
// size. A keeping display asks before it writes, and draws everything again
// when the terminal may no longer show what it believes.
#pragma once

#include <optional>

namespace tileswap::console {

struct TerminalSize {
  int rows;
  int columns;
};

class TerminalWatch {
 public:
  virtual ~TerminalWatch() = default;
  // The terminal's size now, when it has to be drawn again since the last
  // call; nothing while it still shows what was sent. A size of 0 is one
  // the terminal does not report.
  virtual std::optional<TerminalSize> TakeRedraw() = 0;
};

}  // namespace tileswap::console
