// The player's guide, TILESWAP.TXT, held against the program: plain ASCII
// within 78 columns, and every command, exit status and error number that it
// names is the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "front/command_selection.h"
#include "front/program_flow.h"
#include "release/guide_reader.h"
#include "release/program_error_numbers.h"

namespace tileswap::release {
namespace {

using front::CommandChoice;

constexpr std::size_t kMaxColumns = 78;

#ifdef _WIN32
constexpr bool kBuiltForWindows = true;
#else
constexpr bool kBuiltForWindows = false;
#endif

std::string GuidePath() {
  std::string path = TILESWAP_GUIDE;
#ifdef _WIN32
  // Under Wine the source folder's Unix path is reached through drive Z:.
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
#endif
  return path;
}

std::string ReadGuide() {
  std::ifstream in(GuidePath(), std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << GuidePath();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The choice that a command's text says it makes: it must speak of adding,
// restoring or the usage, and of only one of them.
std::optional<CommandChoice> ChoiceSaidBy(std::string_view explanation) {
  std::set<CommandChoice> said;
  std::string word;
  for (std::size_t i = 0; i <= explanation.size(); ++i) {
    const char c = i < explanation.size() ? explanation[i] : ' ';
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      continue;
    }
    if (word.starts_with("add")) said.insert(CommandChoice::Add);
    if (word.starts_with("restor")) said.insert(CommandChoice::Restore);
    if (word == "usage") said.insert(CommandChoice::Usage);
    word.clear();
  }
  if (said.size() != 1) return std::nullopt;
  return *said.begin();
}

std::string_view Name(CommandChoice choice) {
  switch (choice) {
    case CommandChoice::Add:
      return "add";
    case CommandChoice::Restore:
      return "restore";
    case CommandChoice::Usage:
      return "usage";
    case CommandChoice::UnknownCommand:
      return "unknown command";
  }
  return "?";
}

CommandChoice Selected(const std::vector<std::string>& arguments) {
  std::vector<const char*> argv = {"tileswap"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  return front::SelectCommand(front::CommandTailFrom(static_cast<int>(argv.size()), argv.data()));
}

// Whether `value` is an exit status of the program. The switch names every
// value of the enumeration, and the compiler insists on that (-Wswitch): a
// new status does not build until it is added here, and then the guide must
// name it.
bool IsExitStatus(int value) {
  switch (static_cast<front::ExitStatus>(value)) {
    case front::ExitStatus::Done:
    case front::ExitStatus::FileMissing:
    case front::ExitStatus::UnknownCommand:
    case front::ExitStatus::Fatal:
    case front::ExitStatus::Stopped:
      return true;
  }
  return false;
}

std::set<int> ExitStatuses() {
  std::set<int> statuses;
  for (int value = 0; value <= 255; ++value) {
    if (IsExitStatus(value)) statuses.insert(value);
  }
  return statuses;
}

class GuideTest : public ::testing::Test {
 protected:
  const Guide guide{ReadGuide()};

  std::vector<NumberedRow> ErrorRows() const {
    return NumberedRows(guide.Section("ERROR NUMBERS"));
  }
  bool Explains(int error_number) const {
    const std::vector<NumberedRow> rows = ErrorRows();
    return std::any_of(rows.begin(), rows.end(),
                       [&](const NumberedRow& row) { return row.number == error_number; });
  }
};

TEST_F(GuideTest, HoldsPrintableAsciiWithin78Columns) {
  ASSERT_GT(guide.Lines().size(), 10u);
  for (const GuideLine& line : guide.Lines()) {
    EXPECT_LE(line.text.size(), kMaxColumns) << "line " << line.number;
    // Tabs, other control characters (a carriage return anywhere but
    // before a line end included) and bytes above 126 are all refused.
    const auto odd =
        std::find_if(line.text.begin(), line.text.end(), [](char c) { return c < ' ' || c > '~'; });
    EXPECT_EQ(odd, line.text.end())
        << "line " << line.number << ", column " << (odd - line.text.begin()) + 1 << ": byte "
        << static_cast<int>(static_cast<unsigned char>(*odd));
  }
}

TEST_F(GuideTest, EveryCommandShownSelectsWhatItsTextSays) {
  std::set<CommandChoice> shown;
  for (const ShownCommand& command : guide.Commands()) {
    SCOPED_TRACE("line " + std::to_string(command.line) + ": tileswap " + command.typed);
    const Arguments arguments = SplitArguments(command.typed, command.shell);
    const std::optional<CommandChoice> said = ChoiceSaidBy(command.explanation);
    if (!arguments.problem.empty()) {
      ADD_FAILURE() << "typed as shown it has " << arguments.problem;
    } else if (!said) {
      ADD_FAILURE() << "its text does not say add, restore or usage: " << command.explanation;
    } else {
      EXPECT_EQ(Name(Selected(arguments.words)), Name(*said)) << command.explanation;
      shown.insert(*said);
    }
  }
  EXPECT_EQ(shown.size(), 3u) << "the guide must show how to add, restore and see the usage";
  for (const GuideLine& line : guide.StrayCommandMentions()) {
    ADD_FAILURE() << "line " << line.number
                  << " names a command in running text; show it on a command line: " << line.text;
  }
}

TEST_F(GuideTest, ExitStatusesAreExactlyTheProgramsOwn) {
  std::multiset<int> listed;
  for (const NumberedRow& row : NumberedRows(guide.Section("EXIT STATUS"))) {
    listed.insert(row.number);
  }
  const std::set<int> statuses = ExitStatuses();
  EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()),
            std::vector<int>(statuses.begin(), statuses.end()));
  for (int named : NumbersAfterWord(guide.Text(), "status")) {
    EXPECT_TRUE(statuses.contains(named)) << "the guide names exit status " << named;
  }
}

TEST_F(GuideTest, ErrorNumbersAreOnesTheProgramGives) {
  const std::set<int> program = ProgramErrorNumbers();
  ASSERT_FALSE(ErrorRows().empty());
  for (const NumberedRow& row : ErrorRows()) {
    // A number that only the Windows program gives is marked so: here the
    // program gives every unmarked number, and a marked one only on Windows.
    const bool windows_only = row.text.starts_with("(Windows)");
    const bool given_here = !windows_only || kBuiltForWindows;
    EXPECT_EQ(program.contains(row.number), given_here)
        << "error " << row.number
        << (given_here ? " is not one the program gives"
                       : " is marked (Windows) but given here too");
  }
  for (int named : NumbersAfterWord(guide.Text(), "error")) {
    EXPECT_TRUE(Explains(named)) << "the guide names error " << named << " without explaining it";
  }
}

TEST_F(GuideTest, ExplainsEveryErrorThatARealRunCanShow) {
  // A full, write-protected, unready or failing disk, refused or shared
  // access, too many open files, no memory, a failure without a code.
  for (int error_number : {7, 51, 57, 61, 67, 70, 71, 72, 75}) {
    EXPECT_TRUE(Explains(error_number)) << "error " << error_number;
  }
}

// The reader that the checks above rely on, on a small guide with the
// faults they must catch.
TEST(GuideReaderTest, FindsCommandsTablesAndCommandsInRunningText) {
  const Guide guide(
      "INTRO\r\n-----\r\n"
      "To put the old ones back, restore:\r\n\r\n"
      "       tileswap R\r\n\r\n"
      "Then run tileswap A again, or see man tileswap for more.\r\n"
      "    tileswap ?      usage (Windows command window)\r\n"
      "ERRORS\n======\n"
      "     61    The disk is full. Error 61 and\n"
      "           more of the same row.\n"
      "   7    Short.\n"
      "  2 blanks must follow a number\n"
      "NEXT\n----\n"
      "     99    outside the section\n");
  const std::vector<ShownCommand> commands = guide.Commands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].typed, "R");
  EXPECT_EQ(commands[0].explanation, "To put the old ones back, restore: ");
  EXPECT_EQ(commands[0].shell, Shell::Unix);
  EXPECT_EQ(commands[1].typed, "?");
  EXPECT_EQ(commands[1].shell, Shell::Windows);

