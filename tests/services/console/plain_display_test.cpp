// The plain display for pipes and files: which bytes go out at each console
// operation, so that a reader has every line as soon as it is settled.
#include "services/console/plain_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "front/program_flow.h"
#include "services/console/text_console.h"
#include "string_sink.h"
#include "support/scripted_keyboard.h"

namespace tileswap::console {
namespace {

// Locate needs a call site; every step uses this same one.
constexpr CallSite kSite{1};

// An 80-by-25 console writing through the plain display into a string sink. The members are
// declared in the order they are built, so the sink, display, keyboard and stop flag all exist
// before the console that takes them. One 'k' is typed at the start, so a key is waiting for any
// step that asks for one.
struct PlainRig {
  PlainRig() { keyboard.Type('k'); }

  StringSink sink;
  PlainDisplay display{sink};
  tileswap::testing::ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  TextConsole console{80, 25, display, keyboard, stop};
};

// One console operation and the bytes that go out during it.
struct Step {
  // out is exactly what the sink gains while act runs.
  std::function<void(TextConsole&)> act;
  std::string out;
};

Step Print(std::string text, std::string out) {
  return {[text](TextConsole& console) { console.Print(text); }, std::move(out)};
}
Step PutText(std::string text, std::string out) {
  return {[text](TextConsole& console) { console.PutText(text); }, std::move(out)};
}
Step NewLine(std::string out) {
  return {[](TextConsole& console) { console.NewLine(); }, std::move(out)};
}
// Moving the cursor writes nothing by itself, so a Locate step expects no output.
Step Locate(int row, int column) {
  return {[row, column](TextConsole& console) { console.Locate(row, column, kSite); }, ""};
}
Step Clear(std::string out) {
  return {[](TextConsole& console) { console.Clear(); }, std::move(out)};
}
Step Finish(std::string out) {
  return {[](TextConsole& console) { console.Finish(); }, std::move(out)};
}

struct StreamCase {
  const char* name;
  std::vector<Step> steps;
};

void PrintTo(const StreamCase& test, std::ostream* out) {
  *out << test.name;
}

class PlainStream : public ::testing::TestWithParam<StreamCase> {};

// The opening Clear must write nothing, so each case starts from a blank screen and an empty sink.
TEST_P(PlainStream, WritesEachPieceAsSoonAsItIsSettled) {
  PlainRig rig;
  rig.console.Clear();
  ASSERT_EQ(rig.sink.Take(), "");
  int number = 0;
  for (const Step& step : GetParam().steps) {
    ++number;
    step.act(rig.console);
    // The sink's output since the previous step must match; the step number marks which step
    // failed.
    EXPECT_EQ(rig.sink.Take(), step.out) << "step " << number;
  }
}

// Text that exactly fills one row of the 80-column console.
const std::string k80(80, 'x');
// The blank rows above the bottom one, written before its text.
const std::string k24Rows(24, '\n');

// In "Please read it", "Please" goes out at once and " read it" waits for the line end. A full
// 80-character row goes out with its "\n" once the cursor moves on. On the bottom row the pending
// wrap keeps the row open, so a following "z" gives "\nz" and Finish closes the row with "\n". A
// Clear ends the line already begun before the new text starts.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PlainStream,
    ::testing::Values(
        StreamCase{"AWordGoesOutAtOnceItsLineEndWithTheNewLine",
                   {Print("Type:", "Type:"), NewLine("\n"), Finish("")}},
        StreamCase{"TheWordsAfterABlankWaitForTheLineEnd",
                   {Print("Please read it", "Please"), NewLine(" read it\n")}},
        StreamCase{"TheDotsOfABarOneByOneItsEndWithTheLine",
                   {Print("[    ]", "["), Locate(1, 2), Print(".", "."), Print(".", "."),
                    NewLine("  ]\n")}},
        StreamCase{"BlankRowsGoOutOnlyBeforeText",
                   {NewLine(""), NewLine(""), Print("x", "\n\nx"), NewLine("\n"), NewLine(""),
                    Finish("")}},
        StreamCase{"LeadingBlanksWaitForTheLineEnd",
                   {Locate(1, 69), Print("LABEL", ""), NewLine(std::string(68, ' ') + "LABEL\n")}},
        StreamCase{"TrailingBlanksNeverGoOut",
                   {Print("ab  ", "ab"), NewLine("\n"), Print("  ", ""), NewLine(""), Finish("")}},
        StreamCase{"AFullRowGoesOutWhenTheCursorMovesOn",
                   {Print(k80, k80 + "\n"), NewLine(""), Print("y", "\ny")}},
        StreamCase{"ATextLongerThanARowWrapsIntoTheNext",
                   {Print(k80 + "abc", k80 + "\nabc"), NewLine("\n")}},
        StreamCase{"TheBottomRowsPendingWrapKeepsItOpen",
                   {Locate(25, 1), Print(k80, k24Rows + k80), Print("z", "\nz"), Finish("\n")}},
        StreamCase{"TheCursorsRowIsEndedByFinish",
                   {NewLine(""), PutText("Error", "\nError"), PutText(" 75", ""), Finish(" 75\n")}},
        StreamCase{"RowsThatScrollOffHaveGoneOutAlready",
                   {Locate(25, 1), Print("bottom", k24Rows + "bottom"), NewLine("\n"),
                    Print("below", "below"), Finish("\n")}},
        StreamCase{"AClearEndsTheLineBegunAndStartsAfresh",
                   {Print("old words", "old"), Clear("\n"), Print("new", "new"), Finish("\n")}},
        StreamCase{"ControlBytesGoOutAsTheirGlyphs",
                   {Print("\x1b[1\a", "\xe2\x86\x90[1\xe2\x80\xa2"), NewLine("\n")}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Thirty lines on a 25-row screen: each line is in the sink as soon as PrintLine ends it, and rows
// that scroll off are not written again, so Finish adds nothing.
TEST(PlainDisplay, WritesTheRowsThatScrollOffAsTheyGoAndEachOnce) {
  PlainRig rig;
  rig.console.Clear();
  std::string expected;
  for (int number = 1; number <= 30; ++number) {
    PrintLine(rig.console, "line " + std::to_string(number));
    expected += "line " + std::to_string(number) + "\n";
    EXPECT_EQ(rig.sink.All(), expected) << "after line " << number;
  }
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), expected);
}

// Once stop is set, Print throws StopRequested and its text never reaches the sink; Finish still
// writes only the line printed before the stop.
TEST(PlainDisplay, AStoppedRunWritesItsScreenAtTheEnd) {
  PlainRig rig;
  rig.console.Clear();
  PrintLine(rig.console, "before the stop");
  rig.stop.store(true);
  EXPECT_THROW(rig.console.Print("never shown"), StopRequested);
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), "before the stop\n");
}

// Runs the real title, usage and closing screens and expects their lines in order, with blank rows
// as bare "\n" and the second line indented by 68 blanks.
TEST(PlainDisplay, ShowsTheProgramsUsageScreenAsLines) {
  PlainRig rig;
  front::ShowTitle(rig.console);
  front::ShowUsage(rig.console);
  front::ShowClosing(rig.console);
  rig.console.Finish();
  // The title is compared with its trailing blanks cut off, since trailing blanks never go out.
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

// ESC, BEL, DEL and 0xB0 go out as their code page 437 glyphs in UTF-8, so even "\x1b[31m" reaches
// the stream as text rather than as a colour change.
TEST(PlainDisplay, NeverWritesAControlByte) {
  PlainRig rig;
  rig.console.Clear();
  rig.console.PutText("\x1b[31mred\a\x7f\xb0");
  rig.console.Finish();
  EXPECT_EQ(rig.sink.All(), "\xe2\x86\x90[31mred\xe2\x80\xa2\xe2\x8c\x82\xe2\x96\x91\n");
}

// Abandon writes the screen if Finish has not already done so; after Finish it adds nothing, so
// the line appears exactly once in either run.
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
