// The built program with pipes for its input and output: plain lines, no
// control sequences, and no key to wait for at the end of the input.
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "end_to_end/run_support.h"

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
  EXPECT_EQ(run.output, Lines(ScreenRows(test.rows_from_8)));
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

TEST(PlainRun, ShowsTheScreenBeforeTheWaitAndStopsOnASignal) {
  TemporaryFolder folder;
  // The input stays open and empty: the program waits until it is stopped.
  PipedProgram program({}, folder.Path(), std::string(), true);
  ASSERT_TRUE(program.WaitForOutput("Press a key...\n"));
  program.Signal(SIGINT);
  const PipedRun run = program.Finish();
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.output, Lines(ScreenRows(UsageRows(false))));  // written once
}

}  // namespace
}  // namespace tileswap::end_to_end
