// Keys on Windows: which console key events are keys and what they give,
// the console's queue and its stop wake-up, bytes from pipes and files, and
// the platform's own control handler and input mode.
#include "services/console/windows/console_keyboard.h"
#include "services/console/windows/input_byte_source.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "console_buffer.h"
#include "services/console/byte_keyboard.h"
#include "services/console/console_platform.h"

namespace tileswap::console {
namespace {

using testing::ConsoleInput;
using testing::KeyDown;
using testing::KeyUp;

// An event and what KeyCharacter should give for it: a byte, 0 for a key with no code page 437
// byte, or nothing when the event is no key.
struct KeyCase {
  const char* what;
  KEY_EVENT_RECORD event;
  std::optional<unsigned char> key;
};

// Presses of keys without a character (cursor, F1, Delete) and characters outside code page 437
// (the euro sign) all give 0, while modifiers alone, Caps Lock, Ctrl+Break and releases give
// nothing; the one release that counts is Alt's, which carries the character entered on the number
// pad.
TEST(KeyCharacterTest, GivesTheCharacterOfEachKeyPressAndNothingForTheRest) {
  const KeyCase cases[] = {
      {"letter", KeyDown('A', L'a'), 'a'},
      {"Enter", KeyDown(VK_RETURN, L'\r'), '\r'},
      {"Ctrl+C is an ordinary key", KeyDown('C', 3, LEFT_CTRL_PRESSED), 3},
      {"Esc", KeyDown(VK_ESCAPE, 27), 27},
      {"accented letter in code page 437", KeyDown(0, L'\u00E9'), 0x82},
      {"box letter of code page 437", KeyDown(0, L'\u2592'), 0xB1},
      {"character outside code page 437", KeyDown(0, L'\u20AC'), 0},
      {"cursor key", KeyDown(VK_LEFT, 0, ENHANCED_KEY), 0},
      {"function key", KeyDown(VK_F1, 0), 0},
      {"Delete", KeyDown(VK_DELETE, 0, ENHANCED_KEY), 0},
      {"Shift alone", KeyDown(VK_SHIFT, 0, SHIFT_PRESSED), std::nullopt},
      {"Ctrl alone", KeyDown(VK_CONTROL, 0, LEFT_CTRL_PRESSED), std::nullopt},
      {"Alt alone", KeyDown(VK_MENU, 0, LEFT_ALT_PRESSED), std::nullopt},
      {"Caps Lock", KeyDown(VK_CAPITAL, 0), std::nullopt},
      {"Ctrl+Break", KeyDown(VK_CANCEL, 3, LEFT_CTRL_PRESSED), std::nullopt},
      {"release", KeyUp('A', L'a'), std::nullopt},
      {"Alt and number pad digits", KeyUp(VK_MENU, L'\u00E9'), 0x82},
  };
  // Every case is checked, and `what` names the one that fails.
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeyCharacter(c.event), c.key) << c.what;
  }
}

// An event that wakes a key wait; closed at its end.
struct WakeEvent {
  // Auto-reset and unset at first: one SetEvent releases one wait and clears itself.
  HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~WakeEvent() { CloseHandle(handle); }
};

class ConsoleKeyboardTest : public ::testing::Test {
 protected:
  // Flushing before and after keeps events queued by one test out of the next.
  void SetUp() override { FlushConsoleInputBuffer(input_.Handle()); }
  void TearDown() override { FlushConsoleInputBuffer(input_.Handle()); }

  ConsoleInput input_;
  testing::KeysAsTyped keys_as_typed_;
  WakeEvent wake_;
  // Declared after input_ and wake_, whose handles its initializer takes.
  ConsoleKeyboard keyboard_{input_.Handle(), wake_.handle};
  // Passed to every wait; stays false unless a test sets it.
  std::atomic<bool> stop_{false};
};

// Shift's press and every release are skipped; Shift+F1 gives one 0, the press of X with a count
// of 3 gives three 'x', and Ctrl+C gives 3, so seven events give five keys.
TEST_F(ConsoleKeyboardTest, QueuedKeysComeInOrderOnePerPress) {
  input_.Type({KeyDown(VK_SHIFT, 0, SHIFT_PRESSED), KeyDown(VK_F1, 0, SHIFT_PRESSED),
               KeyUp(VK_F1, 0, SHIFT_PRESSED), KeyUp(VK_SHIFT, 0), KeyDown('X', L'x', 0, 3),
               KeyUp('X', L'x'), KeyDown('C', 3, LEFT_CTRL_PRESSED)});

  EXPECT_EQ(keyboard_.WaitForKey(stop_), 0) << "F1 gives 0, and its code does not follow";
  EXPECT_EQ(keyboard_.WaitForKey(stop_), 'x');
  EXPECT_EQ(keyboard_.WaitForKey(stop_), 'x') << "a held key repeats";
  EXPECT_EQ(keyboard_.WaitForKey(stop_), 'x');
  EXPECT_EQ(keyboard_.WaitForKey(stop_), 3);
  // Every one of the seven events was consumed, none left in the queue.
  EXPECT_EQ(input_.EventsWaiting(), 0u);
}

