// The console on a Unix system, put together: a colour terminal through
// ANSI sequences when standard output is a terminal, plain lines otherwise;
// keys from standard input, decoded from key sequences when it is a
// terminal in raw mode; the stop request from the stop signals.
#include <unistd.h>

#include <memory>
#include <optional>

#include "services/console/ansi_display.h"
#include "services/console/byte_keyboard.h"
#include "services/console/console_platform.h"
#include "services/console/plain_display.h"
#include "services/console/posix_display.h"
#include "services/console/posix_input_mode.h"
#include "services/console/posix_keyboard.h"
#include "services/console/posix_stop_signals.h"
#include "services/console/posix_terminal_handover.h"

namespace tileswap::console {

namespace {

class PosixConsolePlatform final : public ConsolePlatform {
 public:
  PosixConsolePlatform()
      : raw_mode_(STDIN_FILENO),
        input_(STDIN_FILENO, raw_mode_.Active(), signals_.Wake()),
        keyboard_(input_, raw_mode_.Active() ? ByteKeyboard::Keys::FromSequences
                                             : ByteKeyboard::Keys::OnePerByte),
        sink_(STDOUT_FILENO) {
    if (const std::optional<TerminalFacts> terminal = TerminalBehind(STDOUT_FILENO)) {
      if (terminal->rows > 0) rows_ = terminal->rows;
      const int width = terminal->columns > 0 ? terminal->columns : kConsoleColumns;
      ansi_.emplace(sink_, width, terminal->line_feed_returns);
    } else {
      plain_.emplace(sink_);
    }
    WatchTheTerminal();
  }

  ~PosixConsolePlatform() override {
    // After an unexpected failure the display was never finished: the
    // terminal still gets its colours and cursor (or the pipe its lines).
    if (ansi_) ansi_->Abandon();
    if (plain_) plain_->Abandon();
  }

  int Columns() const override { return kConsoleColumns; }
  int Rows() const override { return rows_; }
  Display& GetDisplay() override {
    if (ansi_) return *ansi_;
    return *plain_;
  }
  Keyboard& GetKeyboard() override { return keyboard_; }
  std::atomic<bool>& StopPending() override { return signals_.StopPending(); }

 private:
  // Job control and resizes: the terminal is given back at a stop and
  // taken again, and drawn again, after it.
  void WatchTheTerminal() {
    if (!raw_mode_.Active() && !ansi_) return;
    handover_.emplace(raw_mode_, ansi_ ? STDOUT_FILENO : -1);
    if (!ansi_) return;
    ansi_->Watch(*handover_);
    input_.AlsoWakeFor(handover_->Wake(), handover_->RedrawPending());
    sink_.HoldDuringWrites(handover_->Writers());
  }

  // Declared first, given back last: the handlers stay until the terminal
  // is restored.
  StopSignals signals_;
  RawInputMode raw_mode_;
  // Gone before the terminal's settings are given back.
  std::optional<TerminalHandover> handover_;
  InputByteSource input_;
  ByteKeyboard keyboard_;
  OutputSink sink_;
  int rows_ = kRowsWhenUnreported;
  std::optional<AnsiDisplay> ansi_;
  std::optional<PlainDisplay> plain_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<PosixConsolePlatform>();
}

}  // namespace tileswap::console
