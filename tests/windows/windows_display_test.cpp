// The console model drawn into a real console screen buffer and read back
// cell by cell: characters as code page 437 glyphs, the attribute bytes, the
// hidden cursor, only the changed cells written, and the end of the run.
#include "services/console/windows/console_display.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>

#include "console_buffer.h"
#include "front/program_flow.h"
#include "services/console/cp437.h"
#include "services/console/text_console.h"
#include "support/scripted_keyboard.h"

namespace tileswap::console {
namespace {

using testing::ScreenBuffer;
using testing::ScriptedKeyboard;

class WindowsConsoleDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // What an earlier program left: the run's Clear must wipe it.
    DWORD done = 0;
    const DWORD cells = static_cast<DWORD>(buffer_.Info().dwSize.X * buffer_.Info().dwSize.Y);
    FillConsoleOutputCharacterW(buffer_.Handle(), L'#', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer_.Handle(), 0x1F, cells, COORD{0, 0}, &done);
  }

  // Every cell of the model and of the buffer's window agree: the glyph of
  // the model's byte and the model's attribute byte.
  void ExpectBufferShowsTheModel() const {
    const Screen& model = console_.Cells();
    for (int row = 1; row <= model.Rows(); ++row) {
      const auto cells = buffer_.Row(row - 1, model.Columns());
      for (int column = 1; column <= model.Columns(); ++column) {
        const Cell& cell = model.At(row, column);
        const CHAR_INFO& shown = cells[static_cast<std::size_t>(column - 1)];
        ASSERT_EQ(shown.Char.UnicodeChar, Cp437CodePoint(cell.character))
            << "row " << row << ", column " << column;
        ASSERT_EQ(shown.Attributes, cell.attribute) << "row " << row << ", column " << column;
      }
    }
  }

  ScreenBuffer buffer_;
  WindowsConsoleDisplay display_{buffer_.Handle()};
  ScriptedKeyboard keyboard_;
  std::atomic<bool> stop_{false};
  TextConsole console_{80, buffer_.WindowRows(), display_, keyboard_, stop_};
};

TEST_F(WindowsConsoleDisplayTest, UsageScreenReadsBackWithItsColoursAndTheCursorHidden) {
  front::ShowTitle(console_);
  front::ShowUsage(console_);

  EXPECT_FALSE(buffer_.CursorInfo().bVisible) << "the cursor stays hidden during the run";
  const auto title = buffer_.Row(0, 80);
  for (std::size_t column = 0; column < 80; ++column) {
    EXPECT_EQ(title[column].Char.UnicodeChar, static_cast<WCHAR>(front::kTitleLine[column]));
    EXPECT_EQ(title[column].Attributes, 0x4E) << "yellow on red, column " << column + 1;
  }
  const auto label_row = buffer_.Row(1, 80);
  EXPECT_EQ(label_row[67].Attributes, 0x07);
  for (std::size_t column = 68; column < 79; ++column) {
    EXPECT_EQ(label_row[column].Char.UnicodeChar, static_cast<WCHAR>("WEB EDITION"[column - 68]));
    EXPECT_EQ(label_row[column].Attributes, 0x0A) << "light green, column " << column + 1;
  }
  EXPECT_EQ(buffer_.RowText(1), std::wstring(68, L' ') + L"WEB EDITION");
  EXPECT_EQ(buffer_.RowText(7), L"Type:");
  EXPECT_EQ(buffer_.RowText(8), L"       \"TILESWAP A\"   to add the IMPS to DUKE3D");
  EXPECT_EQ(buffer_.Row(8, 80)[7].Attributes, 0x07);
  EXPECT_EQ(buffer_.RowText(11), L"") << "the old screen is gone";
  EXPECT_EQ(buffer_.Row(11, 80)[0].Attributes, 0x07);
  ExpectBufferShowsTheModel();
}

TEST_F(WindowsConsoleDisplayTest, EveryByteShowsAsItsCodePage437Glyph) {
  console_.Clear();
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte)
    bytes += static_cast<char>(byte);
  console_.PutText(bytes);  // control codes are characters like any other

  const auto first = buffer_.Row(0, 80);
  EXPECT_EQ(first[0].Char.UnicodeChar, L' ');
  EXPECT_EQ(first[1].Char.UnicodeChar, 0x263A);   // the smiley
  EXPECT_EQ(first[13].Char.UnicodeChar, 0x266A);  // a carriage return is a note
  EXPECT_EQ(buffer_.Row(2, 80)[0xB0 - 160].Char.UnicodeChar, 0x2591);  // light shade
  EXPECT_EQ(buffer_.Row(2, 80)[0xDB - 160].Char.UnicodeChar, 0x2588);  // full block
  EXPECT_EQ(buffer_.Row(3, 80)[0xF0 - 240].Char.UnicodeChar, 0x2261);  // identical to
  ExpectBufferShowsTheModel();
}

