// The console model: where characters land, when it wraps and scrolls, which
// colours cells get, and when the run is stopped.
#include "services/console/text_console.h"

#include <gtest/gtest.h>

#include <string>

#include "support/recording_display.h"
#include "support/scripted_keyboard.h"

namespace tileswap::console {
namespace {

using testing::RecordingDisplay;
using testing::ScriptedKeyboard;

// Passed to the calls that can fail, so the failure tests can check that the error carries this
// location.
constexpr CallSite kSomewhere{42};

// Members are built in declaration order, so display, keyboard and stop already exist when console
// takes them.
class TextConsoleTest : public ::testing::Test {
 protected:
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  TextConsole console{80, 25, display, keyboard, stop};

  // As the tests use it, blanks at the end of a row are dropped, so a cleared row reads as an
  // empty string.
  std::string RowText(int row) const { return console.Cells().RowText(row); }
  Attribute AttributeAt(int row, int column) const {
    return console.Cells().At(row, column).attribute;
  }
  // Fills every row with its own letter so that moves and scrolls show.
  void FillRowsWithLetters() {
    for (int row = 1; row <= 25; ++row) {
      console.Locate(row, 1, kSomewhere);
      // Row 1 gets 'a' and row 25 gets 'y', so a row's letter shows where that row has moved to.
      console.PutText(std::string(10, static_cast<char>('a' + row - 1)));
    }
  }
};

TEST_F(TextConsoleTest, TitleLineFillsRowOneAndMovesToRowTwo) {
  console.Clear();
  // Exactly 80 characters fill row 1; off the bottom row the wrap happens at once, so the cursor
  // is at row 2 with nothing pending.
  console.Print(std::string(80, 'T'));
  EXPECT_EQ(console.Row(), 2);
  EXPECT_EQ(console.Column(), 1);
  EXPECT_FALSE(console.CursorPosition().WrapPending());
  EXPECT_EQ(RowText(1), std::string(80, 'T'));
  EXPECT_EQ(RowText(2), "");
}

TEST_F(TextConsoleTest, FullLineThenNewLineSkipsTheNextRowUntouched) {
  FillRowsWithLetters();
  console.Locate(5, 1, kSomewhere);
  console.Print(std::string(80, 'x'));
  // Printing already moved the cursor to row 6, and NewLine moves it again to row 7, so row 6
  // keeps its letters.
  console.NewLine();
  EXPECT_EQ(console.CursorPosition(), (Cursor{7, 1}));
  EXPECT_EQ(RowText(6), std::string(10, 'f'));
  EXPECT_TRUE(display.ScrolledOff().empty());
}

TEST_F(TextConsoleTest, FullLineOnBottomRowWaitsToScrollUntilNewLine) {
  FillRowsWithLetters();
  console.Locate(25, 1, kSomewhere);
  // On the bottom row the wrap is held back instead of scrolling, so nothing has scrolled off yet.
  console.Print(std::string(80, 'x'));
  EXPECT_TRUE(console.CursorPosition().WrapPending());
  EXPECT_EQ(console.Row(), 25);
  EXPECT_EQ(console.Column(), 1);
  EXPECT_TRUE(display.ScrolledOff().empty());

  // NewLine carries out the pending wrap and then its own line break: two scrolls, so rows 'a' and
  // 'b' leave and the x line ends up on row 23.
  console.NewLine();
  EXPECT_EQ(RowText(23), std::string(80, 'x'));
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(25), "");
  EXPECT_EQ(console.CursorPosition(), (Cursor{25, 1}));
  EXPECT_EQ(display.ScrolledOff(), (std::vector<std::string>{"aaaaaaaaaa", "bbbbbbbbbb"}));
}

TEST_F(TextConsoleTest, PendingWrapScrollsBeforeTheNextCharacter) {
  console.Clear();
  console.Locate(25, 80, kSomewhere);
  console.PutText("A");
  ASSERT_TRUE(console.CursorPosition().WrapPending());
  // Writing B first carries out the wrap held back by A, which scrolls A's row up to 24 and puts B
  // at row 25, column 1.
  console.PutText("B");
  EXPECT_EQ(RowText(24), std::string(79, ' ') + "A");
  EXPECT_EQ(RowText(25), "B");
  EXPECT_EQ(console.CursorPosition(), (Cursor{25, 2}));
}

TEST_F(TextConsoleTest, LongTextOnBottomRowScrollsInTheMiddleOfTheText) {
  console.Clear();
  console.Locate(25, 1, kSomewhere);
  // The 81st character finds the wrap pending and scrolls, so 'y' and 'z' land at the start of the
  // new bottom row.
  console.Print(std::string(80, 'x') + "yz");
  EXPECT_EQ(RowText(24), std::string(80, 'x'));
  EXPECT_EQ(RowText(25), "yz");
  EXPECT_EQ(console.CursorPosition(), (Cursor{25, 3}));
}

struct LineFitCase {
  const char* name;
  int start_column;
  int length;
  // The test marks this cell by making the text's first character 'S'.
  Cursor first_character;  // where the text's first character lands
  Cursor after;
};

class LineFitTest : public TextConsoleTest, public ::testing::WithParamInterface<LineFitCase> {};

TEST_P(LineFitTest, TextStartsWhereTheRuleSays) {
  const LineFitCase& c = GetParam();
  console.Clear();
  console.Locate(10, c.start_column, kSomewhere);
  std::string text(static_cast<std::size_t>(c.length), 'x');
  text.front() = 'S';
  console.Print(text);
  EXPECT_EQ(console.Cells().At(c.first_character.row, c.first_character.column).character, 'S');
  EXPECT_EQ(console.CursorPosition(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineFitTest,
    ::testing::Values(LineFitCase{"ThirtyFromColumnSixtyMovesDown", 60, 30, {11, 1}, {11, 31}},
                      LineFitCase{"NinetyFromColumnSixtyWraps", 60, 90, {10, 60}, {11, 70}},
                      LineFitCase{"EndingInLastColumnFits", 60, 21, {10, 60}, {11, 1}},
                      LineFitCase{"OneTooLongMovesDown", 60, 22, {11, 1}, {11, 23}},
                      LineFitCase{"WholeLineFromColumnTwoMovesDown", 2, 80, {11, 1}, {12, 1}},
                      LineFitCase{"WebEditionAtColumnSixtyNineStays", 69, 11, {10, 69}, {10, 80}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextConsoleTest, PendingWrapNeverAddsALineFitNewLine) {
  console.Clear();
  console.Locate(25, 80, kSomewhere);
  console.PutText("A");
  // The pending wrap already puts the text at column 1 of a new bottom row, so the thirty
  // characters stay there and only one row scrolls off.
  console.Print(std::string(30, 'x'));
  EXPECT_EQ(RowText(24), std::string(79, ' ') + "A");
  EXPECT_EQ(RowText(25), std::string(30, 'x'));
  EXPECT_EQ(display.ScrolledOff().size(), 1u);
}

TEST_F(TextConsoleTest, EmptyTextChangesNothingNotEvenAPendingWrap) {
  console.Clear();
  console.Locate(25, 80, kSomewhere);
  console.PutText("A");
  // Empty text must not refresh the display either, so the count of shows must stay the same.
  const int shows = display.ShowCount();
  console.Print("");
  console.PutText("");
  EXPECT_TRUE(console.CursorPosition().WrapPending());
  EXPECT_TRUE(display.ScrolledOff().empty());
  EXPECT_EQ(display.ShowCount(), shows);
}

TEST_F(TextConsoleTest, ScrollFillsTheNewRowInTheCurrentAttribute) {
  console.Clear();
  // Foreground 14 on background 4 makes the attribute 0x4E; the row that scrolling brings in must
  // take it in every column.
  console.SetColour(14, 4, 0, kSomewhere);
  console.Locate(25, 1, kSomewhere);
  console.NewLine();
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(AttributeAt(25, column), 0x4E) << "column " << column;
  }
  console.SetColour(7, 0, 0, kSomewhere);
  // The row scrolled in before moves up to row 24 and keeps 0x4E, while the new bottom row takes
  // the new 0x07.
  console.NewLine();
  EXPECT_EQ(AttributeAt(25, 1), 0x07);
  EXPECT_EQ(AttributeAt(24, 1), 0x4E);
}

TEST_F(TextConsoleTest, ControlCodesAreStoredAsCharacters) {
  console.Clear();
  console.Locate(3, 5, kSomewhere);
  // The length is given so that the embedded '\0' stays in the string; each of the five bytes
  // takes one cell, from column 5 to column 9.
  console.PutText(std::string("\r\n\a\0\x1b", 5));
  EXPECT_EQ(console.Cells().At(3, 5).character, '\r');
  EXPECT_EQ(console.Cells().At(3, 8).character, '\0');
  EXPECT_EQ(console.Cells().At(3, 9).character, 0x1b);
  EXPECT_EQ(console.CursorPosition(), (Cursor{3, 10}));
}

TEST_F(TextConsoleTest, ClearBlanksInTheCurrentAttributeAndEndsAPendingWrap) {
  FillRowsWithLetters();
  // Row 25 column 80 holds no text, so its attribute after Clear shows that blanking uses the
  // current attribute and not the old one.
  console.SetAttribute(0x1F);
  console.Locate(25, 80, kSomewhere);
  console.PutText("A");
  console.Clear();
  EXPECT_EQ(console.CursorPosition(), (Cursor{1, 1}));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(row), "");
    EXPECT_EQ(AttributeAt(row, 80), 0x1F);
  }
  EXPECT_TRUE(display.ScrolledOff().empty());
}

TEST_F(TextConsoleTest, PrintWritesInTheCurrentAttribute) {
  console.Clear();
  console.SetColour(10, 0, 0, kSomewhere);
  console.Print("ok");
  console.SetAttribute(0x07);
  console.Print("!");
  EXPECT_EQ(AttributeAt(1, 1), 0x0A);
  EXPECT_EQ(AttributeAt(1, 2), 0x0A);
  EXPECT_EQ(AttributeAt(1, 3), 0x07);
}

struct ColourCase {
  const char* name;
  int foreground, background, border;
  bool fails;
  // The fixture's console starts at 0x07, so a failing case shows which values were applied before
  // the bad one.
  Attribute attribute_after;  // starting from 0x07
};

class SetColourTest : public TextConsoleTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(SetColourTest, AppliesValuesOneByOneUntilTheFirstBadOne) {
  const ColourCase& c = GetParam();
  if (c.fails) {
    try {
      console.SetColour(c.foreground, c.background, c.border, kSomewhere);
      FAIL() << "expected error 5";
    } catch (const ServiceFailure& failure) {
      EXPECT_EQ(failure.error_number, 5);
      EXPECT_EQ(failure.location, kSomewhere);
    }
  } else {
    console.SetColour(c.foreground, c.background, c.border, kSomewhere);
  }
  EXPECT_EQ(console.CurrentAttribute(), c.attribute_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetColourTest,
    ::testing::Values(ColourCase{"YellowOnRed", 14, 4, 0, false, 0x4E},
                      ColourCase{"LightGreen", 10, 0, 0, false, 0x0A},
                      ColourCase{"BlinkingRedOnRedFromHighValues", 20, 12, 3, false, 0xC4},
                      ColourCase{"WhiteOnGreyBackground", 15, 7, 15, false, 0x7F},
                      ColourCase{"ForegroundTooLarge", 32, 0, 0, true, 0x07},
                      ColourCase{"ForegroundNegative", -1, 0, 0, true, 0x07},
                      ColourCase{"BackgroundTooLargeAfterForeground", 7, 16, 0, true, 0x07},
                      ColourCase{"BackgroundBadAfterBlinkingForeground", 17, -1, 0, true, 0x81},
                      ColourCase{"BorderNegativeAfterBoth", 7, 2, -1, true, 0x27},
                      ColourCase{"BorderTooLarge", 1, 1, 16, true, 0x11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextConsoleTest, NewForegroundClearsBlink) {
  // A foreground of 30 gives 0x9E, which is 14 on background 1 plus the blink bit; a foreground of
  // 14 then leaves the blink bit off.
  console.SetColour(30, 1, 0, kSomewhere);
  EXPECT_EQ(console.CurrentAttribute(), 0x9E);
  console.SetColour(14, 1, 0, kSomewhere);
  EXPECT_EQ(console.CurrentAttribute(), 0x1E);
}

struct LocateCase {
  int row, column;
  bool fails;
};

class LocateTest : public TextConsoleTest, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(LocateTest, AcceptsOnlyCellsOfTheScreen) {
  const LocateCase& c = GetParam();
  // The known starting cell shows that a refused Locate leaves the cursor where it was.
  console.Locate(7, 7, kSomewhere);
  if (c.fails) {
    try {
      console.Locate(c.row, c.column, kSomewhere);
      FAIL() << "expected error 5";
    } catch (const ServiceFailure& failure) {
      EXPECT_EQ(failure.error_number, 5);
    }
    EXPECT_EQ(console.CursorPosition(), (Cursor{7, 7}));
  } else {
    console.Locate(c.row, c.column, kSomewhere);
    EXPECT_EQ(console.CursorPosition(), (Cursor{c.row, c.column}));
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, LocateTest,
                         ::testing::Values(LocateCase{1, 1, false}, LocateCase{25, 80, false},
                                           LocateCase{2, 69, false}, LocateCase{0, 1, true},
                                           LocateCase{26, 1, true}, LocateCase{1, 0, true},
                                           LocateCase{1, 81, true}, LocateCase{-1, 5, true},
                                           LocateCase{5, -80, true}));

TEST_F(TextConsoleTest, LocateEndsAPendingWrapWithoutScrolling) {
  console.Clear();
  console.Locate(25, 80, kSomewhere);
  console.PutText("A");
  // Moving the cursor drops the wrap held back by A, so B lands at 3,3 and the bottom row never
  // scrolls.
  console.Locate(3, 3, kSomewhere);
  console.PutText("B");
  EXPECT_TRUE(display.ScrolledOff().empty());
  EXPECT_EQ(RowText(25), std::string(79, ' ') + "A");
  EXPECT_EQ(console.CursorPosition(), (Cursor{3, 4}));
}

TEST_F(TextConsoleTest, StopRequestEndsThePrintBeforeAnythingIsWritten) {
  console.Clear();
  keyboard.Type('k');
  // The stop request is already set before Print, so Print must throw before writing, clear the
  // flag and throw away the keys waiting.
  stop = true;
  EXPECT_THROW(console.Print("never shown"), StopRequested);
  EXPECT_EQ(RowText(1), "");
  EXPECT_FALSE(stop.load());
  EXPECT_EQ(keyboard.KeysLeft(), 0u) << "keys waiting are thrown away";
}

TEST_F(TextConsoleTest, OnlyPrintAndWaitKeyLookAtTheStopRequest) {
  console.Clear();
  stop = true;
  // Set as well, the stop request is ignored by these calls and stays set.
  console.PutText("report");
  console.NewLine();
  console.SetColour(7, 0, 0, kSomewhere);
  console.Locate(5, 5, kSomewhere);
  EXPECT_EQ(RowText(1), "report");
  EXPECT_TRUE(stop.load());
}

TEST_F(TextConsoleTest, WaitKeyTakesAKeyTypedAheadAndTellsTheDisplayFirst) {
  // The key 0 is typed first; WaitKey must return it as a real key and leave the 'x' waiting.
  keyboard.Type(0);
  keyboard.Type('x');
  EXPECT_EQ(console.WaitKey(), 0);
  EXPECT_TRUE(display.KeyWaitStarted());
  EXPECT_EQ(keyboard.KeysLeft(), 1u);
}

TEST_F(TextConsoleTest, StopDuringTheKeyWaitEndsTheRunWithoutTakingAKey) {
  // The keyboard sets the stop flag once it has no key to give, so the wait ends by the stop
  // request alone.
  keyboard.StopWhenIdle(stop);
  EXPECT_THROW(console.WaitKey(), StopRequested);
  EXPECT_FALSE(stop.load());
}

TEST_F(TextConsoleTest, AWaitWokenWithoutAKeyLetsTheDisplayCatchUpAndWaitsOn) {
  // The first two wakes bring no key, and each is passed on to the display before the wait
  // resumes.
  keyboard.WakeWithoutAKey(2);
  keyboard.Type('k');
  EXPECT_EQ(console.WaitKey(), 'k');
  EXPECT_EQ(display.KeyWaitWakes(), 2);
}

TEST_F(TextConsoleTest, AWaitEndedByAStopRequestIsNoWake) {
  keyboard.StopWhenIdle(stop);
  EXPECT_THROW(console.WaitKey(), StopRequested);
  EXPECT_EQ(display.KeyWaitWakes(), 0);
}

TEST_F(TextConsoleTest, StopPendingBeforeTheWaitDiscardsTypedKeys) {
  // The stop request is set before the wait starts, so the keyboard's wait count must stay at
  // zero.
  keyboard.Type('a');
  stop = true;
  EXPECT_THROW(console.WaitKey(), StopRequested);
  EXPECT_EQ(keyboard.KeysLeft(), 0u);
  EXPECT_EQ(keyboard.WaitCount(), 0);
}

TEST_F(TextConsoleTest, FinishHandsTheCursorToTheDisplay) {
  console.Clear();
  console.Locate(16, 1, kSomewhere);
  console.Finish();
  EXPECT_TRUE(display.Finished());
  EXPECT_EQ(display.FinalCursor(), (Cursor{16, 1}));
}

TEST(TextConsoleSizeTest, OtherRowCountsScrollAtTheirOwnBottom) {
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  // Three rows: the third and fourth NewLine each scroll, pushing "one" and then "two" off the
  // top.
  TextConsole console(80, 3, display, keyboard, stop);
  console.Clear();
  for (const char* line : {"one", "two", "three", "four"}) {
    console.Print(line);
    console.NewLine();
  }
  EXPECT_EQ(display.ScrolledOff(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(console.Cells().RowText(1), "three");
  EXPECT_EQ(console.Cells().RowText(2), "four");
  EXPECT_EQ(console.CursorPosition(), (Cursor{3, 1}));
}

}  // namespace
}  // namespace tileswap::console
