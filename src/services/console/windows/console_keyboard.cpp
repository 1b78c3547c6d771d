#include "services/console/windows/console_keyboard.h"

#include "services/console/cp437.h"

namespace tileswap::console {

namespace {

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

}  // namespace tileswap::console
