// The console on Windows: the model's cells in the console screen buffer
// when standard output is a console, plain lines otherwise; keys as console
// input events, or bytes when standard input is no console; the stop
// request (Ctrl+Break) through the console control handler.
#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "services/console/byte_sink.h"
#include "services/console/console_platform.h"
#include "services/console/plain_display.h"
#include "services/console/windows_console_display.h"
#include "services/console/windows_keyboard.h"

namespace tileswap::console {

namespace {

constexpr int kColumns = 80;
constexpr int kRowsWithoutConsole = 25;
// How long a console that is being closed waits for the run to end (the
// system ends the process after about five seconds anyway).
constexpr DWORD kCloseGraceMilliseconds = 4000;

// Set by the control handler, which runs on a thread of its own, and read
// by the console between its steps; the event wakes a key wait.
std::atomic<bool> stop_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);
HANDLE stop_wake = nullptr;
// Set when the run has ended, for a handler that waits for it.
HANDLE run_ended = nullptr;

BOOL WINAPI RecordStopRequest(DWORD control_event) {
  stop_pending.store(true);
  SetEvent(stop_wake);
  switch (control_event) {
    case CTRL_BREAK_EVENT:
    case CTRL_C_EVENT:  // only from another program: typed, Ctrl+C is a key
      return TRUE;
    default:
      // The console is closing or the user logs off: the process ends when
      // this returns, so the run gets its moment to end cleanly first.
      WaitForSingleObject(run_ended, kCloseGraceMilliseconds);
      return TRUE;
  }
}

bool IsConsoleInput(HANDLE input) {
  DWORD mode = 0;
  return GetConsoleMode(input, &mode) != 0;
}

// Standard output, written with WriteFile so that nothing is buffered.
class HandleSink final : public ByteSink {
 public:
  explicit HandleSink(HANDLE output) : output_(output) {}

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(output_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        // A closed pipe: the screen is lost, the run (and its files) go on.
        return;
      }
      bytes.remove_prefix(written);
    }
  }

 private:
  HANDLE output_;
};

// The console input mode for the run: no line editing and no echo, and
// processed input off so that Ctrl+C is a key; given back at the end.
class RawInputMode {
 public:
  explicit RawInputMode(HANDLE input) : input_(input) {
    if (!GetConsoleMode(input_, &saved_)) return;
    active_ = true;
    DWORD raw =
        saved_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                     ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
    // Cursor keys must arrive as key events, not as terminal sequences.
#ifdef ENABLE_VIRTUAL_TERMINAL_INPUT
    raw &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT);
#endif
    SetConsoleMode(input_, raw);
  }
  ~RawInputMode() {
    if (active_) SetConsoleMode(input_, saved_);
  }
  RawInputMode(const RawInputMode&) = delete;
  RawInputMode& operator=(const RawInputMode&) = delete;

 private:
  HANDLE input_;
  DWORD saved_ = 0;
  bool active_ = false;
};

// The control handler and its events for the run.
class StopHandler {
 public:
  StopHandler() {
    stop_pending.store(false);
    stop_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    run_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(RecordStopRequest, TRUE);
  }
  ~StopHandler() {
    SetEvent(run_ended);
    SetConsoleCtrlHandler(RecordStopRequest, FALSE);
    // A handler still running keeps its copies of the events valid only as
    // long as the process lives; they are closed with it.
  }
  StopHandler(const StopHandler&) = delete;
  StopHandler& operator=(const StopHandler&) = delete;

  HANDLE Wake() const { return stop_wake; }
};

std::unique_ptr<Keyboard> KeyboardFor(HANDLE input, HANDLE wake) {
  if (IsConsoleInput(input)) return std::make_unique<ConsoleKeyboard>(input, wake);
  return std::make_unique<StreamKeyboard>(input, wake);
}

class WindowsConsolePlatform final : public ConsolePlatform {
 public:
  WindowsConsolePlatform()
      : input_(GetStdHandle(STD_INPUT_HANDLE)),
        output_(GetStdHandle(STD_OUTPUT_HANDLE)),
        raw_mode_(input_),
        keyboard_(KeyboardFor(input_, handler_.Wake())),
        sink_(output_) {
    if (const std::optional<int> window_rows = WindowsConsoleDisplay::WindowRows(output_)) {
      rows_ = *window_rows > 0 ? *window_rows : kRowsWithoutConsole;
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

  int Columns() const override { return kColumns; }
  int Rows() const override { return rows_; }
  Display& GetDisplay() override {
    if (console_) return *console_;
    return *plain_;
  }
  Keyboard& GetKeyboard() override { return *keyboard_; }
  std::atomic<bool>& StopPending() override { return stop_pending; }

 private:
  // Declared first, given back last: the handler stays until the console
  // is restored.
  StopHandler handler_;
  HANDLE input_;
  HANDLE output_;
  RawInputMode raw_mode_;
  std::unique_ptr<Keyboard> keyboard_;
  HandleSink sink_;
  int rows_ = kRowsWithoutConsole;
  std::optional<WindowsConsoleDisplay> console_;
  std::optional<PlainDisplay> plain_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<WindowsConsolePlatform>();
}

}  // namespace tileswap::console
