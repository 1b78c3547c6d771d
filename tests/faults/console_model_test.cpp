// A seeded random run of console operations on screens of many sizes,
// checked after every step against a model of the console's wrap rule
// written another way: the screen is a window on an endless tape of rows,
// text is laid along the tape, a line end jumps to the next row, and the
// window follows the cursor down, every row it brings in blank in the
// current attribute. Besides the cells, the cursor stays on the screen,
// the pending wrap stands only on the bottom row, and every change is shown.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "services/console/text_console.h"
#include "support/recording_display.h"
#include "support/scripted_keyboard.h"

namespace tileswap::faults {
namespace {

using console::Attribute;
using console::Cell;
using console::Cursor;
using console::Screen;

// What the model predicts after one step: the cells, the cursor and the rows pushed off the top,
// checked against the growth of the display's ScrolledOff.
struct Expected {
  Screen screen;
  Cursor cursor;
  int scrolls = 0;
};

// The screen's rows as the start of a tape, then `extra` blank rows.
std::vector<Cell> Tape(const Screen& screen, int extra, Attribute fill) {
  std::vector<Cell> tape;
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column)
      tape.push_back(screen.At(row, column));
  }
  // Extra rows are blank in the fill attribute, as a scroll brings them in.
  tape.resize(tape.size() + static_cast<std::size_t>(extra * screen.Columns()), Cell{' ', fill});
  return tape;
}

// first_row counts from zero; set to the scroll count, it shows the bottom of the grown tape.
Screen Window(const std::vector<Cell>& tape, int first_row, int columns, int rows) {
  Screen screen(columns, rows);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      screen.At(row, column) =
          tape[static_cast<std::size_t>((first_row + row - 1) * columns + column - 1)];
    }
  }
  return screen;
}

// Where the cursor stands on the tape; a pending wrap is the first place of
// the row below the screen.
long TapePosition(Cursor cursor, int columns, int rows) {
  // On 80 by 25 a pending wrap stands at 2000, just past the last cell, on tape row 26.
  if (cursor.WrapPending()) return static_cast<long>(rows) * columns;
  // Row 2, column 3 on 80 columns is 82.
  return static_cast<long>(cursor.row - 1) * columns + cursor.column - 1;
}

Expected AfterText(const Screen& before, Cursor cursor, Attribute attribute,
                   const std::string& text) {
  // An empty text leaves even a pending wrap pending.
  if (text.empty()) return {before, cursor, 0};
  const int columns = before.Columns();
  const int rows = before.Rows();
  const long start = TapePosition(cursor, columns, rows);
  const long end = start + static_cast<long>(text.size());  // one past the last
  // From 80 by 25 at 25,79, five bytes give start 1998, end 2003, rows_reached 26 and one scroll.
  const int rows_reached = static_cast<int>((end - 1) / columns) + 1;
  const int scrolls = std::max(0, rows_reached - rows);
  std::vector<Cell> tape = Tape(before, scrolls, attribute);
  for (std::size_t i = 0; i < text.size(); ++i) {
    tape[static_cast<std::size_t>(start) + i] =
        Cell{static_cast<unsigned char>(text[i]), attribute};
  }
  // Continuing: row 2003 / 80 - 1 + 1 = 25, column 2003 % 80 + 1 = 4.
  Cursor after{static_cast<int>(end / columns) - scrolls + 1, static_cast<int>(end % columns) + 1};
  // The last byte filled the bottom row: the scroll waits for what follows.
  if (end % columns == 0 && end / columns == scrolls + rows) after = Cursor{rows, 0};
  return {Window(tape, scrolls, columns, rows), after, scrolls};
}

Expected AfterLineEnd(const Screen& before, Cursor cursor, Attribute attribute) {
  const int columns = before.Columns();
  const int rows = before.Rows();
  // A pending wrap counts as the row below the screen, so a line end from it scrolls twice on 25
  // rows: row 26, scrolls 2, cursor 25,1.
  const int row = static_cast<int>(TapePosition(cursor, columns, rows) / columns) + 1;
  // From row 10 nothing scrolls; from the bottom row one row scrolls off and the cursor stays on
  // that row.
  const int scrolls = std::max(0, row + 1 - rows);
  return {Window(Tape(before, scrolls, attribute), scrolls, columns, rows),
          Cursor{row + 1 - scrolls, 1}, scrolls};
}