TEST_F(WindowsConsoleDisplayTest, OnlyChangedCellsAreWritten) {
  front::ShowTitle(console_);
  // Cells that the model did not change since: a Show must leave them alone,
  // also on a row where it changes others.
  DWORD done = 0;
  WriteConsoleOutputCharacterW(buffer_.Handle(), L"Y", 1, COORD{9, 11}, &done);
  WriteConsoleOutputCharacterW(buffer_.Handle(), L"Z", 1, COORD{40, 13}, &done);
  // Between two changed cells: the blank between the words stays a blank.
  WriteConsoleOutputCharacterW(buffer_.Handle(), L"Q", 1, COORD{63, 14}, &done);
  console_.Locate(12, 75, CallSite{1});
  console_.PutText("0123456789");  // wraps: one Show for two rows
  console_.Locate(15, 60, CallSite{1});
  console_.Print("also changed");

  EXPECT_EQ(buffer_.Row(11, 80)[9].Char.UnicodeChar, L'Y');
  EXPECT_EQ(buffer_.Row(13, 80)[40].Char.UnicodeChar, L'Z');
  EXPECT_EQ(buffer_.RowText(11), std::wstring(9, L' ') + L"Y" + std::wstring(64, L' ') + L"012345");
  EXPECT_EQ(buffer_.RowText(12), L"6789");
  EXPECT_EQ(buffer_.RowText(14), std::wstring(59, L' ') + L"alsoQchanged");

  console_.Clear();
  EXPECT_EQ(buffer_.Row(11, 80)[9].Char.UnicodeChar, L' ') << "a Clear blanks every cell";
  EXPECT_EQ(buffer_.Row(13, 80)[40].Char.UnicodeChar, L' ');
  EXPECT_EQ(buffer_.Row(14, 80)[63].Char.UnicodeChar, L' ');
  ExpectBufferShowsTheModel();
}

TEST_F(WindowsConsoleDisplayTest, ScrollingShiftsTheRowsAndFillsTheNewOneInTheCurrentColour) {
  const int rows = console_.Cells().Rows();
  console_.Clear();
  for (int line = 1; line <= rows + 2; ++line)
    PrintLine(console_, "line " + std::to_string(line));
  console_.SetColour(14, 4, 0, CallSite{1});
  console_.NewLine();

  // Four scrolls: three for the lines beyond the bottom, one for the last
  // line end.
  EXPECT_EQ(buffer_.RowText(0), L"line 5");
  EXPECT_EQ(buffer_.RowText(rows - 3), L"line " + std::to_wstring(rows + 2));
  EXPECT_EQ(buffer_.RowText(rows - 2), L"");
  EXPECT_EQ(buffer_.Row(rows - 2, 80)[79].Attributes, 0x07);
  EXPECT_EQ(buffer_.Row(rows - 1, 80)[79].Attributes, 0x4E) << "the new row is red";
  ExpectBufferShowsTheModel();
}

TEST_F(WindowsConsoleDisplayTest, FinishShowsTheCursorAtTheModelsCursor) {
  front::ShowTitle(console_);
  console_.Locate(10, 7, CallSite{1});
  PrintLine(console_, "end");
  console_.Finish();

  const CONSOLE_SCREEN_BUFFER_INFO info = buffer_.Info();
  EXPECT_EQ(info.dwCursorPosition.Y, 10);
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_TRUE(buffer_.CursorInfo().bVisible);
  EXPECT_EQ(info.wAttributes, 0x07) << "later output in the buffer's own colours";
}

TEST_F(WindowsConsoleDisplayTest, FinishInsideALineGoesOnAtTheStartOfTheRowBelow) {
  front::ShowTitle(console_);
  console_.Locate(10, 7, CallSite{1});
  console_.Print("Error 75 at pgm-ctr: 302");
  console_.Finish();

  const CONSOLE_SCREEN_BUFFER_INFO info = buffer_.Info();
  EXPECT_EQ(info.dwCursorPosition.Y, 10);
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_EQ(buffer_.RowText(9), std::wstring(6, L' ') + L"Error 75 at pgm-ctr: 302");
  EXPECT_EQ(buffer_.RowText(10), L"");
  EXPECT_TRUE(buffer_.CursorInfo().bVisible);
  ExpectBufferShowsTheModel();
}

TEST_F(WindowsConsoleDisplayTest, FinishWithAPendingWrapGoesOnBelowTheText) {
  const int rows = console_.Cells().Rows();
  console_.Clear();
  console_.Locate(rows, 1, CallSite{1});
  console_.Print(std::string(80, 'w'));
  ASSERT_TRUE(console_.CursorPosition().WrapPending());
  console_.Finish();

  // The line feed moved the cursor below the text, scrolling the buffer if
  // the text stood on its last row.
  const COORD cursor = buffer_.Info().dwCursorPosition;
  EXPECT_EQ(cursor.X, 0);
  ASSERT_GE(cursor.Y, 1);
  EXPECT_EQ(buffer_.RowText(cursor.Y - 1), std::wstring(80, L'w'));
  EXPECT_EQ(buffer_.RowText(cursor.Y), L"");
  EXPECT_TRUE(buffer_.CursorInfo().bVisible);
}

TEST_F(WindowsConsoleDisplayTest, AbandonedRunGivesTheCursorBack) {
  front::ShowTitle(console_);
  ASSERT_FALSE(buffer_.CursorInfo().bVisible);
  display_.Abandon();
  EXPECT_TRUE(buffer_.CursorInfo().bVisible);
}

}  // namespace
}  // namespace tileswap::console
