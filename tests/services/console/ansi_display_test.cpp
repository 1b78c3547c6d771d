// The colour terminal's display, read back through a real terminal emulator:
// what the program's screens look like cell by cell and colour by colour,
// that only changed cells are sent, and how the display catches up after a
// stop, a continue or a resize.
#include "services/console/ansi_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front/program_flow.h"
#include "services/console/cp437.h"
#include "services/console/text_console.h"
#include "services/files/file_channels.h"
#include "string_sink.h"
#include "support/memory_folder.h"
#include "support/pty_terminal.h"
#include "support/scripted_keyboard.h"
#include "support/test_bytes.h"

namespace tileswap::console {
namespace {

using tileswap::testing::TerminalEmulator;
using tileswap::testing::TerminalPosition;

constexpr CallSite kSite{1};
constexpr int kRows = 25;
constexpr int kColumns = 80;

// The emulator's palette index of each console colour: the console counts
// blue, green, red from bit 0, the terminal red, green, blue; 8-15 are the
// bright half of the palette.
constexpr std::array<int, 16> kPaletteIndex = {0, 4,  2,  6,  1, 5,  3,  7,
                                               8, 12, 10, 14, 9, 13, 11, 15};

std::string Where(int row, int column) {
  return "row " + std::to_string(row) + " column " + std::to_string(column);
}

// The first cell in which the terminal does not show the console's screen
// (empty when they agree). Columns right of the console stay blank; of a
// blank cell only the background is seen.
std::string FirstDifference(const Screen& model, const TerminalEmulator& terminal,
                            int first_model_row = 1) {
  for (int row = 1; row <= terminal.Rows() && row - 1 + first_model_row <= model.Rows(); ++row) {
    const int model_row = row - 1 + first_model_row;
    for (int column = 1; column <= terminal.Columns(); ++column) {
      const auto shown = terminal.CellAt(row, column);
      if (column > model.Columns()) {
        if (shown.character != U' ') return Where(row, column) + ": not blank right of the console";
        continue;
      }
      const Cell& cell = model.At(model_row, column);
      const char32_t glyph = Cp437CodePoint(cell.character);
      if (shown.character != glyph) {
        return Where(row, column) + ": character U+" + std::to_string(shown.character) +
               " instead of U+" + std::to_string(glyph);
      }
      if (shown.background != kPaletteIndex[static_cast<std::size_t>(Background(cell.attribute))]) {
        return Where(row, column) + ": background " + std::to_string(shown.background);
      }
      if (glyph == U' ') continue;
      if (shown.foreground != kPaletteIndex[static_cast<std::size_t>(Foreground(cell.attribute))]) {
        return Where(row, column) + ": foreground " + std::to_string(shown.foreground);
      }
      if (shown.blink != Blinks(cell.attribute)) return Where(row, column) + ": blink wrong";
    }
  }
  return "";
}

// Bytes a terminal would act on other than escape sequences and line moves.
bool HasStrayControlByte(const std::string& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return (code < 0x20 && code != 0x1b && code != '\r' && code != '\n') || code == 0x7f;
  });
}

// How the tty between the display and the terminal treats a line feed.
enum class Tty { PassesLineFeeds, AddsCarriageReturns };

// Passes each hook on to an AnsiDisplay and, as it returns, holds an
// emulator fed with the bytes sent up against the screen the hook was given:
// every operation must be on the terminal before it returns.
class CheckedDisplay final : public Display {
 public:
  explicit CheckedDisplay(int terminal_columns, Tty tty = Tty::PassesLineFeeds)
      : tty_(tty),
        terminal_(kRows, terminal_columns),
        ansi_(sink_,
              {.columns = terminal_columns, .line_feed_returns = tty == Tty::AddsCarriageReturns}) {
    Feed();
  }

  void Cleared(const Screen& screen, Attribute attribute) override {
    Check([&] { ansi_.Cleared(screen, attribute); }, screen);
  }
  void ScrollingUp(const Screen& screen, Attribute fill) override {
    Screen after = screen;
    after.ScrollUp(fill);
    Check([&] { ansi_.ScrollingUp(screen, fill); }, after);
  }
  void Show(const Screen& screen) override {
    Check([&] { ansi_.Show(screen); }, screen);
  }
  void KeyWaitStarting(const Screen& screen) override {
    Check([&] { ansi_.KeyWaitStarting(screen); }, screen);
  }
  void KeyWaitWoken(const Screen& screen) override {
    Check([&] { ansi_.KeyWaitWoken(screen); }, screen);
  }
  void Finish(const Screen& screen, Cursor cursor) override {
    ansi_.Finish(screen, cursor);
    Feed();
  }

