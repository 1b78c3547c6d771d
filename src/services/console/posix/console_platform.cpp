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
#include "services/console/posix/input_byte_source.h"
#include "services/console/posix/output_sink.h"
#include "services/console/posix/raw_input_mode.h"
#include "services/console/posix/stop_signals.h"
#include "services/console/posix/terminal_device.h"
#include "services/console/posix/terminal_handover.h"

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
        input_(STDIN_FILENO, raw_mode_.IsTerminal(), signals_.Wake()),
        keyboard_(input_, raw_mode_.IsTerminal() ? ByteKeyboard::Keys::FromSequences
                                                 : ByteKeyboard::Keys::OnePerByte),
        sink_(STDOUT_FILENO),
        rows_(choice_.rows) {
    // The handlers stand before the terminal is taken, and until it is
    // given back, so that a stop in between never leaves it raw.
    if (raw_mode_.IsTerminal() || terminal_) {
      handover_.emplace(raw_mode_, terminal_ ? STDOUT_FILENO : -1,
                        terminal_ && choice_.rendering != Rendering::Plain,
                        signals_.StopRequested());
      handover_->TakeTerminal();
      if (terminal_) sink_.GuardWrites(*handover_);
    }
    display_ = ChosenDisplay();
    if (ansi_ != nullptr) {
      ansi_->Watch(*handover_);
      input_.AlsoWakeFor(handover_->Wake(), handover_->RedrawPending());
    }
  }

  ~PosixConsolePlatform() override {
    // The display first (it gives the terminal its colours and cursor back
    // if the run did not), then the settings; the handlers go last.
    display_.reset();
    if (handover_) handover_->GiveTerminalBack();
  }

  int Columns() const override { return kConsoleColumns; }
  int Rows() const override { return rows_; }
  Display& GetDisplay() override { return *display_; }
  Keyboard& GetKeyboard() override {
    if (choice_.keys == KeySource::None) return no_keys_;
    return keyboard_;
  }
  std::atomic<bool>& StopPending() override { return signals_.StopPending(); }
  int StopSignal() const override { return signals_.FirstSignal(); }

 private:
  std::unique_ptr<Display> ChosenDisplay() {
    if (choice_.rendering == Rendering::Plain) return std::make_unique<PlainDisplay>(sink_);
    const int width = terminal_->columns > 0 ? terminal_->columns : kConsoleColumns;
    auto ansi = std::make_unique<AnsiDisplay>(
        sink_, AnsiTerminal{width, terminal_->line_feed_returns}, ColoursOf(choice_.rendering));
    ansi_ = ansi.get();
    return ansi;
  }

  // Declared first, given back last: the stop request is heard throughout.
  StopSignals signals_;
  std::optional<TerminalFacts> terminal_;  // behind standard output
  ConsoleChoice choice_;
  RawInputMode raw_mode_;
  InputByteSource input_;
  ByteKeyboard keyboard_;
  NoKeyboard no_keys_;
  OutputSink sink_;
  int rows_;
  // Job control and resizes, where a terminal is the keyboard or the
  // screen.
  std::optional<TerminalHandover> handover_;
  // The display, when it draws on a terminal.
  AnsiDisplay* ansi_ = nullptr;
  std::unique_ptr<Display> display_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<PosixConsolePlatform>();
}

}  // namespace tileswap::console
