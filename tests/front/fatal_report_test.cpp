// The fatal report: its line, its colours and its place below the cursor.
#include "front/fatal_report.h"

#include <gtest/gtest.h>

#include "support/model_run.h"

namespace tileswap::front {
namespace {

class FatalReportTest : public ::testing::Test, public testing::ModelConsole {
 protected:
  // Each test starts from a cleared screen, so the report's row and cursor positions are the same
  // in every test.
  void SetUp() override { console.Clear(); }
  std::string RowText(int row) const { return console.Cells().RowText(row); }
};

TEST_F(FatalReportTest, StartsOnTheRowBelowAndKeepsThatRowsText) {
  console.Print("[.....");
  WriteFatalReport(console, ServiceFailure{61, CallSite{203}});
  EXPECT_EQ(RowText(1), "[.....");
  EXPECT_EQ(RowText(2), "Error 61 at pgm-ctr: 203");
  // "Error 61 at pgm-ctr: 203" is 24 characters long, so the cursor ends right after it, at column
  // 25 of row 2.
  EXPECT_EQ(console.CursorPosition(), (console::Cursor{2, 25}));
}

TEST_F(FatalReportTest, StartsBelowEvenAtColumnOne) {
  // The cursor already stands at column 1 of row 5, yet the report still goes one row lower.
  console.Locate(5, 1, CallSite{1});
  WriteFatalReport(console, ServiceFailure{75, CallSite{315}});
  EXPECT_EQ(RowText(5), "");
  EXPECT_EQ(RowText(6), "Error 75 at pgm-ctr: 315");
}

TEST_F(FatalReportTest, IsLightGreyOnBlackWhateverColourWasSet) {
  console.SetColour(14, 4, 0, CallSite{1});
  WriteFatalReport(console, ServiceFailure{5, CallSite{101}});
  // Columns 1 to 22 lie within the 23 characters of "Error 5 at pgm-ctr: 101".
  for (int column = 1; column <= 22; ++column) {
    EXPECT_EQ(console.Cells().At(2, column).attribute, 0x07) << "column " << column;
  }
  EXPECT_EQ(console.CurrentAttribute(), 0x07);
}

TEST_F(FatalReportTest, OnTheBottomRowScrollsInLightGreyFirst) {
  console.SetColour(14, 4, 0, CallSite{1});
  console.Locate(25, 1, CallSite{1});
  console.Print("bar");
  WriteFatalReport(console, ServiceFailure{72, CallSite{202}});
  EXPECT_EQ(RowText(24), "bar");
  EXPECT_EQ(RowText(25), "Error 72 at pgm-ctr: 202");
  // Column 80 lies beyond the report's text. Its 0x07 therefore shows the scroll filled the new
  // row in light grey rather than in the colour set earlier.
  EXPECT_EQ(console.Cells().At(25, 80).attribute, 0x07) << "the new row is light grey on black";
}

TEST_F(FatalReportTest, APendingStopDoesNotCutItShort) {
  stop = true;
  WriteFatalReport(console, ServiceFailure{61, CallSite{203}});
  EXPECT_EQ(RowText(2), "Error 61 at pgm-ctr: 203");
}

TEST_F(FatalReportTest, LocationZeroLeavesOutTheLocation) {
  WriteFatalReport(console, ServiceFailure{7, CallSite{0}});
  // Site 0 drops both "at pgm-ctr:" and the number.
  EXPECT_EQ(RowText(2), "Error 7");
}

}  // namespace
}  // namespace tileswap::front