  TerminalEmulator& Terminal() { return terminal_; }
  StringSink& Sink() { return sink_; }
  AnsiDisplay& Ansi() { return ansi_; }
  // Bytes sent since the last look; the emulator has been fed with them.
  std::string Pump() {
    Feed();
    return std::exchange(recent_, "");
  }

 private:
  void Check(const std::function<void()>& hook, const Screen& expected) {
    const int writes_before = sink_.Writes();
    hook();
    EXPECT_LE(sink_.Writes() - writes_before, 1) << "more than one write for one operation";
    EXPECT_FALSE(HasStrayControlByte(Feed()));
    if (reported_) return;  // one mismatch tells enough; the rest would follow from it
    const std::string difference = FirstDifference(expected, terminal_);
    if (!difference.empty()) {
      reported_ = true;
      ADD_FAILURE() << difference;
    }
  }

  std::string Feed() {
    std::string bytes = sink_.Take();
    std::string wire;
    for (char byte : bytes) {
      if (byte == '\n' && tty_ == Tty::AddsCarriageReturns) wire += '\r';
      wire += byte;
    }
    terminal_.Feed(wire);
    recent_ += wire;
    return bytes;
  }

  Tty tty_;
  StringSink sink_;
  TerminalEmulator terminal_;
  AnsiDisplay ansi_;
  std::string recent_;
  bool reported_ = false;
};

// A console on a checked display of the given width, with a key typed ahead
// for the program's closing wait.
struct Rig {
  explicit Rig(int terminal_columns, Tty tty = Tty::PassesLineFeeds)
      : display(terminal_columns, tty) {
    keyboard.Type('k');
  }

  CheckedDisplay display;
  tileswap::testing::ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  TextConsole console{kColumns, kRows, display, keyboard, stop};
};

struct Scenario {
  const char* name;
  std::function<void(TextConsole&)> run;
};

std::string Numbered(int number) {
  return "line " + std::to_string(number);
}

const Scenario kScenarios[] = {
    {"ProgramScreens",
     [](TextConsole& console) {
       front::ShowTitle(console);
       front::ShowUsage(console);
       front::ShowClosing(console);
     }},
    {"WrapOnTheBottomRow",
     [](TextConsole& console) {
       console.Clear();
       console.Locate(kRows, 71, kSite);
       console.PutText("0123456789");  // fills the row: the wrap waits
       console.Print("after the pending wrap");
       console.Locate(kRows, 75, kSite);
       console.PutText("abcdefghij");  // wraps with a scroll in the middle
       console.NewLine();
     }},
    {"ScrollsInRed",
     [](TextConsole& console) {
       console.SetColour(14, 4, 0, kSite);
       console.Clear();
       console.Locate(kRows - 1, 1, kSite);
       console.Print("yellow on red");
       for (int i = 0; i < 3; ++i)
         console.NewLine();
       console.SetColour(7, 0, 0, kSite);
       PrintLine(console, "grey below red rows");
       console.NewLine();
     }},
    {"LongAndMovedTexts",
     [](TextConsole& console) {
       console.Clear();
       console.Locate(5, 60, kSite);
       console.Print(std::string(90, 'x'));  // starts in column 60 and wraps
       console.Locate(10, 60, kSite);
       console.Print(std::string(30, 'y'));  // moves to the next line
       console.Locate(12, 1, kSite);
       console.Print(std::string(80, 'z'));  // exactly one row
       console.NewLine();
     }},
    {"ClearAfterColouredText",
     [](TextConsole& console) {
       console.Clear();
       console.SetColour(12, 6, 0, kSite);
       PrintLine(console, "light red on brown");
       console.SetColour(2, 1, 0, kSite);
       console.Clear();
       console.Print("green on blue");
     }},
    {"BlinkOnAndOff",
     [](TextConsole& console) {
       console.Clear();
       console.SetColour(20, 1, 0, kSite);
       console.Print("blinks");
       console.SetColour(7, 0, 0, kSite);
       console.Print(" steady");
       console.SetColour(31, 7, 0, kSite);
       console.Print("X");
       console.SetColour(15, 0, 0, kSite);
       console.Print("Y");
     }},
    {"EveryAttributeInTurn",
     [](TextConsole& console) {
       console.Clear();
       // Stepping by 37 visits all 256 in a mixed order: blink goes on and
       // off, and foreground and background change alone and together.
       for (int step = 0; step < 256; ++step) {
         console.SetAttribute(static_cast<Attribute>(step * 37 % 256));
         console.PutText(step % 3 == 0 ? " " : "X");
       }
     }},
    {"ControlAndHighBytes",
     [](TextConsole& console) {
       console.Clear();
       std::string every_byte;
       for (int code = 0; code < 256; ++code)
         every_byte += static_cast<char>(code);
       console.PutText(every_byte);
       console.PutText("\x1b[2J\r\n\a");
     }},
    {"ManyNumberedLines",
     [](TextConsole& console) {
       console.Clear();
       for (int number = 1; number <= 40; ++number) {
         console.SetColour(number % 16, number % 8, 0, kSite);
         PrintLine(console, Numbered(number));
       }
     }},
};

