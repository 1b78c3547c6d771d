#include "services/console/windows_keyboard.h"

#include "services/console/cp437.h"

namespace tileswap::console {

namespace {

// How often a wait on a pipe looks for bytes: a pipe cannot be waited on
// together with the stop request's event.
constexpr std::chrono::milliseconds kPipePoll{20};

bool IsModifierOrLock(WORD virtual_key) {
  switch (virtual_key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The code page 437 byte that shows `character`; 0 when none does.
unsigned char Cp437Byte(WCHAR character) {
  // Control characters (Ctrl+letter, Enter, Esc, Tab) are their own bytes,
  // not the pictures that the code page draws for them.
  if (character < 0x80) return static_cast<unsigned char>(character);
  for (int byte = 0x7F; byte <= 0xFF; ++byte) {
    if (Cp437CodePoint(static_cast<unsigned char>(byte)) == character) {
      return static_cast<unsigned char>(byte);
    }
  }
  return 0;
}

}  // namespace

std::optional<unsigned char> KeyCharacter(const KEY_EVENT_RECORD& event) {
  const WORD key = event.wVirtualKeyCode;
  const WCHAR character = event.uChar.UnicodeChar;
  // A character typed as Alt and digits on the number pad arrives with the
  // release of Alt.
  if (!event.bKeyDown) {
    if (key == VK_MENU && character != 0) return Cp437Byte(character);
    return std::nullopt;
  }
  // Ctrl+Break is the stop request, which the console control handler
  // receives; its key never reaches the program.
  if (key == VK_CANCEL || IsModifierOrLock(key)) return std::nullopt;
  return Cp437Byte(character);
}

ConsoleKeyboard::ConsoleKeyboard(HANDLE input, HANDLE stop_wake)
    : input_(input), stop_wake_(stop_wake) {}

std::optional<unsigned char> ConsoleKeyboard::WaitForKey(const std::atomic<bool>& stop_pending) {
  for (;;) {
    if (stop_pending.load()) return std::nullopt;
    if (auto key = NextQueuedKey()) return key;
    const HANDLE waits[] = {stop_wake_, input_};
    const DWORD woken = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // The stop's event, or a failed wait: the caller looks at the flag and
    // asks again.
    if (woken != WAIT_OBJECT_0 + 1) return std::nullopt;
  }
}

std::optional<unsigned char> ConsoleKeyboard::NextQueuedKey() {
  if (repeats_left_ > 0) {
    --repeats_left_;
    return repeated_;
  }
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) return std::nullopt;
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!ReadConsoleInputW(input_, &record, 1, &read) || read == 0) return std::nullopt;
    // Mouse, focus and window events are no keys.
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const std::optional<unsigned char> key = KeyCharacter(event);
    if (!key) continue;
    if (event.bKeyDown && event.wRepeatCount > 1) {
      repeats_left_ = event.wRepeatCount - 1u;
      repeated_ = *key;
    }
    return key;
  }
}

void ConsoleKeyboard::DiscardWaiting() {
  repeats_left_ = 0;
  FlushConsoleInputBuffer(input_);
}

InputByteSource::InputByteSource(HANDLE input, HANDLE stop_wake)
    : input_(input), stop_wake_(stop_wake) {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    missing_ = true;
  } else {
    is_pipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
  }
}

ByteSource::Wait InputByteSource::WaitReadable(const std::atomic<bool>& stop_pending,
                                               std::optional<std::chrono::milliseconds> gap) {
  std::chrono::milliseconds waited{0};
  for (;;) {
    if (stop_pending.load()) return Wait::Stopped;
    // A file is always readable, and so is a missing input: the read finds
    // the end.
    if (missing_ || !is_pipe_) return Wait::Readable;
    DWORD available = 0;
    // A pipe whose writer is gone fails the peek: the read finds the end.
    if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return Wait::Readable;
    }
    if (gap && waited >= *gap) return Wait::QuietMoment;
    if (WaitForSingleObject(stop_wake_, static_cast<DWORD>(kPipePoll.count())) == WAIT_OBJECT_0) {
      return Wait::Interrupted;
    }
    waited += kPipePoll;
  }
}

ByteSource::Read InputByteSource::ReadByte() {
  unsigned char byte = 0;
  DWORD count = 0;
  if (!missing_ && ReadFile(input_, &byte, 1, &count, nullptr) && count == 1) {
    return {Read::Kind::Byte, byte};
  }
  // The end of a file, a closed pipe or a read error.
  return {Read::Kind::Ended};
}

}  // namespace tileswap::console