  const std::vector<GuideLine> stray = guide.StrayCommandMentions();
  ASSERT_EQ(stray.size(), 1u);
  EXPECT_EQ(stray[0].number, 7);

  const std::vector<NumberedRow> rows = NumberedRows(guide.Section("ERRORS"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, 61);
  EXPECT_EQ(rows[0].text, "The disk is full. Error 61 and more of the same row.");
  EXPECT_EQ(rows[1].number, 7);
  EXPECT_EQ(rows[1].text, "Short.");
  EXPECT_EQ(NumbersAfterWord(guide.Text(), "error"), (std::vector<int>{61}));
}

TEST(SplitArgumentsTest, FollowsEachShellsRules) {
  struct Case {
    std::string typed;
    Shell shell;
    std::vector<std::string> words;  // none when refused
    bool refused;
  } cases[] = {
      {"", Shell::Unix, {}, false},
      {"A", Shell::Unix, {"A"}, false},
      {"--add now", Shell::Unix, {"--add", "now"}, false},
      {"'?'", Shell::Unix, {"?"}, false},
      {"\"?\"", Shell::Unix, {"?"}, false},
      {"?", Shell::Unix, {}, true},   // a pattern that the shell expands
      {"A;", Shell::Unix, {}, true},  // ends the command
      {"'?", Shell::Unix, {}, true},  // never closed
      {"?", Shell::Windows, {"?"}, false},
      {"'?'", Shell::Windows, {"'?'"}, false},  // quotes that reach the program
      {"\"?\"", Shell::Windows, {"?"}, false},
  };
  for (const Case& c : cases) {
    const Arguments arguments = SplitArguments(c.typed, c.shell);
    EXPECT_EQ(!arguments.problem.empty(), c.refused) << c.typed << ": " << arguments.problem;
    if (!c.refused) {
      EXPECT_EQ(arguments.words, c.words) << c.typed;
    }
  }
}

}  // namespace
}  // namespace tileswap::release