class ConsoleUnderTest {
 public:
  ConsoleUnderTest(int columns, int rows) : console_(columns, rows, display_, keyboard_, stop_) {}

  console::TextConsole& Console() { return console_; }
  testing::RecordingDisplay& Display() { return display_; }
  std::atomic<bool>& Stop() { return stop_; }

 private:
  testing::RecordingDisplay display_;
  testing::ScriptedKeyboard keyboard_;
  std::atomic<bool> stop_{false};
  // Declared last, so the console is built after the parts it is given and torn down before them.
  console::TextConsole console_;
};

std::string RandomText(std::mt19937& random, const console::TextConsole& console) {
  const int columns = console.Cells().Columns();
  // rest is the cells left on the line (at column 75 of 80 it is 6), so the lengths fall just
  // short of, on and just past the line end.
  const int rest = columns - console.Column() + 1;
  const int lengths[] = {
      0,
      1,
      rest - 1,
      rest,
      rest + 1,
      columns,
      columns + 1,
      static_cast<int>(random() % static_cast<unsigned>(3 * columns * console.Cells().Rows() + 2))};
  // The last pick spans up to three screenfuls, forcing many scrolls in one write; max keeps a
  // negative pick at zero.
  const int length = std::max(0, lengths[random() % std::size(lengths)]);
  std::string text;
  // Any byte goes in, control bytes too: the model lays each one down as a plain cell.
  for (int i = 0; i < length; ++i)
    text += static_cast<char>(random() % 256);
  return text;
}

::testing::AssertionResult Matches(const console::TextConsole& console, const Expected& expected) {
  const Cursor cursor = console.CursorPosition();
  const int rows = console.Cells().Rows();
  const int columns = console.Cells().Columns();
  // Column 0 passes, as the model writes a pending wrap as Cursor{rows, 0}; a pending wrap off the
  // bottom row fails.
  if (cursor.row < 1 || cursor.row > rows || cursor.column < 0 || cursor.column > columns ||
      (cursor.WrapPending() && cursor.row != rows)) {
    return ::testing::AssertionFailure()
           << "the cursor left the screen: " << cursor.row << "," << cursor.column;
  }
  // With a wrap pending, Column must report 1.
  if (console.Row() != cursor.row ||
      console.Column() != (cursor.WrapPending() ? 1 : cursor.column)) {
    return ::testing::AssertionFailure() << "Row and Column disagree with the cursor";
  }
  if (cursor != expected.cursor) {
    return ::testing::AssertionFailure()
           << "cursor " << cursor.row << "," << cursor.column << " instead of "
           << expected.cursor.row << "," << expected.cursor.column;
  }
  if (!(console.Cells() == expected.screen)) {
    return ::testing::AssertionFailure() << "cells changed where nothing was written";
  }
  return ::testing::AssertionSuccess();
}

struct ScreenSize {
  int columns;
  int rows;
};

