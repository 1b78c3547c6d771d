// The console on a Unix system, put together: a terminal through ANSI
// sequences when standard output is one that can show them, plain lines
// otherwise; keys from standard input, decoded from key sequences when it
// is the same terminal, taken into raw mode, and none at all when standard
// output is no terminal; the stop request from the stop signals.
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "services/console/ansi_display.h"
#include "services/console/byte_keyboard.h"
#include "services/console/console_choice.h"
#include "services/console/console_platform.h"
#include "services/console/plain_display.h"
#include "services/console/posix_display.h"
#include "services/console/posix_input_mode.h"
#include "services/console/posix_keyboard.h"
#include "services/console/posix_stop_signals.h"
#include "services/console/posix_terminal_handover.h"

namespace tileswap::console {

namespace {

// Given to the raw input mode when the run must not touch standard input.
constexpr int kNoDescriptor = -1;

ConsoleFacts FactsOfThisRun(const std::optional<TerminalFacts>& output) {
  ConsoleFacts facts;
  facts.input_terminal = ::isatty(STDIN_FILENO) == 1;
  facts.output_terminal = output.has_value();
  facts.same_terminal =
      facts.input_terminal && facts.output_terminal && SameTerminal(STDIN_FILENO, STDOUT_FILENO);
  facts.term_names_the_display = true;
  if (const char* term = std::getenv("TERM")) facts.term = term;
  if (const char* no_color = std::getenv("NO_COLOR")) facts.no_color = no_color;
  facts.rows = output ? output->rows : 0;
  return facts;
}

class PosixConsolePlatform final : public ConsolePlatform {
 public:
  PosixConsolePlatform()
      : terminal_(TerminalBehind(STDOUT_FILENO)),
        choice_(ChooseConsole(FactsOfThisRun(terminal_))),
        raw_mode_(choice_.keys == KeySource::Terminal ? STDIN_FILENO : kNoDescriptor),
        input_(STDIN_FILENO, raw_mode_.Active(), signals_.Wake()),
        keyboard_(input_, raw_mode_.Active() ? ByteKeyboard::Keys::FromSequences
                                             : ByteKeyboard::Keys::OnePerByte),
        sink_(STDOUT_FILENO),
        rows_(choice_.rows) {
    if (choice_.rendering == Rendering::Plain) {
      plain_.emplace(sink_);
    } else {
      const int width = terminal_->columns > 0 ? terminal_->columns : kConsoleColumns;
      ansi_.emplace(sink_, width, terminal_->line_feed_returns,
                    choice_.rendering == Rendering::Colour ? AnsiDisplay::Colours::Shown
                                                           : AnsiDisplay::Colours::LeftOut);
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
  Keyboard& GetKeyboard() override {
    if (choice_.keys == KeySource::None) return no_keys_;
    return keyboard_;
  }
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
  std::optional<TerminalFacts> terminal_;  // behind standard output
  ConsoleChoice choice_;
  RawInputMode raw_mode_;
  // Gone before the terminal's settings are given back.
  std::optional<TerminalHandover> handover_;
  InputByteSource input_;
  ByteKeyboard keyboard_;
  NoKeyboard no_keys_;
  OutputSink sink_;
  int rows_;
  std::optional<AnsiDisplay> ansi_;
  std::optional<PlainDisplay> plain_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<PosixConsolePlatform>();
}

}  // namespace tileswap::console
