// The console of the test process: screen buffers to draw into and read
// back cell by cell, and its input buffer to type key events into.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tileswap::testing {

// A new screen buffer of the process's console, readable and writable, and
// inheritable so that a child can be given it as its standard output.
// Closed at its end.
class ScreenBuffer {
 public:
  ScreenBuffer();
  ~ScreenBuffer();
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  HANDLE Handle() const { return handle_; }
  CONSOLE_SCREEN_BUFFER_INFO Info() const;
  // The window's rows: the program's screen height on this buffer.
  int WindowRows() const;
  // The cells of one buffer row (0-based), `columns` of them from the left.
  std::vector<CHAR_INFO> Row(int row, int columns) const;
  // A row's characters, trailing blanks removed.
  std::wstring RowText(int row) const;
  CONSOLE_CURSOR_INFO CursorInfo() const;

 private:
  HANDLE handle_;
};

// The console's input buffer, inheritable; closed at its end.
class ConsoleInput {
 public:
  ConsoleInput();
  ~ConsoleInput();
  ConsoleInput(const ConsoleInput&) = delete;
  ConsoleInput& operator=(const ConsoleInput&) = delete;

  HANDLE Handle() const { return handle_; }
  // Puts key events into the buffer as if they were typed.
  void Type(const std::vector<KEY_EVENT_RECORD>& keys) const;
  DWORD EventsWaiting() const;

 private:
  HANDLE handle_;
};

// Processed input off for as long as it lives, as the program has it: a
// Ctrl+C typed into the console is then a key, not a control event that
// would end the test process.
class KeysAsTyped {
 public:
  KeysAsTyped();
  ~KeysAsTyped();
  KeysAsTyped(const KeysAsTyped&) = delete;
  KeysAsTyped& operator=(const KeysAsTyped&) = delete;

 private:
  HANDLE input_;
  DWORD saved_ = 0;
};

// A key event as the console reports one.
KEY_EVENT_RECORD KeyDown(WORD virtual_key, wchar_t character, DWORD control_keys = 0,
                         WORD repeat = 1);
KEY_EVENT_RECORD KeyUp(WORD virtual_key, wchar_t character, DWORD control_keys = 0);

}  // namespace tileswap::testing
