#include "services/console/plain_display.h"

#include "services/console/cp437.h"

namespace tileswap::console {

namespace {

// A row's characters up to its last non-blank one, each as its glyph, so
// that not even a control byte from a cell reaches the pipe.
std::string RowLine(const Screen& screen, int row) {
  int last = screen.Columns();
  while (last >= 1 && screen.At(row, last).character == ' ')
    --last;
  std::string line;
  for (int column = 1; column <= last; ++column) {
    line += Cp437Utf8(screen.At(row, column).character);
  }
  return line;
}

}  // namespace

PlainDisplay::PlainDisplay(ByteSink& sink) : sink_(sink) {}

void PlainDisplay::Cleared(const Screen& screen, Attribute) {
  scrolled_off_.clear();
  last_shown_ = screen;
}

void PlainDisplay::ScrollingUp(const Screen& screen, Attribute) {
  scrolled_off_.push_back(RowLine(screen, 1));
}

void PlainDisplay::Show(const Screen& screen) {
  last_shown_ = screen;
}

void PlainDisplay::KeyWaitStarting(const Screen& screen) {
  WriteOnce(screen);
}

void PlainDisplay::Finish(const Screen& screen, Cursor) {
  WriteOnce(screen);
}

void PlainDisplay::Abandon() {
  if (last_shown_) WriteOnce(*last_shown_);
}

void PlainDisplay::WriteOnce(const Screen& screen) {
  if (written_) return;
  written_ = true;
  std::string text;
  for (const std::string& line : scrolled_off_)
    text += line + "\n";
  int last_row = screen.Rows();
  while (last_row >= 1 && RowLine(screen, last_row).empty())
    --last_row;
  for (int row = 1; row <= last_row; ++row)
    text += RowLine(screen, row) + "\n";
  if (!text.empty()) sink_.Write(text);
}

}  // namespace tileswap::console
