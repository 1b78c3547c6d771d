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
#include "services/console/windows_display.h"
#include "services/console/windows_input_mode.h"
#include "services/console/windows_keyboard.h"
#include "services/console/windows_stop_signals.h"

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
      plain_.emplace(sink_);
    } else {
      console_.emplace(output_, choice_.rendering == Rendering::Colour
                                    ? WindowsConsoleDisplay::Colours::Shown
                                    : WindowsConsoleDisplay::Colours::LeftOut);
    }
  }

  ~WindowsConsolePlatform() override {
    // After an unexpected failure the display was never finished: the
    // console still gets its cursor back (or the pipe its lines).
    if (console_) console_->Abandon();
    if (plain_) plain_->Abandon();
  }

  int Columns() const override { return kConsoleColumns; }
  int Rows() const override { return rows_; }
  Display& GetDisplay() override {
    if (console_) return *console_;
    return *plain_;
  }
  Keyboard& GetKeyboard() override { return *keyboard_; }
  std::atomic<bool>& StopPending() override { return signals_.StopPending(); }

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
  std::optional<WindowsConsoleDisplay> console_;
  std::optional<PlainDisplay> plain_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<WindowsConsolePlatform>();
}

}  // namespace tileswap::console