using ScenarioParameters = std::tuple<std::size_t, int, Tty>;

class AnsiDisplayScenario : public ::testing::TestWithParam<ScenarioParameters> {};

TEST_P(AnsiDisplayScenario, TerminalShowsTheConsoleAfterEveryOperation) {
  const auto [scenario, width, tty] = GetParam();
  Rig rig(width, tty);
  kScenarios[scenario].run(rig.console);
  rig.console.Finish();
  // After the end the screen stays, with the cursor shown at the console's,
  // or at the start of the row below when the console's stands inside a
  // line: a line feed on the bottom row scrolls the terminal once.
  const Cursor cursor = rig.console.CursorPosition();
  ASSERT_FALSE(cursor.WrapPending());
  const bool line_ended = cursor.column != 1;
  const bool scrolled = line_ended && cursor.row == kRows;
  EXPECT_EQ(FirstDifference(rig.console.Cells(), rig.display.Terminal(), scrolled ? 2 : 1), "");
  if (scrolled) {
    EXPECT_EQ(rig.display.Terminal().RowText(kRows), "");
  }
  const TerminalPosition expected = line_ended
                                        ? TerminalPosition{scrolled ? kRows : cursor.row + 1, 1}
                                        : TerminalPosition{cursor.row, 1};
  EXPECT_EQ(rig.display.Terminal().Cursor(), expected);
  EXPECT_TRUE(rig.display.Terminal().CursorVisible());
  EXPECT_FALSE(rig.display.Terminal().AlternateScreenUsed());
}

INSTANTIATE_TEST_SUITE_P(Widths, AnsiDisplayScenario,
                         ::testing::Combine(::testing::Range<std::size_t>(0, std::size(kScenarios)),
                                            ::testing::Values(80, 60, 100),
                                            ::testing::Values(Tty::PassesLineFeeds,
                                                              Tty::AddsCarriageReturns)),
                         [](const ::testing::TestParamInfo<ScenarioParameters>& info) {
                           return std::string(kScenarios[std::get<0>(info.param)].name) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "Columns" +
                                  (std::get<2>(info.param) == Tty::AddsCarriageReturns ? "_Onlcr"
                                                                                       : "");
                         });

TEST(AnsiDisplay, HidesTheCursorFromTheStart) {
  Rig rig(kColumns);
  EXPECT_FALSE(rig.display.Terminal().CursorVisible());
  rig.console.Clear();
  PrintLine(rig.console, "text");
  EXPECT_FALSE(rig.display.Terminal().CursorVisible());
}

TEST(AnsiDisplay, FinishAfterAPendingWrapScrollsAndLeavesTheCursorOnTheBottomRow) {
  Rig rig(kColumns);
  rig.console.Clear();
  rig.console.Locate(kRows, 1, kSite);
  rig.console.Print(std::string(kColumns, 'w'));
  ASSERT_TRUE(rig.console.CursorPosition().WrapPending());
  rig.console.Finish();
  const auto& terminal = rig.display.Terminal();
  EXPECT_EQ(terminal.RowText(kRows - 1), std::string(kColumns, 'w'));
  EXPECT_EQ(terminal.RowText(kRows), "");
  EXPECT_EQ(terminal.Cursor(), (TerminalPosition{kRows, 1}));
  EXPECT_TRUE(terminal.CursorVisible());
}

