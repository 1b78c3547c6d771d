// The front end's screens, colours and exit statuses, run in-process against
// the console model and a folder held in memory.
#include "front/program_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/expected_screens.h"
#include "support/model_run.h"

namespace tileswap::front {
namespace {

using testing::ClosingLines;
using testing::IntroductionRows;
using testing::Rows;
using testing::UsageLines;

Rows Join(std::initializer_list<Rows> parts) {
  Rows all;
  for (const Rows& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The fixture's keyboard, console, display, folder, faults and stop come from MemoryFolderRun.
// RunWith collects the standard error line in error_line.
class ProgramFlowTest : public ::testing::Test, public testing::MemoryFolderRun {
 protected:
  std::string error_line;

  ExitStatus RunWith(std::string_view tail) { return Run(tail, error_line); }
  // The rig's run, not GoogleTest's own Run.
  using MemoryFolderRun::Run;
};

TEST_F(ProgramFlowTest, UsageScreenTextColoursAndCursor) {
  // The one typed key answers the closing wait; KeysLeft below confirms it was read.
  keyboard.Type('k');
  EXPECT_EQ(RunWith(""), ExitStatus::Done);
  EXPECT_EQ(Lines(), Join({IntroductionRows(), UsageLines(), ClosingLines()}));

  const auto& cells = console.Cells();
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(cells.At(1, column).attribute, 0x4E) << "title column " << column;
    // On row 2, only columns 69 to 79 carry 0x0A. Every other cell below the title is 0x07.
    const console::Attribute label = column >= 69 && column <= 79 ? 0x0A : 0x07;
    EXPECT_EQ(cells.At(2, column).attribute, label) << "row 2 column " << column;
    for (int row = 3; row <= 25; ++row) {
      ASSERT_EQ(cells.At(row, column).attribute, 0x07) << "row " << row << " column " << column;
    }
  }
  // The usage screen leaves the cursor on row 16. The unknown-command run below adds one line and
  // ends on row 17.
  EXPECT_EQ(display.FinalCursor(), (console::Cursor{16, 1}));
  EXPECT_EQ(keyboard.KeysLeft(), 0u);
  EXPECT_TRUE(display.Finished());
  EXPECT_EQ(error_line, "") << "only a failure leaves a line";
  EXPECT_EQ(display.ClearCount(), 1);
}

TEST_F(ProgramFlowTest, TitleLineKeepsItsFixedPieces) {
  EXPECT_EQ(kTitleLine.substr(0, 9), " TILESWAP");
  // substr(75, 5) takes five characters, so this can pass only if kVersion has exactly three.
  EXPECT_EQ(kTitleLine.substr(75, 5), "V" + std::string(kVersion) + " ");
}

TEST_F(ProgramFlowTest, UnknownCommandStandsRightAboveTheUsage) {
  keyboard.Type('k');
  EXPECT_EQ(RunWith(" x"), ExitStatus::UnknownCommand);
  EXPECT_EQ(Lines(), Join({IntroductionRows(), {"Unknown command"}, UsageLines(), ClosingLines()}));
  EXPECT_EQ(display.FinalCursor(), (console::Cursor{17, 1}));
}

TEST_F(ProgramFlowTest, QuestionMarkShowsTheUsageAsAskedFor) {
  keyboard.Type('k');
  EXPECT_EQ(RunWith(" /?"), ExitStatus::Done);
  EXPECT_EQ(Lines(), Join({IntroductionRows(), UsageLines(), ClosingLines()}));
}

TEST_F(ProgramFlowTest, MissingFileAnswersInTheOperationsWordsWithStatusOne) {
  keyboard.Type('k');
  EXPECT_EQ(RunWith(" r"), ExitStatus::FileMissing);
  EXPECT_EQ(Lines(), Join({IntroductionRows(),
                           {"RESTORING THE DUKE3D-TROOPER", "", "The file TILESWAP.DA2 is missing",
                            "The TROOPER could NOT be restored."},
                           ClosingLines()}));
  // With no backup file present, the restore creates nothing in the folder.
  EXPECT_TRUE(folder.Names().empty()) << "nothing is created";
}

TEST_F(ProgramFlowTest, StopRequestDuringTheTitleEndsTheRunAtTheNextPrint) {
  // Because stop is set before the run, the first Print (the title row) ends it. The screen has
  // still been cleared once, and the display still finishes.
  stop = true;
  EXPECT_EQ(RunWith(""), ExitStatus::Stopped);
  EXPECT_TRUE(display.Finished());
  EXPECT_TRUE(Lines().empty()) << "the title row is the first Print and is not shown";
  EXPECT_EQ(display.ClearCount(), 1);
  EXPECT_EQ(error_line, "") << "a stop request is no failure";
}

TEST_F(ProgramFlowTest, StopRequestDuringTheKeyWaitEndsTheRun) {
  // StopWhenIdle sets stop once the keyboard has no keys left, so the run reaches the closing wait
  // with the whole usage screen shown.
  keyboard.StopWhenIdle(stop);
  EXPECT_EQ(RunWith(""), ExitStatus::Stopped);
  EXPECT_EQ(Lines(), Join({IntroductionRows(), UsageLines(), ClosingLines()}));
  EXPECT_EQ(display.FinalCursor(), (console::Cursor{16, 1}));
}

// A failing request: the screen's report as ever, and the line for standard
// error beside it, with the file and what was being done.
TEST_F(ProgramFlowTest, FailureLeavesTheReportOnTheScreenAndTheLineForStandardError) {
  folder.PutFile("DUKE3D.GRP", testing::PagedBytes(std::vector<std::byte>(100)), 0);
  folder.PutFile("TILESWAP.DA1", testing::PagedBytes(std::vector<std::byte>(100)), 0);
  // Both files hold 100 zero bytes. FailAt makes a Write fail with 70, and the expected lines show
  // that it is the write to TILESWAP.DA2.
  faults.FailAt(files::SystemCall::Write, 1, {70});
  EXPECT_EQ(RunWith(" a"), ExitStatus::Fatal);
  const Rows screen = Lines();
  ASSERT_FALSE(screen.empty());
  // The screen names only the number and site 203, while standard error names the action and the
  // file instead of the site.
  EXPECT_EQ(screen.back(), "Error 70 at pgm-ctr: 203");
  EXPECT_EQ(error_line, "tileswap: error 70 (write-protected or locked) writing TILESWAP.DA2");
}

}  // namespace
}  // namespace tileswap::front
