// Which command a tail selects: the decision table, every single-byte tail,
// and how separate arguments become one tail.
#include "front/command_selection.h"

#include <gtest/gtest.h>

#include <string>

namespace tileswap::front {
namespace {

// One row of the decision table: a command tail and the choice SelectCommand must give for it.
struct TailCase {
  std::string tail;
  CommandChoice expected;
};

class SelectCommandTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(SelectCommandTest, GivesTheChoiceOfTheFirstByteLeft) {
  EXPECT_EQ(SelectCommand(GetParam().tail), GetParam().expected)
      << "tail \"" << GetParam().tail << "\"";
}

// In these rows, leading blanks, "-" and "/" are skipped and only the first byte left decides. For
// example, " A R" adds and " RA" restores. A tab, "+", a backslash, a byte above 127 or a NUL is
// not skipped and gives an unknown command. A tail with nothing left, such as "" or " / - /",
// gives the usage.
INSTANTIATE_TEST_SUITE_P(
    DecisionTable, SelectCommandTest,
    ::testing::Values(
        TailCase{"", CommandChoice::Usage}, TailCase{"    ", CommandChoice::Usage},
        TailCase{" a", CommandChoice::Add}, TailCase{" --a", CommandChoice::Add},
        TailCase{" / r", CommandChoice::Restore}, TailCase{" ADD", CommandChoice::Add},
        TailCase{" add more text", CommandChoice::Add}, TailCase{" A R", CommandChoice::Add},
        TailCase{" Restore", CommandChoice::Restore}, TailCase{" RA", CommandChoice::Restore},
        TailCase{" x", CommandChoice::UnknownCommand}, TailCase{" ?", CommandChoice::Usage},
        TailCase{" -?", CommandChoice::Usage}, TailCase{" --", CommandChoice::Usage},
        TailCase{" / - /", CommandChoice::Usage}, TailCase{" \tA", CommandChoice::UnknownCommand},
        TailCase{"\tA", CommandChoice::UnknownCommand},
        TailCase{" +A", CommandChoice::UnknownCommand},
        TailCase{" \\a", CommandChoice::UnknownCommand}, TailCase{" -/- r", CommandChoice::Restore},
        TailCase{" x a", CommandChoice::UnknownCommand},
        TailCase{std::string(" \x84"), CommandChoice::UnknownCommand},
        TailCase{std::string(" \0a", 3), CommandChoice::UnknownCommand}));

// Every tail of one byte after the separating blank: only a, A, r, R, ?, a
// blank, "-" and "/" select anything other than an unknown command.
TEST(SelectCommandSingleByteTest, EveryByteValue) {
  for (int value = 0; value <= 255; ++value) {
    // The cast gives the byte with each value, so all 256 byte values follow one blank.
    const std::string tail = std::string(" ") + static_cast<char>(value);
    CommandChoice expected = CommandChoice::UnknownCommand;
    if (value == 'a' || value == 'A') expected = CommandChoice::Add;
    if (value == 'r' || value == 'R') expected = CommandChoice::Restore;
    // After skipping, a lone blank, "-" or "/" leaves nothing, so it gives the usage just like an
    // empty tail.
    if (value == '?' || value == ' ' || value == '-' || value == '/') {
      expected = CommandChoice::Usage;
    }
    EXPECT_EQ(SelectCommand(tail), expected) << "byte " << value;
  }
}

// '`' and '{' lie just outside a to z and check both ends of that range. Bytes with no pair in the
// table, such as 131, 160, 0 and 255, must come back unchanged.
TEST(UpperCaseTest, LettersAndTheAccentedSmallLettersOfCodePage437) {
  struct Case {
    int byte, upper;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {'`', '`'}, {132, 142},
               {148, 153}, {129, 154}, {130, 144}, {164, 165}, {134, 143}, {135, 128},
               {131, 131}, {160, 160}, {0, 0},     {255, 255}};
  for (const Case& c : cases) {
    // The cast to unsigned char keeps 128 to 255 from turning negative in the call.
    EXPECT_EQ(UpperCase(static_cast<unsigned char>(c.byte)), c.upper) << "byte " << c.byte;
  }
}

// Each argument after the program name gets one blank in front of it. An empty argument therefore
// still leaves " ", a blank inside an argument is kept, and argc 1 gives "".
TEST(CommandTailFromTest, JoinsArgumentsBehindOneBlank) {
  const char* none[] = {"tileswap"};
  const char* two[] = {"tileswap", "a", "b c"};
  const char* empty_argument[] = {"tileswap", ""};
  EXPECT_EQ(CommandTailFrom(1, none), "");
  EXPECT_EQ(CommandTailFrom(3, two), " a b c");
  EXPECT_EQ(CommandTailFrom(2, empty_argument), " ");
}

}  // namespace
}  // namespace tileswap::front
