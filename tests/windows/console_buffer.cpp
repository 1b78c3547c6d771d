/*
 * Wraps the test process's console for Windows tests: a fresh inheritable screen buffer read back
 * cell by cell, the console's input buffer into which key events are written, and a guard that
 * turns processed input off and later restores it. KeyDown and KeyUp build the key events that
 * ConsoleInput::Type writes.
 */
#include "console_buffer.h"

#include <stdexcept>

namespace tileswap::testing {

namespace {

SECURITY_ATTRIBUTES Inheritable() {
  // TRUE in the last field makes handles created with these attributes inheritable by a child.
  return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
}

}  // namespace

ScreenBuffer::ScreenBuffer() {
  SECURITY_ATTRIBUTES inheritable = Inheritable();
  handle_ =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &inheritable, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    // Without an attached console there is no buffer to create.
    throw std::runtime_error("no console: run the console tests with a console");
  }
}

ScreenBuffer::~ScreenBuffer() {
  CloseHandle(handle_);
}

CONSOLE_SCREEN_BUFFER_INFO ScreenBuffer::Info() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  // On failure the zeroed info is returned.
  GetConsoleScreenBufferInfo(handle_, &info);
  return info;
}

int ScreenBuffer::WindowRows() const {
  const CONSOLE_SCREEN_BUFFER_INFO info = Info();
  // Both window edges are inclusive: Top 0 and Bottom 24 give 25 rows.
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

std::vector<CHAR_INFO> ScreenBuffer::Row(int row, int columns) const {
  std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns));
  // The read rectangle covers columns 0 to columns-1 of the one row, in buffer coordinates.
  SMALL_RECT area{0, static_cast<SHORT>(row), static_cast<SHORT>(columns - 1),
                  static_cast<SHORT>(row)};
  // The cells land from 0,0 in a `columns`-by-1 array.
  ReadConsoleOutputW(handle_, cells.data(), COORD{static_cast<SHORT>(columns), 1}, COORD{0, 0},
                     &area);
  return cells;
}

std::wstring ScreenBuffer::RowText(int row) const {
  std::wstring text;
  // Uses the buffer's full width, not only the window's.
  for (const CHAR_INFO& cell : Row(row, Info().dwSize.X))
    text += cell.Char.UnicodeChar;
  // An all-blank row gives npos, which plus 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

CONSOLE_CURSOR_INFO ScreenBuffer::CursorInfo() const {
  CONSOLE_CURSOR_INFO info{};
  GetConsoleCursorInfo(handle_, &info);
  return info;
}

ConsoleInput::ConsoleInput() {
  SECURITY_ATTRIBUTES inheritable = Inheritable();
  // CONIN$ opens the console's input buffer whatever the process's standard input is.
  handle_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inheritable, OPEN_EXISTING, 0, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("no console: run the console tests with a console");
  }
}

ConsoleInput::~ConsoleInput() {
  CloseHandle(handle_);
}

void ConsoleInput::Type(const std::vector<KEY_EVENT_RECORD>& keys) const {
  std::vector<INPUT_RECORD> records;
  for (const KEY_EVENT_RECORD& key : keys) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent = key;
    records.push_back(record);
  }
  DWORD written = 0;
  // All records go in as one batch, in the order given.
  WriteConsoleInputW(handle_, records.data(), static_cast<DWORD>(records.size()), &written);
}

DWORD ConsoleInput::EventsWaiting() const {
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(handle_, &count);
  return count;
}

KeysAsTyped::KeysAsTyped()
    : input_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)) {
  GetConsoleMode(input_, &saved_);
  // Only the processed-input bit is cleared; all other mode bits stay as saved.
  SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
}

KeysAsTyped::~KeysAsTyped() {
  // The saved mode is restored before the handle closes.
  SetConsoleMode(input_, saved_);
  CloseHandle(input_);
}

KEY_EVENT_RECORD KeyDown(WORD virtual_key, wchar_t character, DWORD control_keys, WORD repeat) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = TRUE;
  key.wRepeatCount = repeat;
  key.wVirtualKeyCode = virtual_key;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = control_keys;
  return key;
}

KEY_EVENT_RECORD KeyUp(WORD virtual_key, wchar_t character, DWORD control_keys) {
  // A release is the same event with the key-down flag cleared.
  KEY_EVENT_RECORD key = KeyDown(virtual_key, character, control_keys);
  key.bKeyDown = FALSE;
  return key;
}

}  // namespace tileswap::testing