TEST(AnsiDisplay, FinishResetsTheColoursForWhateverComesNext) {
  Rig rig(kColumns);
  rig.console.SetColour(30, 5, 0, kSite);  // blinking yellow on magenta
  rig.console.Clear();
  PrintLine(rig.console, "coloured");
  rig.console.Finish();
  rig.display.Terminal().Feed("shell");  // the shell goes on where the console stopped
  const auto cell = rig.display.Terminal().CellAt(2, 1);
  EXPECT_EQ(cell.character, U's');
  EXPECT_EQ(cell.foreground, -1);
  EXPECT_EQ(cell.background, -1);
  EXPECT_FALSE(cell.blink);
  EXPECT_EQ(rig.display.Terminal().RowText(1), "coloured");
}

TEST(AnsiDisplay, AbandonGivesTheTerminalBackOnlyWhenNotFinished) {
  Rig rig(kColumns);
  rig.console.SetColour(14, 4, 0, kSite);
  rig.console.Clear();
  rig.console.Print("cut short");
  rig.display.Ansi().Abandon();
  rig.display.Pump();
  EXPECT_TRUE(rig.display.Terminal().CursorVisible());
  rig.display.Terminal().Feed("x");
  EXPECT_EQ(rig.display.Terminal().CellAt(1, 10).background, -1);

  Rig finished(kColumns);
  finished.console.Clear();
  finished.console.Finish();
  finished.display.Pump();
  finished.display.Ansi().Abandon();
  EXPECT_EQ(finished.display.Pump(), "");
}

// A line left unfinished at the end (a report, a bar cut short) is ended
// on the terminal, so that the shell starts on a row of its own; the cells
// stay as they are.
TEST(AnsiDisplay, FinishInsideALineEndsItWithoutChangingACell) {
  for (const int row : {10, kRows}) {
    for (const Tty tty : {Tty::PassesLineFeeds, Tty::AddsCarriageReturns}) {
      SCOPED_TRACE("row " + std::to_string(row));
      Rig rig(kColumns, tty);
      rig.console.Clear();
      rig.console.Locate(row, 1, kSite);
      rig.console.Print("Error 75 at pgm-ctr: 302");
      rig.console.Finish();
      const bool bottom = row == kRows;
      EXPECT_EQ(FirstDifference(rig.console.Cells(), rig.display.Terminal(), bottom ? 2 : 1), "");
      EXPECT_EQ(rig.display.Terminal().RowText(bottom ? kRows - 1 : row),
                "Error 75 at pgm-ctr: 302");
      EXPECT_EQ(rig.display.Terminal().RowText(bottom ? kRows : row + 1), "");
      EXPECT_EQ(rig.display.Terminal().Cursor(), (TerminalPosition{bottom ? kRows : row + 1, 1}));
      EXPECT_TRUE(rig.display.Terminal().CursorVisible());
    }
  }
}

TEST(AnsiDisplay, FinishAtTheStartOfTheBottomRowNeitherMovesNorScrolls) {
  Rig rig(kColumns);
  rig.console.Clear();
  rig.console.Locate(kRows - 1, 1, kSite);
  PrintLine(rig.console, "last line");
  rig.display.Pump();
  const auto scrolled_before = rig.display.Terminal().ScrolledOff().size();
  rig.console.Finish();
  rig.display.Pump();
  EXPECT_EQ(rig.display.Terminal().ScrolledOff().size(), scrolled_before);
  EXPECT_EQ(rig.display.Terminal().RowText(kRows - 1), "last line");
  EXPECT_EQ(rig.display.Terminal().Cursor(), (TerminalPosition{kRows, 1}));
}

// A watch on which a test asks for redraws.
class RequestedRedraws final : public TerminalWatch {
 public:
  void Request(TerminalSize size) { pending_ = size; }
  std::optional<TerminalSize> TakeRedraw() override {
    return std::exchange(pending_, std::nullopt);
  }

 private:
  std::optional<TerminalSize> pending_;
};

// What the shell might leave on the terminal while the program is stopped.
void Scribble(TerminalEmulator& terminal) {
  terminal.Feed("\x1b[0m\x1b[H\x1b[2J$ jobs\r\n[1]+  Stopped\r\n\x1b[7mreverse");
}

