/*
 * Keeps a model screen, cursor and attribute, and changes them by its own wrap and scroll rules.
 * Each change is told to the display, and Show is called last, so the display writes only after
 * the model is settled. Print and WaitKey check the stop flag; Stop clears it, discards waiting
 * keys and throws StopRequested.
 */
#include "services/console/text_console.h"

namespace tileswap::console {

TextConsole::TextConsole(int columns, int rows, Display& display, Keyboard& keyboard,
                         std::atomic<bool>& stop_pending)
    : screen_(columns, rows), display_(display), keyboard_(keyboard), stop_pending_(stop_pending) {}

void TextConsole::Clear() {
  screen_.Fill(attribute_);
  cursor_ = Cursor{1, 1};
  // Cleared comes before Show, so a display that records the blank screen finds nothing left for
  // Show to write.
  display_.Cleared(screen_, attribute_);
  display_.CursorMoved(cursor_);
  display_.Show(screen_);
}

void TextConsole::SetColour(int foreground, int background, int border, CallSite location) {
  // Each value is compared as an unsigned 16-bit number, so a negative one is
  // out of range; the values before the first bad one stay applied.
  auto in_range = [](int value, int limit) { return value >= 0 && value <= limit; };
  if (!in_range(foreground, 31)) RaiseFatal(error::kArgumentOutOfRange, location);
  // Masking with 0x70 keeps the background and replaces the foreground and blink bits: foreground
  // 20 stores 4 and sets blink 0x80.
  attribute_ = static_cast<Attribute>((attribute_ & 0x70) | (foreground & 0x0F) |
                                      (foreground >= 16 ? 0x80 : 0x00));
  if (!in_range(background, 15)) RaiseFatal(error::kArgumentOutOfRange, location);
  // 0x8F keeps the foreground and blink bits; only the background's low three bits are stored, so
  // background 9 stores 1.
  attribute_ = static_cast<Attribute>((attribute_ & 0x8F) | ((background & 0x07) << 4));
  if (!in_range(border, 15)) RaiseFatal(error::kArgumentOutOfRange, location);
}

void TextConsole::SetAttribute(Attribute attribute) {
  attribute_ = attribute;
}

void TextConsole::Locate(int row, int column, CallSite location) {
  if (row < 1 || row > screen_.Rows() || column < 1 || column > screen_.Columns()) {
    RaiseFatal(error::kArgumentOutOfRange, location);
  }
  cursor_ = Cursor{row, column};
  display_.CursorMoved(cursor_);
}

void TextConsole::Print(std::string_view text) {
  if (stop_pending_.load()) Stop();
  const auto length = static_cast<long>(text.size());
  // A text that does not fit the rest of the line but fits a whole line
  // starts on a new one; a pending wrap already gives it a fresh line.
  if (!cursor_.WrapPending() && cursor_.column + length - 1 > screen_.Columns() &&
      length <= screen_.Columns()) {
    NewLine();
  }
  PutText(text);
}

void TextConsole::PutText(std::string_view text) {
  if (text.empty()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only the last character can leave a wrap pending; any earlier one at the bottom-right
    // scrolls at once.
    WriteCharacter(static_cast<unsigned char>(text[i]), i + 1 < text.size());
  }
  display_.CursorMoved(cursor_);
  display_.Show(screen_);
}

void TextConsole::WriteCharacter(unsigned char character, bool more_follow) {
  // A pending wrap scrolls only when another character actually arrives.
  if (cursor_.WrapPending()) ScrollUp();
  screen_.At(cursor_.row, cursor_.column) = Cell{character, attribute_};
  if (++cursor_.column <= screen_.Columns()) return;
  if (cursor_.row < screen_.Rows()) {
    cursor_ = Cursor{cursor_.row + 1, 1};
  } else if (more_follow) {
    ScrollUp();
  } else {
    cursor_.column = 0;  // the scroll waits until something else comes
  }
}

void TextConsole::NewLine() {
  if (cursor_.WrapPending()) ScrollUp();
  if (cursor_.row < screen_.Rows()) {
    cursor_ = Cursor{cursor_.row + 1, 1};
  } else {
    ScrollUp();
  }
  display_.CursorMoved(cursor_);
  display_.Show(screen_);
}

void TextConsole::ScrollUp() {
  // The display hears of the scroll before the model's cells move, while it still sees the old
  // ones.
  display_.ScrollingUp(screen_, attribute_);
  screen_.ScrollUp(attribute_);
  cursor_ = Cursor{screen_.Rows(), 1};
}

unsigned char TextConsole::WaitKey() {
  display_.KeyWaitStarting(screen_);
  for (;;) {
    if (stop_pending_.load()) Stop();
    // An empty result is a wake with no key; the loop checks the stop flag again before waiting.
    if (auto key = keyboard_.WaitForKey(stop_pending_)) return *key;
    // A wake with neither a key nor a stop is passed to the display before the next wait.
    if (!stop_pending_.load()) display_.KeyWaitWoken(screen_);
  }
}

void TextConsole::Stop() {
  // The flag is cleared before the throw, so that a later Print or WaitKey does not stop again at
  // once.
  stop_pending_.store(false);
  keyboard_.DiscardWaiting();
  throw StopRequested{};
}

void TextConsole::Finish() {
  display_.Finish(screen_, cursor_);
}

}  // namespace tileswap::console
