// The text console: a screen of coloured cells with a cursor and a current
// colour, and a keyboard. It places characters into cells itself, by its own
// wrap and scroll rules, and tells a Display after every change.
#pragma once

#include <atomic>
#include <string_view>

#include "services/console/display.h"
#include "services/console/keyboard.h"
#include "services/console/screen.h"
#include "services/fatal/run_end.h"

namespace tileswap::console {

class TextConsole {
 public:
  // `stop_pending` is the stop-request flag, set from outside the program's
  // thread at any moment; the console acts on it only in Print and WaitKey.
  TextConsole(int columns, int rows, Display& display, Keyboard& keyboard,
              std::atomic<bool>& stop_pending);

  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Blanks every cell in the current attribute; cursor to row 1, column 1.
  void Clear();
  // Tests and applies foreground (0-31, 16 and up blink), background (0-15)
  // and border (0-15) one after the other; the first out of range ends the
  // run with error 5, the ones before it having taken effect. No display
  // has a border, so a border in range changes nothing.
  void SetColour(int foreground, int background, int border, CallSite location);
  void SetAttribute(Attribute attribute);
  // Moves the cursor; a row or column outside the screen ends the run with
  // error 5. A pending wrap ends without a scroll.
  void Locate(int row, int column, CallSite location);
  // Ends the run if a stop is pending; moves a text that does not fit the
  // rest of the line but fits a whole one to a new line; then PutText.
  void Print(std::string_view text);
  // Writes every byte of `text` into cells from the cursor on, wrapping and
  // scrolling; control codes are characters like any other.
  void PutText(std::string_view text);
  void NewLine();
  int Row() const { return cursor_.row; }
  // 1 while a wrap is pending.
  int Column() const { return cursor_.WrapPending() ? 1 : cursor_.column; }
  // Waits for one key and gives its character; ends the run if a stop is
  // pending before or during the wait.
  unsigned char WaitKey();
  // The end of the run: the display is left as it stands.
  void Finish();

  const Screen& Cells() const { return screen_; }
  Cursor CursorPosition() const { return cursor_; }
  Attribute CurrentAttribute() const { return attribute_; }

 private:
  void WriteCharacter(unsigned char character, bool more_follow);
  void ScrollUp();
  [[noreturn]] void Stop();

  Screen screen_;
  Cursor cursor_;
  Attribute attribute_ = kLightGreyOnBlack;
  Display& display_;
  Keyboard& keyboard_;
  std::atomic<bool>& stop_pending_;
};

// Print of `text`, then NewLine.
inline void PrintLine(TextConsole& console, std::string_view text) {
  console.Print(text);
  console.NewLine();
}

}  // namespace tileswap::console