TEST(AnsiDisplay, AskedToRedrawItDrawsEveryCellAgainAtItsNextWrite) {
  // Each hook that writes catches up first; CheckedDisplay holds the
  // terminal up against the console after it.
  const std::vector<std::pair<const char*, std::function<void(TextConsole&, Rig&)>>> writers = {
      {"Show", [](TextConsole& console, Rig&) { console.Print("more"); }},
      {"ScrollingUp",
       [](TextConsole& console, Rig&) {
         for (int line = 0; line < kRows; ++line)
           console.NewLine();
       }},
      {"KeyWaitWoken",
       [](TextConsole& console, Rig& rig) { rig.display.KeyWaitWoken(console.Cells()); }},
  };
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    Rig rig(kColumns);
    RequestedRedraws watch;
    rig.display.Ansi().Watch(watch);
    front::ShowTitle(rig.console);
    front::ShowUsage(rig.console);
    rig.display.Pump();
    Scribble(rig.display.Terminal());
    watch.Request({kRows, kColumns});
    write(rig.console, rig);
    rig.console.Finish();
    EXPECT_EQ(FirstDifference(rig.console.Cells(), rig.display.Terminal()), "");
  }
}

// A console of 80 x 25 on a terminal that changes size while it runs.
struct ResizedRig {
  explicit ResizedRig(TerminalSize from)
      : terminal(from.rows, from.columns), ansi(sink, {.columns = from.columns}) {
    ansi.Watch(watch);
  }
  void Resize(TerminalSize to) {
    terminal.Feed(sink.Take());
    terminal.Resize(to.rows, to.columns);
    Scribble(terminal);  // a reflow may leave anything
    watch.Request(to);
  }
  const TerminalEmulator& Terminal() {
    terminal.Feed(sink.Take());
    return terminal;
  }

  StringSink sink;
  TerminalEmulator terminal;
  AnsiDisplay ansi;
  RequestedRedraws watch;
  tileswap::testing::ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  TextConsole console{kColumns, kRows, ansi, keyboard, stop};
};

TEST(AnsiDisplay, WithoutARedrawItWritesOnlyWhatChanged) {
  // The counterpart: the display believes the terminal unchanged, so the
  // shell's lines stay where no cell changed.
  ResizedRig rig({kRows, kColumns});
  front::ShowTitle(rig.console);
  rig.Terminal();  // everything sent so far is on view
  Scribble(rig.terminal);
  rig.console.Print("more");
  EXPECT_EQ(rig.Terminal().RowText(2), "[1]+  Stopped");
  EXPECT_TRUE(rig.Terminal().Shows("more"));
}

struct ResizeCase {
  const char* name;
  TerminalSize to;
};

class AnsiDisplayResize : public ::testing::TestWithParam<ResizeCase> {};

// A lower terminal shows the console's bottom rows, a narrower one its left
// columns; a larger one shows all of it at the top left, blank around. The
// console keeps its 25 rows: its scrolls and the end go on as before.
TEST_P(AnsiDisplayResize, TheTerminalShowsTheConsoleClippedToItsNewSize) {
  const TerminalSize to = GetParam().to;
  ResizedRig rig({kRows, kColumns});
  front::ShowTitle(rig.console);
  front::ShowUsage(rig.console);
  rig.Resize(to);
  rig.console.Print("after the resize");
  const int hidden = std::max(kRows - to.rows, 0);
  EXPECT_EQ(FirstDifference(rig.console.Cells(), rig.Terminal(), hidden + 1), "");

  for (int number = 1; number <= 30; ++number)
    PrintLine(rig.console, Numbered(number));  // scrolls the console
  rig.console.Print("last");
  EXPECT_EQ(rig.console.Cells().RowText(kRows), "last");
  EXPECT_EQ(FirstDifference(rig.console.Cells(), rig.Terminal(), hidden + 1), "");
  EXPECT_EQ(rig.Terminal().RowText(kRows - hidden), "last");

  rig.console.Finish();
  const bool lower = to.rows <= kRows;
  EXPECT_EQ(rig.Terminal().Cursor(), (TerminalPosition{lower ? to.rows : kRows + 1, 1}));
  EXPECT_TRUE(rig.Terminal().CursorVisible());
}

