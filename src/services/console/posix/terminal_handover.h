// Job control and resizes on a Unix terminal. SIGTSTP, SIGTTIN and SIGTTOU
// give the terminal back (its settings as found, default colours, the
// cursor shown) and then stop the process as their default would; SIGCONT
// takes it again (raw settings, cursor hidden) and, like SIGWINCH, asks
// the display to draw the whole screen again. None of them is a stop
// request, and none throws away a key typed ahead: settings change at once,
// never by flushing.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>
#include <optional>

#include "services/console/posix/raw_input_mode.h"
#include "services/console/terminal_watch.h"

namespace tileswap::console {

class TerminalHandover final : public TerminalWatch {
 public:
  // `input` is the keyboard's terminal mode (perhaps inactive: then no
  // settings change); `output` is the descriptor of a terminal on which a
  // display draws, or -1 when nothing shows the screen there. One at a time.
  TerminalHandover(const RawInputMode& input, int output);
  ~TerminalHandover() override;
  TerminalHandover(const TerminalHandover&) = delete;
  TerminalHandover& operator=(const TerminalHandover&) = delete;

  std::optional<TerminalSize> TakeRedraw() override;

  // The signals whose handlers write to the terminal: a display holds them
  // back while it writes.
  const sigset_t& Writers() const { return writers_; }
  // The signals after which a key wait must wake, and the flag they set.
  const sigset_t& Wake() const { return wake_; }
  const std::atomic<bool>& RedrawPending() const;

 private:
  static constexpr std::array<int, 5> kSignals = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

  int size_fd_;
  sigset_t writers_{};
  sigset_t wake_{};
  std::array<struct sigaction, kSignals.size()> saved_{};
};

}  // namespace tileswap::console
