#include "services/console/plain_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "front/program_flow.h"
#include "services/console/text_console.h"
#include "string_sink.h"
#include "support/scripted_keyboard.h"

namespace tileswap::console {
namespace {

constexpr CallSite kSite{1};

struct PlainRig {
  PlainRig() { keyboard.Type('k'); }

  StringSink sink;
  PlainDisplay display{sink};
  tileswap::testing::ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  TextConsole console{80, 25, display, keyboard, stop};
};

TEST(PlainDisplay, WritesTheTrimmedRowsOnceWhenTheKeyWaitStarts) {
  PlainRig rig;
  rig.console.Clear();
  rig.console.SetColour(14, 4, 0, kSite);
  rig.console.Print(" title   ");  // trailing blanks, even coloured ones, are dropped
  rig.console.NewLine();
  rig.console.SetColour(7, 0, 0, kSite);
  rig.console.NewLine();  // a blank row in between stays an empty line
  rig.console.Locate(3, 5, kSite);
  PrintLine(rig.console, "indented");
  EXPECT_EQ(rig.sink.All(), "") << "nothing before the key wait";
  rig.console.WaitKey();
  EXPECT_EQ(rig.sink.All(), " title\n\n    indented\n");
  rig.console.Finish();
  EXPECT_EQ(rig.sink.Writes(), 1);
}

TEST(PlainDisplay, WritesTheRowsThatScrolledOffFirst) {
  PlainRig rig;
  rig.console.Clear();
  std::string expected;
  for (int number = 1; number <= 30; ++number) {
    PrintLine(rig.console, "line " + std::to_string(number));
    expected += "line " + std::to_string(number) + "\n";
  }
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), expected);
}

TEST(PlainDisplay, ClearForgetsTheRowsThatScrolledOff) {
  PlainRig rig;
  rig.console.Clear();
  for (int number = 1; number <= 30; ++number)
    PrintLine(rig.console, "old");
  rig.console.Clear();
  PrintLine(rig.console, "new");
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), "new\n");
}

TEST(PlainDisplay, AStoppedRunWritesItsScreenAtTheEnd) {
  PlainRig rig;
  rig.console.Clear();
  PrintLine(rig.console, "before the stop");
  rig.stop.store(true);
  EXPECT_THROW(rig.console.Print("never shown"), StopRequested);
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), "before the stop\n");
}

TEST(PlainDisplay, ShowsTheProgramsUsageScreenAsLines) {
  PlainRig rig;
  front::ShowTitle(rig.console);
  front::ShowUsage(rig.console);
  front::ShowClosing(rig.console);
  rig.console.Finish();
  const std::string title(front::kTitleLine.substr(0, front::kTitleLine.find_last_not_of(' ') + 1));
  EXPECT_EQ(rig.sink.All(), title + "\n" + std::string(68, ' ') + "WEB EDITION\n\n" +
                                "This Utility will replace (and restore) the TROOPERS\n"
                                "of DUKE NUKEM 3D V1.3d (Full Version) with IMPS from good old "
                                "DOOM.\n"
                                "It will NOT work with the shareware version!\n\n"
                                "Type:\n"
                                "       \"TILESWAP A\"   to add the IMPS to DUKE3D\n"
                                "       \"TILESWAP R\"   to restore the TROOPERS of DUKE3D\n\n\n"
                                "Please read TILESWAP.TXT (if you haven't yet)\n\n"
                                "Press a key...\n");
}

TEST(PlainDisplay, NeverWritesAControlByte) {
  PlainRig rig;
  rig.console.Clear();
  rig.console.PutText("\x1b[31mred\a\x7f\xb0");
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), "\xe2\x86\x90[31mred\xe2\x80\xa2\xe2\x8c\x82\xe2\x96\x91\n");
}

TEST(PlainDisplay, AbandonWritesTheLastScreenUnlessWrittenAlready) {
  PlainRig cut_short;
  cut_short.console.Clear();
  PrintLine(cut_short.console, "cut short");
  cut_short.display.Abandon();
  EXPECT_EQ(cut_short.sink.All(), "cut short\n");

  PlainRig finished;
  finished.console.Clear();
  PrintLine(finished.console, "finished");
  finished.console.Finish();
  finished.display.Abandon();
  EXPECT_EQ(finished.sink.All(), "finished\n");
}

}  // namespace
}  // namespace tileswap::console
