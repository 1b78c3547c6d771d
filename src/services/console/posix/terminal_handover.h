// Job control and resizes on a Unix terminal. SIGTSTP, SIGTTIN and SIGTTOU
// give the terminal back (its settings as found, default colours, the
// cursor shown) and then stop the process as their default would; SIGCONT
// takes it again (raw settings, cursor hidden) and, like SIGWINCH, asks
// the display to draw the whole screen again. None of them is a stop
// request, and none throws away a key typed ahead: settings change at once,
// never by flushing.
//
// Only the foreground job touches the terminal's settings: in the
// background the run leaves them alone, and the system stops it when it
// needs its terminal (as it stops every full-screen program). Once a stop
// request is pending the run is on its way out, and nothing stops it again:
// the job-control stops are passed over, and nothing is written to a
// terminal that is not the run's.
#pragma once

#include <signal.h>

#include <array>
#include <atomic>
#include <optional>

#include "services/console/posix/output_sink.h"
#include "services/console/posix/raw_input_mode.h"
#include "services/console/terminal_watch.h"

namespace tileswap::console {

class TerminalHandover final : public TerminalWatch, public WriteGuard {
 public:
  // Installs the handlers, before anything of the terminal is taken.
  // `input` is the keyboard's terminal (perhaps none: then no settings
  // change); `screen` is the descriptor of the terminal that shows the
  // screen, or -1 when it is none; `draws` tells that a display draws its
  // cells there with sequences (and is given its cursor and colours back
  // at a stop). One at a time.
  // `stop_requested` tells that a stop request came (and stays set).
  TerminalHandover(const RawInputMode& input, int screen, bool draws,
                   const std::atomic<bool>& stop_requested);
  // Removes the handlers; the terminal must be given back before.
  ~TerminalHandover() override;
  TerminalHandover(const TerminalHandover&) = delete;
  TerminalHandover& operator=(const TerminalHandover&) = delete;

  // Takes the keyboard's terminal into raw mode. In the background the
  // system stops the run first, until it is brought to the foreground; a
  // stop request meanwhile ends the wait, and nothing is taken.
  void TakeTerminal();
  // Gives the settings back, without the keys typed and not read (a paste
  // would otherwise run as the shell's command): only in the foreground,
  // and never stopped on the way.
  void GiveTerminalBack();

  std::optional<TerminalSize> TakeRedraw() override;

  bool MayWrite() const override;
  void WriteStarting() override;
  void WriteEnded() override;

  // The signals after which a key wait must wake, and the flag they set.
  const sigset_t& Wake() const { return wake_; }
  const std::atomic<bool>& RedrawPending() const;

 private:
  static constexpr std::array<int, 5> kSignals = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

  const RawInputMode& input_;
  int size_fd_;
  sigset_t writers_{};
  sigset_t writers_outside_{};
  sigset_t wake_{};
  std::array<struct sigaction, kSignals.size()> saved_{};
};

}  // namespace tileswap::console