INSTANTIATE_TEST_SUITE_P(Sizes, AnsiDisplayResize,
                         ::testing::Values(ResizeCase{"Lower", {20, kColumns}},
                                           ResizeCase{"Narrower", {kRows, 60}},
                                           ResizeCase{"LowerAndNarrower", {12, 40}},
                                           ResizeCase{"Larger", {30, 100}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnsiDisplay, AProgressDotCostsOneByte) {
  Rig rig(kColumns);
  rig.console.Clear();
  rig.console.Locate(8, 1, kSite);
  rig.console.Print("[                       ]");
  rig.console.Locate(8, 2, kSite);
  rig.display.Pump();
  rig.console.Print(".");
  EXPECT_LE(rig.display.Pump().size(), 7u) << "the first dot needs a move back";
  for (int dot = 2; dot <= 23; ++dot) {
    rig.console.Print(".");
    EXPECT_EQ(rig.display.Pump(), ".");
  }
}

TEST(AnsiDisplay, AnOperationThatChangesNoCellSendsNothing) {
  Rig rig(kColumns);
  rig.console.Clear();
  PrintLine(rig.console, "same text");
  rig.display.Pump();
  rig.console.NewLine();
  rig.console.Locate(1, 1, kSite);
  rig.console.Print("same text");  // the very cells that are there
  rig.console.Print("");
  rig.console.SetColour(2, 0, 0, kSite);
  rig.console.Locate(5, 1, kSite);
  rig.console.Print("   ");  // blanks on black look the same in any foreground
  EXPECT_EQ(rig.display.Pump(), "");
}

TEST(AnsiDisplay, AColourChangeSendsOnlyWhatChanged) {
  Rig rig(kColumns);
  rig.console.Clear();
  rig.console.Print("a");
  rig.display.Pump();
  rig.console.SetColour(10, 0, 0, kSite);
  rig.console.Print("b");
  EXPECT_EQ(rig.display.Pump(), "\x1b[92mb");
}

TEST(AnsiDisplay, FullSgrNamesEveryColourAndBlink) {
  constexpr std::array<int, 16> kForegroundCodes = {30, 34, 32, 36, 31, 35, 33, 37,
                                                    90, 94, 92, 96, 91, 95, 93, 97};
  constexpr std::array<int, 8> kBackgroundCodes = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int foreground = 0; foreground < 16; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      for (bool blink : {false, true}) {
        const auto attribute =
            static_cast<Attribute>(foreground | (background << 4) | (blink ? 0x80 : 0));
        const std::string expected =
            "\x1b[0;" + std::to_string(kForegroundCodes[static_cast<std::size_t>(foreground)]) +
            ";" + std::to_string(kBackgroundCodes[static_cast<std::size_t>(background)]) +
            (blink ? ";5" : "") + "m";
        EXPECT_EQ(FullSgr(attribute), expected) << "attribute " << int{attribute};
      }
    }
  }
}

// The visible characters of a screen: its non-blank cells and its coloured
// blanks.
int VisibleCharacters(const Screen& screen, int from_row = 1) {
  int count = 0;
  for (int row = from_row; row <= screen.Rows(); ++row) {
    for (int column = 1; column <= screen.Columns(); ++column) {
      const Cell& cell = screen.At(row, column);
      if (cell.character != ' ' || Background(cell.attribute) != 0) ++count;
    }
  }
  return count;
}

// The costs are counted as the terminal receives them, through a tty that
// adds a carriage return to each line feed (its usual setting).
TEST(AnsiDisplay, TheUsageScreenCostsLittleMoreThanItsText) {
  Rig rig(kColumns, Tty::AddsCarriageReturns);
  front::ShowTitle(rig.console);
  front::ShowUsage(rig.console);
  front::ShowClosing(rig.console);
  rig.console.Finish();
  const auto sent = rig.display.Pump().size();
  EXPECT_LE(sent * 2, static_cast<std::size_t>(VisibleCharacters(rig.console.Cells()) * 3))
      << sent << " bytes";
}

TEST(AnsiDisplay, TheLongestScreenCostsLittleMoreThanItsText) {
  // An add that makes the backup first: its screen scrolls the title away.
  tileswap::testing::MemoryFolder folder;
  folder.PutFile("DUKE3D.GRP",
                 tileswap::testing::PagedBytes(tileswap::testing::PatternBytes(16'600'000, 1)));
  folder.PutFile("TILESWAP.DA1",
                 tileswap::testing::PagedBytes(tileswap::testing::PatternBytes(266'240, 2)));
  files::FileChannels files(folder);
  Rig rig(kColumns, Tty::AddsCarriageReturns);
  const auto status = front::Run(rig.console, files, " A");
  ASSERT_EQ(status, front::ExitStatus::Done);
  // The title row left the top: it was sent, and counts, too.
  const int visible = VisibleCharacters(rig.console.Cells()) + kColumns;
  const auto sent = rig.display.Pump().size();
  EXPECT_LE(sent * 2, static_cast<std::size_t>(visible * 3)) << sent << " bytes";
}

}  // namespace
}  // namespace tileswap::console
