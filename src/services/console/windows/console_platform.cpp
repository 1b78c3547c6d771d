// The console on Windows, put together: the model's cells in the console
// screen buffer when standard output is a console, plain lines otherwise;
// keys as console input events when both standard input and output are the
// console, bytes when standard input is no console, and none at all when
// standard output is none; the stop request (Ctrl+Break) through the
// control handler.
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "services/console/byte_keyboard.h"
#include "services/console/console_choice.h"
#include "services/console/console_platform.h"
#include "services/console/plain_display.h"
#include "services/console/windows/console_display.h"
#include "services/console/windows/console_keyboard.h"
#include "services/console/windows/input_byte_source.h"
#include "services/console/windows/output_sink.h"
#include "services/console/windows/raw_input_mode.h"
#include "services/console/windows/stop_signals.h"

namespace tileswap::console {

namespace {

ConsoleFacts FactsOfThisRun(HANDLE input, std::optional<int> window_rows) {
  ConsoleFacts facts;
  DWORD mode = 0;
  facts.input_terminal = GetConsoleMode(input, &mode) != 0;
  facts.output_terminal = window_rows.has_value();
  // A process has one console at most: both ends are the same one.
  facts.same_terminal = facts.input_terminal && facts.output_terminal;
  // The buffer is drawn cell by cell, whatever TERM says.
  facts.term_names_the_display = false;
  if (const char* no_color = std::getenv("NO_COLOR")) facts.no_color = no_color;
  facts.rows = window_rows.value_or(0);
  return facts;
}

class WindowsConsolePlatform final : public ConsolePlatform {
 public:
  WindowsConsolePlatform()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        choice_(ChooseConsole(FactsOfThisRun(input_, WindowRows(output_)))),
        // A console input that is not the run's own is never touched.
        raw_mode_(choice_.keys == KeySource::Terminal ? input_ : INVALID_HANDLE_VALUE),
        sink_(output_),
        rows_(choice_.rows) {
    if (raw_mode_.Active()) {
      keyboard_ = std::make_unique<ConsoleKeyboard>(input_, signals_.Wake());
    } else if (choice_.keys == KeySource::None) {
      keyboard_ = std::make_unique<NoKeyboard>();
    } else {
      bytes_.emplace(input_, signals_.Wake());
      keyboard_ = std::make_unique<ByteKeyboard>(*bytes_, ByteKeyboard::Keys::OnePerByte);
    }
    if (choice_.rendering == Rendering::Plain) {
      display_ = std::make_unique<PlainDisplay>(sink_);
    } else {
      display_ = std::make_unique<WindowsConsoleDisplay>(output_, ColoursOf(choice_.rendering));
    }
  }

  int Columns() const override { return kConsoleColumns; }
  int Rows() const override { return rows_; }
  Display& GetDisplay() override { return *display_; }
  Keyboard& GetKeyboard() override { return *keyboard_; }
  std::atomic<bool>& StopPending() override { return signals_.StopPending(); }
  // Ctrl+Break is no signal that a process ends by.
  int StopSignal() const override { return 0; }

 private:
  // Declared first, given back last: the handler stays until the console
  // is restored.
  StopSignals signals_;
  HANDLE input_;
  HANDLE output_;
  ConsoleChoice choice_;
  RawInputMode raw_mode_;
  std::optional<InputByteSource> bytes_;
  std::unique_ptr<Keyboard> keyboard_;
  OutputSink sink_;
  int rows_;
  // Gone first: its destructor gives the console back if the run did not.
  std::unique_ptr<Display> display_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<WindowsConsolePlatform>();
}

void ExitAsStopped(int) {
  // The caller exits with 130, as a stopped console program does.
}

}  // namespace tileswap::console
