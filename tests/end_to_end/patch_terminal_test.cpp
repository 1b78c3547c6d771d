// An add and a restore in an 80x25 pseudo-terminal, as the user sees them:
// the bars' dots, and the longest screen, which scrolls the title away.
#include <gtest/gtest.h>

#include "end_to_end/game_folder.h"
#include "end_to_end/terminal_checks.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

using testing::PtyTerminal;
using testing::TerminalPosition;

TEST(PatchTerminal, FirstAddFillsAllRowsAndScrollsTheTitleAway) {
  GameFolder folder;
  const Bytes archive = PatternBytes(kArchiveSize, 1);
  folder.Write("DUKE3D.GRP", archive);
  folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
  PtyTerminal terminal(kProgram, {"A"}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key...")) << terminal.Screen().ScreenText();
  // The line end after "Press a key..." is a write of its own, and the key
  // changes no cell: the screen is read once everything has arrived.
  terminal.Send(" ");
  EXPECT_EQ(terminal.WaitForExit(), 0);

  // 26 rows of text on a 25-row screen: that line end scrolled the title row
  // off the top.
  const std::vector<std::string> rows =
      testing::ScreenWith(OperationRows(testing::AddLinesWithBackupStage()));
  ASSERT_EQ(rows.size(), 25u);
  ExpectProgramScreen(terminal.Screen(), rows, /*scrolled_off=*/1);
  EXPECT_EQ(terminal.Screen().RowText(1), std::string(68, ' ') + "WEB EDITION");
  for (int bar_row : {12, 15}) {
    EXPECT_EQ(terminal.Screen().RowText(bar_row), "[" + std::string(23, '.') + "]");
  }
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{25, 1}));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
}

TEST(PatchTerminal, RestoreShowsItsBarBelowTheTitle) {
  GameFolder folder;
  const Bytes archive = PatternBytes(kArchiveSize, 1);
  const Bytes saved = PatternBytes(kRegionLength, 3);
  folder.Write("DUKE3D.GRP", archive);
  folder.Write("TILESWAP.DA2", saved);
  PtyTerminal terminal(kProgram, {"R"}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key...")) << terminal.Screen().ScreenText();
  terminal.Send(" ");
  EXPECT_EQ(terminal.WaitForExit(), 0);

  const std::vector<std::string> rows = testing::ScreenWith(OperationRows(testing::RestoreLines()));
  ExpectProgramScreen(terminal.Screen(), rows);
  EXPECT_EQ(terminal.Screen().RowText(11), "[" + std::string(23, '.') + "]");
  EXPECT_EQ(terminal.Screen().Cursor(), (TerminalPosition{static_cast<int>(rows.size()) + 1, 1}));
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, saved));
}

}  // namespace
}  // namespace tileswap::end_to_end
