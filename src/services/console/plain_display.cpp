#include "services/console/plain_display.h"

#include "services/console/cp437.h"

namespace tileswap::console {

namespace {

// The last column of a row that holds a character other than a blank; 0
// for a blank row.
int LastNonBlank(const Screen& screen, int row) {
  int last = screen.Columns();
  while (last >= 1 && screen.At(row, last).character == ' ')
    --last;
  return last;
}

// Columns `first` to `last` of a row, each as its glyph, so that not even a
// control byte from a cell reaches the output.
void AppendCells(const Screen& screen, int row, int first, int last, std::string& out) {
  for (int column = first; column <= last; ++column)
    out += Cp437Utf8(screen.At(row, column).character);
}

}  // namespace

PlainDisplay::PlainDisplay(ByteSink& sink) : sink_(sink) {}

void PlainDisplay::Cleared(const Screen& screen, Attribute) {
  // What went out stays: a line begun is ended, and the screen starts
  // afresh on the next line.
  std::string out;
  if (written_ > 0) out += '\n';
  open_row_ = 1;
  written_ = 0;
  blank_lines_ = 0;
  last_shown_ = screen;
  Send(out);
}

void PlainDisplay::ScrollingUp(const Screen& screen, Attribute) {
  std::string out;
  if (open_row_ == 1) {
    // The row still open leaves the screen: it is done.
    CompleteRow(screen, 1, out);
  } else {
    --open_row_;
  }
  Send(out);
}

void PlainDisplay::Show(const Screen& screen) {
  last_shown_ = screen;
  std::string out;
  while (open_row_ < cursor_.row)
    CompleteRow(screen, open_row_++, out);
  if (open_row_ == cursor_.row) SettleCursorRow(screen, out);
  Send(out);
}

void PlainDisplay::CursorMoved(Cursor cursor) {
  // A pending wrap keeps the cursor on the bottom row, which stays open.
  cursor_ = cursor;
}

void PlainDisplay::KeyWaitStarting(const Screen& screen) {
  Show(screen);
}

void PlainDisplay::Finish(const Screen& screen, Cursor cursor) {
  if (finished_) return;
  finished_ = true;
  cursor_ = cursor;
  std::string out;
  // The rows from the open one to the last that holds text; blank rows
  // after it never go out.
  int last_row = screen.Rows();
  while (last_row >= open_row_ && LastNonBlank(screen, last_row) == 0)
    --last_row;
  while (open_row_ <= last_row)
    CompleteRow(screen, open_row_++, out);
  if (written_ > 0) CompleteRow(screen, open_row_, out);
  Send(out);
}

PlainDisplay::~PlainDisplay() {
  try {
    Abandon();
  } catch (...) {
    // Out of memory for the last lines: the stream ends where it stands.
  }
}

void PlainDisplay::Abandon() {
  if (last_shown_) Finish(*last_shown_, cursor_);
}

void PlainDisplay::CompleteRow(const Screen& screen, int row, std::string& out) {
  const int last = LastNonBlank(screen, row);
  if (written_ == 0 && last == 0) {
    ++blank_lines_;
    return;
  }
  WriteBlankLines(out);
  AppendCells(screen, row, written_ + 1, last, out);
  out += '\n';
  written_ = 0;
}

void PlainDisplay::SettleCursorRow(const Screen& screen, std::string& out) {
  const int before_cursor = cursor_.WrapPending() ? screen.Columns() : cursor_.column - 1;
  int settled = 0;
  while (settled < before_cursor && screen.At(open_row_, settled + 1).character != ' ')
    ++settled;
  if (settled <= written_) return;
  WriteBlankLines(out);
  AppendCells(screen, open_row_, written_ + 1, settled, out);
  written_ = settled;
}

void PlainDisplay::WriteBlankLines(std::string& out) {
  out.append(static_cast<std::size_t>(blank_lines_), '\n');
  blank_lines_ = 0;
}

void PlainDisplay::Send(const std::string& out) {
  if (!out.empty()) sink_.Write(out);
}

}  // namespace tileswap::console