// The press of A has a count of 2: the wait takes one 'a', and the discard drops its second repeat
// and the 'b' together.
TEST_F(ConsoleKeyboardTest, DiscardThrowsAwayEveryKeyTypedAhead) {
  input_.Type({KeyDown('A', L'a', 0, 2), KeyDown('B', L'b')});
  EXPECT_EQ(keyboard_.WaitForKey(stop_), 'a');
  keyboard_.DiscardWaiting();
  input_.Type({KeyDown('C', L'c')});
  EXPECT_EQ(keyboard_.WaitForKey(stop_), 'c');
}

// With stop already set the wait returns nothing without reading the queue, so the press is still
// there.
TEST_F(ConsoleKeyboardTest, PendingStopGivesNothingAndLeavesTheKeysQueued) {
  input_.Type({KeyDown('A', L'a')});
  stop_.store(true);
  EXPECT_EQ(keyboard_.WaitForKey(stop_), std::nullopt);
  EXPECT_EQ(input_.EventsWaiting(), 1u);
}

// The stopper may run before the wait or during it; the loop waits again only on an empty answer
// seen before the flag, and it must end with nothing either way.
TEST_F(ConsoleKeyboardTest, StopDuringTheWaitEndsIt) {
  // Set as the control handler does: the flag, then the wake-up.
  std::thread stopper([this] {
    stop_.store(true);
    // The flag is stored before the wake-up, so a wait that wakes finds it set.
    SetEvent(wake_.handle);
  });
  std::optional<unsigned char> key;
  do {
    key = keyboard_.WaitForKey(stop_);
  } while (!key && !stop_.load());
  stopper.join();
  EXPECT_EQ(key, std::nullopt);
}

// --- Keys from a pipe or a file ---------------------------------------------

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  // An anonymous pipe, not inheritable, with the default buffer size.
  Pipe() { CreatePipe(&read, &write, nullptr, 0); }
  ~Pipe() {
    CloseHandle(read);
    // The writer may already be closed; CloseWriter sets it to null so it is not closed twice.
    if (write != nullptr) CloseHandle(write);
  }
  void Put(const char* text) const {
    DWORD written = 0;
    ::WriteFile(write, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
  }
  // Once the writer is closed and the buffered bytes are read, the reader meets the end of the
  // input.
  void CloseWriter() {
    CloseHandle(write);
    write = nullptr;
  }
};

// The keyboard of a pipe or a file: its bytes from the input's source.
struct StreamKeyboard {
  // source is declared above keyboard, whose initializer takes it, so it is built first.
  StreamKeyboard(HANDLE input, HANDLE wake) : source(input, wake) {}
  std::optional<unsigned char> WaitForKey(const std::atomic<bool>& stop) {
    return keyboard.WaitForKey(stop);
  }
  InputByteSource source;
  ByteKeyboard keyboard{source, ByteKeyboard::Keys::OnePerByte};
};

// Byte 3 is a plain key here, and once the pipe is at its end every wait gives 0 rather than
// nothing, so a wait for a key never blocks.
TEST(StreamKeyboardTest, EveryByteOfAPipeIsAKeyAndItsEndIsAKeyAtEveryWait) {
  WakeEvent wake;
  Pipe pipe;
  pipe.Put("a\x03");
  pipe.CloseWriter();
  StreamKeyboard keyboard(pipe.read, wake.handle);
  std::atomic<bool> stop{false};
  EXPECT_EQ(keyboard.WaitForKey(stop), 'a');
  EXPECT_EQ(keyboard.WaitForKey(stop), 3);
  EXPECT_EQ(keyboard.WaitForKey(stop), 0);
  EXPECT_EQ(keyboard.WaitForKey(stop), 0);
}

TEST(StreamKeyboardTest, NoInputAtAllIsTheEndOfTheInput) {
  WakeEvent wake;
  std::atomic<bool> stop{false};
  // Both a null handle and INVALID_HANDLE_VALUE act as an input already at its end.
  for (HANDLE missing : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    StreamKeyboard keyboard(missing, wake.handle);
    EXPECT_EQ(keyboard.WaitForKey(stop), 0);
  }
}

