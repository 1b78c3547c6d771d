// The built program with its output into a pipe: plain lines, no control
// sequences, each as soon as it is printed, and no key to wait for.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/held_plain_run.h"
#include "end_to_end/run_support.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

std::string Lines(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows)
    text += row + "\n";
  return text;
}

struct PlainCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> input;  // empty: /dev/null
  std::vector<std::string> rows_from_8;
  int status;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PlainCase& test, std::ostream* out) {
  *out << test.name;
}

class PlainRuns : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainRuns, WriteTheScreenAsLinesAndEnd) {
  const PlainCase& test = GetParam();
  TemporaryFolder folder;
  PipedProgram program(test.arguments, folder.Path(), test.input);
  const PipedRun run = program.Finish();
  EXPECT_EQ(run.status, test.status);
  EXPECT_EQ(run.output, Lines(testing::ScreenWith(test.rows_from_8)));
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PlainRuns,
    ::testing::Values(PlainCase{"UsageWithNoInput", {}, std::nullopt, UsageRows(false), 0},
                      PlainCase{"UnknownCommand", {"x"}, std::nullopt, UsageRows(true), 2},
                      PlainCase{"AddWithFilesMissing",
                                {"a"},
                                std::nullopt,
                                OperationRows({"ADDING THE IMPS TO DUKE3D!", "",
                                               "The file TILESWAP.DA1 is missing",
                                               "The IMPS could NOT be added."}),
                                1},
                      PlainCase{"OneByteOfInput", {"?"}, std::string("y"), UsageRows(false), 0},
                      PlainCase{"EmptyInputPipe", {}, std::string(), UsageRows(false), 0}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST(PlainRun, EndsWithoutReadingAKeyWhileTheInputStaysOpen) {
  TemporaryFolder folder;
  // The input stays open and empty: a key wait would never end.
  PipedProgram program({}, folder.Path(), std::string(), true);
  const PipedRun run = program.Finish();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Lines(testing::ScreenWith(UsageRows(false))));
}

// An add held at one read of its first copy, the archive's 56th, with its
// output into a pipe. A dot comes before every 11th block is read, so five
// dots of the first bar are out, and the sixth is eleven reads away.
constexpr int kHeldAtRead = 56;
constexpr std::size_t kDotsBeforeTheHold = (kHeldAtRead - 1) / 11;

class HeldAdd : public ::testing::TestWithParam<PlainInput> {};

TEST_P(HeldAdd, HasWrittenItsTextSoFarAndEndsByItselfLeavingTheTerminalAlone) {
  if (const auto why = HeldPlainRun::WhyUnavailable()) GTEST_SKIP() << *why;
  GameFolder folder;
  folder.Write("DUKE3D.GRP", PatternBytes(kRegionEnd + 100, 1));
  folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
  HeldPlainRun run({"A"}, folder.Path(), GetParam(), "DUKE3D.GRP", kHeldAtRead);

  const std::optional<std::string> held = run.OutputWhenStopped();
  ASSERT_TRUE(held) << "the run ended before its hold";
  const std::string expected =
      Lines(testing::ScreenWith(OperationRows(testing::AddLinesWithBackupStage())));
  // Everything up to the first bar's opening bracket, and the dots so far.
  const std::string streamed =
      expected.substr(0, expected.find('[') + 1) + std::string(kDotsBeforeTheHold, '.');
  EXPECT_EQ(*held, streamed);
  if (GetParam() == PlainInput::Terminal) {
    EXPECT_TRUE(tileswap::testing::SameSettings(run.SettingsNow(), run.SettingsBeforeStart()))
        << "the terminal was changed during the run";
  }

  run.Continue();
  const PipedRun ended = run.Finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.output, expected);
  if (GetParam() == PlainInput::Terminal) {
    EXPECT_TRUE(tileswap::testing::SameSettings(run.SettingsNow(), run.SettingsBeforeStart()));
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HeldAdd,
                         ::testing::Values(PlainInput::Terminal, PlainInput::Nothing),
                         [](const ::testing::TestParamInfo<PlainInput>& info) {
                           return std::string(info.param == PlainInput::Terminal ? "Terminal"
                                                                                 : "Nothing");
                         });

}  // namespace
}  // namespace tileswap::end_to_end
