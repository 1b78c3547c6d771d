// The console on Windows, put together: the model's cells in the console
// screen buffer when standard output is a console, plain lines otherwise;
// keys as console input events, or bytes when standard input is no
// console; the stop request (Ctrl+Break) through the control handler.
#include <windows.h>

#include <memory>
#include <optional>

#include "services/console/byte_keyboard.h"
#include "services/console/console_platform.h"
#include "services/console/plain_display.h"
#include "services/console/windows_display.h"
#include "services/console/windows_input_mode.h"
#include "services/console/windows_keyboard.h"
#include "services/console/windows_stop_signals.h"

namespace tileswap::console {

namespace {

class WindowsConsolePlatform final : public ConsolePlatform {
 public:
  WindowsConsolePlatform()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        raw_mode_(input_),
        sink_(output_) {
    if (raw_mode_.Active()) {
      keyboard_ = std::make_unique<ConsoleKeyboard>(input_, signals_.Wake());
    } else {
      bytes_.emplace(input_, signals_.Wake());
      keyboard_ = std::make_unique<ByteKeyboard>(*bytes_, ByteKeyboard::Keys::OnePerByte);
    }
    if (const std::optional<int> window_rows = WindowRows(output_)) {
      if (*window_rows > 0) rows_ = *window_rows;
      console_.emplace(output_);
    } else {
      plain_.emplace(sink_);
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
  RawInputMode raw_mode_;
  std::optional<InputByteSource> bytes_;
  std::unique_ptr<Keyboard> keyboard_;
  OutputSink sink_;
  int rows_ = kRowsWhenUnreported;
  std::optional<WindowsConsoleDisplay> console_;
  std::optional<PlainDisplay> plain_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<WindowsConsolePlatform>();
}

}  // namespace tileswap::console
