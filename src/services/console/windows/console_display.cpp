#include "services/console/windows/console_display.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "services/console/cp437.h"
#include "services/console/screen_difference.h"

namespace tileswap::console {

namespace {

SHORT ToShort(int value) {
  return static_cast<SHORT>(std::clamp(value, 0, 0x7FFF));
}

}  // namespace

std::optional<int> WindowRows(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output, &info)) return std::nullopt;
  return info.srWindow.Bottom - info.srWindow.Top + 1;
}

WindowsConsoleDisplay::WindowsConsoleDisplay(HANDLE output, Colours colours)
    : output_(output), colours_(colours) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(output_, &info)) {
    origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
    buffer_size_ = info.dwSize;
    saved_attributes_ = info.wAttributes;
  }
  if (GetConsoleCursorInfo(output_, &saved_cursor_)) {
    cursor_saved_ = true;
    CONSOLE_CURSOR_INFO hidden = saved_cursor_;
    // A size of 0 is refused; the size does not matter while it is hidden.
    if (hidden.dwSize == 0) hidden.dwSize = 25;
    hidden.bVisible = FALSE;
    SetConsoleCursorInfo(output_, &hidden);
  }
}

COORD WindowsConsoleDisplay::BufferPosition(int row, int column) const {
  return COORD{ToShort(origin_.X + column - 1), ToShort(origin_.Y + row - 1)};
}

void WindowsConsoleDisplay::Cleared(const Screen& screen, Attribute attribute) {
  // The window may be wider than the model: its whole rows are blanked, so
  // that nothing of the old screen stays beside the model's cells.
  const COORD start = BufferPosition(1, 1);
  const DWORD row_width = static_cast<DWORD>(std::max<int>(buffer_size_.X - origin_.X, 0));
  DWORD done = 0;
  for (int row = 1; row <= screen.Rows(); ++row) {
    const COORD row_start{start.X, ToShort(start.Y + row - 1)};
    FillConsoleOutputCharacterW(output_, L' ', row_width, row_start, &done);
    FillConsoleOutputAttribute(output_, BufferAttribute(attribute), row_width, row_start, &done);
  }
  shown_ = screen;
}

void WindowsConsoleDisplay::ScrollingUp(const Screen&, Attribute) {
  // The model scrolls its own cells; Show then writes those that changed.
}

void WindowsConsoleDisplay::Show(const Screen& screen) {
  std::vector<CHAR_INFO> cells;
  for (const ChangedRun& run : ChangedRuns(shown_, screen, screen.Columns(), SameCell)) {
    cells.clear();
    for (int column = run.first_column; column <= run.last_column; ++column) {
      const Cell& cell = screen.At(run.row, column);
      CHAR_INFO info{};
      info.Char.UnicodeChar = static_cast<WCHAR>(Cp437CodePoint(cell.character));
      info.Attributes = BufferAttribute(cell.attribute);
      cells.push_back(info);
    }
    const COORD start = BufferPosition(run.row, run.first_column);
    const COORD end = BufferPosition(run.row, run.last_column);
    // The buffer clips what lies outside it.
    SMALL_RECT target{start.X, start.Y, end.X, end.Y};
    WriteConsoleOutputW(output_, cells.data(), COORD{ToShort(static_cast<int>(cells.size())), 1},
                        COORD{0, 0}, &target);
  }
  shown_ = screen;
}

void WindowsConsoleDisplay::KeyWaitStarting(const Screen&) {
  // Every Show is on the screen already.
}

void WindowsConsoleDisplay::Finish(const Screen& screen, Cursor cursor) {
  if (finished_) return;
  Show(screen);
  // The colours first: a scroll below fills its new row with them.
  RestoreCursorAndColours();
  if (cursor.WrapPending()) {
    // The pending wrap is done now, as the console's next character would
    // do it: a line feed on the bottom row, which the console itself turns
    // into a move to the next row or a scroll of its buffer.
    SetConsoleCursorPosition(output_, BufferPosition(screen.Rows(), 1));
    DWORD written = 0;
    WriteConsoleW(output_, L"\n", 1, &written, nullptr);
  } else {
    const int column = std::min(cursor.column, std::max<int>(buffer_size_.X - origin_.X, 1));
    SetConsoleCursorPosition(output_, BufferPosition(cursor.row, column));
    if (cursor.column != 1) {
      // A line left unfinished (a report, a bar cut short) is ended, so
      // that the shell's prompt starts on a row of its own: PowerShell
      // writes it where the cursor stands.
      DWORD written = 0;
      WriteConsoleW(output_, L"\r\n", 2, &written, nullptr);
    }
  }
  finished_ = true;
}

WORD WindowsConsoleDisplay::BufferAttribute(Attribute attribute) const {
  return colours_ == Colours::Shown ? attribute : saved_attributes_;
}

void WindowsConsoleDisplay::RestoreCursorAndColours() {
  // The model never changed the buffer's own attribute for later output;
  // setting it back covers anyone who did meanwhile.
  SetConsoleTextAttribute(output_, saved_attributes_);
  if (cursor_saved_) {
    CONSOLE_CURSOR_INFO shown = saved_cursor_;
    if (shown.dwSize == 0) shown.dwSize = 25;
    shown.bVisible = TRUE;
    SetConsoleCursorInfo(output_, &shown);
  }
}

WindowsConsoleDisplay::~WindowsConsoleDisplay() {
  Abandon();
}

void WindowsConsoleDisplay::Abandon() {
  if (finished_) return;
  finished_ = true;
  RestoreCursorAndColours();
}

}  // namespace tileswap::console