// The writer stays open, so no end of input comes; only the stop can end the wait.
TEST(StreamKeyboardTest, StopEndsTheWaitOnASilentPipe) {
  WakeEvent wake;
  Pipe pipe;  // its writer stays open and says nothing
  StreamKeyboard keyboard(pipe.read, wake.handle);
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    stop.store(true);
    SetEvent(wake.handle);
  });
  std::optional<unsigned char> key;
  do {
    key = keyboard.WaitForKey(stop);
  } while (!key && !stop.load());
  stopper.join();
  EXPECT_EQ(key, std::nullopt);
}

// With a 40 ms gap, an empty pipe gives QuietMoment and a pipe holding "z" gives Readable; once
// stop is set, a wait with no gap gives Stopped instead of blocking.
TEST(InputByteSourceTest, ASilentPipeGivesAQuietMomentAfterTheGapAndBytesAreReadable) {
  WakeEvent wake;
  Pipe pipe;
  InputByteSource source(pipe.read, wake.handle);
  std::atomic<bool> stop{false};
  EXPECT_EQ(source.WaitReadable(stop, std::chrono::milliseconds(40)),
            ByteSource::Wait::QuietMoment);
  pipe.Put("z");
  EXPECT_EQ(source.WaitReadable(stop, std::chrono::milliseconds(40)), ByteSource::Wait::Readable);
  const ByteSource::Read read = source.ReadByte();
  EXPECT_EQ(read.kind, ByteSource::Read::Kind::Byte);
  EXPECT_EQ(read.byte, 'z');
  stop.store(true);
  EXPECT_EQ(source.WaitReadable(stop, std::nullopt), ByteSource::Wait::Stopped);
}

// --- The platform -------------------------------------------------------------

DWORD InputMode() {
  // If GetConsoleMode fails, mode stays 0.
  DWORD mode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  return mode;
}

// Standard output is a screen buffer of the console for as long as it
// lives (the test's own output, a file, is left as it is).
class OutputToTheConsole {
 public:
  // saved_ is read in the initializer before the body redirects; the destructor body puts it back
  // before buffer_ is destroyed.
  OutputToTheConsole() : saved_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SetStdHandle(STD_OUTPUT_HANDLE, buffer_.Handle());
  }
  ~OutputToTheConsole() { SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
  OutputToTheConsole(const OutputToTheConsole&) = delete;
  OutputToTheConsole& operator=(const OutputToTheConsole&) = delete;

 private:
  testing::ScreenBuffer buffer_;
  HANDLE saved_;
};

TEST(WindowsConsolePlatformTest, ControlEventIsTheStopRequestAndTheInputModeComesBack) {
  ConsoleInput input;  // standard input is this console
  const OutputToTheConsole output;
  FlushConsoleInputBuffer(input.Handle());
  // The three flags are switched on first, so clearing them by Start is visible, and `before`
  // holds the mode that must come back.
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE),
                 InputMode() | ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
  const DWORD before = InputMode();
  {
    const auto platform = ConsolePlatform::Start();
    EXPECT_EQ(InputMode() & (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u)
        << "Ctrl+C is a key, keys come one by one, nothing is echoed";
    EXPECT_FALSE(platform->StopPending().load());

    // Wine cannot send Ctrl+Break; the control event that it can send
    // reaches the same handler.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    std::optional<unsigned char> key;
    do {
      key = platform->GetKeyboard().WaitForKey(platform->StopPending());
    } while (key || !platform->StopPending().load());
    EXPECT_TRUE(platform->StopPending().load());
  }
  EXPECT_EQ(InputMode(), before);
}

TEST(WindowsConsolePlatformTest, OutputToAFileLeavesTheConsoleInputAloneAndGivesTheKeyAtOnce) {
  ConsoleInput input;  // standard input is this console, standard output a file
  FlushConsoleInputBuffer(input.Handle());
  input.Type({KeyDown('X', L'x'), KeyUp('X', L'x')});
  const DWORD before = InputMode();
  {
    const auto platform = ConsolePlatform::Start();
    EXPECT_EQ(InputMode(), before) << "the console input mode was touched";
    // With output going to a file, the wait gives 0 at once instead of the typed 'x'.
    EXPECT_EQ(platform->GetKeyboard().WaitForKey(platform->StopPending()), 0);
    platform->GetKeyboard().DiscardWaiting();
  }
  EXPECT_EQ(InputMode(), before);
  // The press and the release typed before Start are both still queued.
  EXPECT_EQ(input.EventsWaiting(), 2u) << "the key typed ahead was read or thrown away";
  // They are flushed here so they do not reach later tests.
  FlushConsoleInputBuffer(input.Handle());
}

}  // namespace
}  // namespace tileswap::console
