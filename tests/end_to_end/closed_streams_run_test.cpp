// The real program started with some of its standard streams closed, as a
// careless script or service manager may start it (`tileswap A <&- >&-`).
// The files it opens must never take the place of a closed stream: the
// screen goes nowhere, and the game files hold exactly what they should.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "support/child_process.h"

namespace tileswap::end_to_end {
namespace {

struct ClosedCase {
  const char* name;
  std::vector<int> closed;  // of 0, 1 and 2
};

void PrintTo(const ClosedCase& test, std::ostream* out) {
  *out << test.name;
}

// Runs the program with `arguments` in `folder`, the streams of `closed`
// closed and the others on the null device; its exit status, or minus the
// signal that ended it.
int RunWithStreamsClosed(const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments,
                         const std::vector<int>& closed) {
  const testing::ExecStrings argv(ProgramCommand({}, arguments));
  const std::string folder_text = folder.string();
  const pid_t child = ::fork();
  if (child < 0) ADD_FAILURE() << "fork";
  if (child == 0) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null != stream) {
        ::dup2(null, stream);
        ::close(null);
      }
    }
    for (const int stream : closed)
      ::close(stream);
    testing::StartInChild(folder_text.c_str(), argv.Data());
  }
  return testing::WaitForChild(child);
}

class ClosedStreams : public ::testing::TestWithParam<ClosedCase> {
 protected:
  void SetUp() override {
    folder.Write("DUKE3D.GRP", archive);
    folder.Write("TILESWAP.DA1", imps);
  }

  GameFolder folder;
  Bytes archive = PatternBytes(kRegionEnd + 3000, 1);
  Bytes imps = PatternBytes(kRegionLength, 2);
};

TEST_P(ClosedStreams, AddAndRestoreWriteOnlyTheRegion) {
  ASSERT_EQ(RunWithStreamsClosed(folder.Path(), {"A"}, GetParam().closed), 0);
  EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps)));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA1"), imps));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd)));
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());

  ASSERT_EQ(RunWithStreamsClosed(folder.Path(), {"R"}, GetParam().closed), 0);
  EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), archive));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA1"), imps));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd)));
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"}));
}

INSTANTIATE_TEST_SUITE_P(Streams, ClosedStreams,
                         ::testing::Values(ClosedCase{"InputAndOutput", {0, 1}},
                                           ClosedCase{"Output", {1}}, ClosedCase{"Input", {0}},
                                           ClosedCase{"Errors", {2}},
                                           ClosedCase{"AllThree", {0, 1, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::end_to_end