TEST(ConsoleModel, SeededRandomOperationsKeepTheWrapRule) {
  std::mt19937 random(19960419);
  // One cell, one row and one column are where a wrap and a scroll coincide; ten sizes up to 90 by
  // 30 are drawn as well.
  std::vector<ScreenSize> sizes = {{80, 25}, {1, 1}, {2, 1}, {1, 3}, {7, 4}, {80, 1}};
  for (int i = 0; i < 10; ++i) {
    sizes.push_back({static_cast<int>(random() % 90) + 1, static_cast<int>(random() % 30) + 1});
  }
  constexpr int kStepsPerScreen = 1000;
  int steps = 0;
  for (const ScreenSize size : sizes) {
    ConsoleUnderTest under_test(size.columns, size.rows);
    console::TextConsole& console = under_test.Console();
    for (int step = 0; step < kStepsPerScreen; ++step, ++steps) {
      const Screen before = console.Cells();
      const Cursor cursor = console.CursorPosition();
      const Attribute attribute = console.CurrentAttribute();
      const std::size_t scrolled = under_test.Display().ScrolledOff().size();
      const int shown = under_test.Display().ShowCount();
      Expected expected{before, cursor, 0};
      std::string operation;
      // PutText and Print take two of the eight slots each; the last slot is Clear or SetColour.
      switch (random() % 8) {
        case 0:
        case 1: {
          const std::string text = RandomText(random, console);
          operation = "PutText of " + std::to_string(text.size());
          console.PutText(text);
          expected = AfterText(before, cursor, attribute, text);
          break;
        }
        case 2:
        case 3: {
          const std::string text = RandomText(random, console);
          operation = "Print of " + std::to_string(text.size());
          // One Print in twenty meets the stop flag and must throw StopRequested; expected stays
          // the state before, so nothing may change.
          const bool stopping = random() % 20 == 0;
          under_test.Stop() = stopping;
          if (stopping) {
            EXPECT_THROW(console.Print(text), StopRequested);
            break;
          }
          console.Print(text);
          // A text that does not fit the rest of the line but fits a whole
          // one starts on a new line.
          const auto length = static_cast<int>(text.size());
          // At column 75 of 80, ten bytes overflow but fit a line, so a line end comes first; 81
          // bytes go on from the cursor and wrap.
          if (!cursor.WrapPending() && cursor.column + length - 1 > size.columns &&
              length <= size.columns) {
            expected = AfterLineEnd(before, cursor, attribute);
            const int first_scrolls = expected.scrolls;
            expected = AfterText(expected.screen, expected.cursor, attribute, text);
            expected.scrolls += first_scrolls;
          } else {
            expected = AfterText(before, cursor, attribute, text);
          }
          break;
        }
        case 4:
          operation = "NewLine";
          console.NewLine();
          expected = AfterLineEnd(before, cursor, attribute);
          break;
        case 5: {
          // Draws from 0 through one past each edge, so both kinds of out-of-range value are
          // tried.
          const int row = static_cast<int>(random() % static_cast<unsigned>(size.rows + 2));
          const int column = static_cast<int>(random() % static_cast<unsigned>(size.columns + 2));
          operation = "Locate " + std::to_string(row) + "," + std::to_string(column);
          const bool inside = row >= 1 && row <= size.rows && column >= 1 && column <= size.columns;
          if (inside) {
            console.Locate(row, column, CallSite{1});
            expected.cursor = Cursor{row, column};
          } else {
            // expected is unchanged, so a refused Locate must leave the cursor where it was.
            EXPECT_THROW(console.Locate(row, column, CallSite{1}), ServiceFailure) << operation;
          }
          break;
        }
        case 6:
          operation = "SetAttribute";
          console.SetAttribute(static_cast<Attribute>(random() % 256));
          break;
        default:
          if (random() % 10 == 0) {
            operation = "Clear";
            console.Clear();
            // Clear is expected in the attribute current before the step.
            expected.screen.Fill(attribute);
            expected.cursor = Cursor{1, 1};
          } else {
            // Foreground runs from -2 to 33 and background from -2 to 17; any refusal must carry
            // error number 5 and, with expected unchanged, change nothing.
            const int foreground = static_cast<int>(random() % 36) - 2;
            const int background = static_cast<int>(random() % 20) - 2;
            operation =
                "SetColour " + std::to_string(foreground) + "," + std::to_string(background);
            try {
              console.SetColour(foreground, background, 0, CallSite{1});
            } catch (const ServiceFailure& failure) {
              EXPECT_EQ(failure.error_number, 5) << operation;
            }
          }
          break;
      }
      const auto result = Matches(console, expected);
      ASSERT_TRUE(result) << "step " << step << " on " << size.columns << "x" << size.rows << ": "
                          << operation;
      // Every step but Clear must add exactly the model's scrolls to ScrolledOff.
      if (operation != "Clear") {
        ASSERT_EQ(under_test.Display().ScrolledOff().size() - scrolled,
                  static_cast<std::size_t>(expected.scrolls))
            << "step " << step << ": " << operation;
      }
      // A step that changed a cell must have raised the show count.
      if (!(console.Cells() == before)) {
        ASSERT_GT(under_test.Display().ShowCount(), shown) << "a change was not shown";
      }
    }
  }
  // 16 sizes of 1000 steps give 16,000 when all pass.
  RecordProperty("console_operations", steps);
}

}  // namespace
}  // namespace tileswap::faults
