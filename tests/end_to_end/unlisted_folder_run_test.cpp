// A game folder that may be written and searched but not listed (mode 333,
// as a drop folder is), used by a user who is not root: the add and the
// restore work as anywhere else, and a second run beside a first one held
// in its copy still ends with 70.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/held_plain_run.h"

namespace tileswap::end_to_end {
namespace {

// The read of the archive at which the first run is held.
constexpr int kHeldAtRead = 50;
constexpr uid_t kNobody = 65534;

std::string LastLine(std::string output) {
  while (!output.empty() && output.back() == '\n')
    output.pop_back();
  return output.substr(output.rfind('\n') + 1);
}

class UnlistedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to hand the archive to another user";
    if (::access(kAsNobody.front().c_str(), X_OK) != 0)
      GTEST_SKIP() << "needs " << kAsNobody.front();
    folder.Write("DUKE3D.GRP", archive);
    folder.Write("TILESWAP.DA1", imps);
    // Only the archive's owner may give it its date.
    ASSERT_EQ(::chown((folder.Path() / "DUKE3D.GRP").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0333), 0);
  }

  std::string Expected(const testing::Rows& lines) const {
    return PlainScreen(ScreenRows(OperationRows(lines)));
  }

  GameFolder folder;
  Bytes archive = PatternBytes(kRegionEnd + 3000, 1);
  Bytes imps = PatternBytes(kRegionLength, 2);
};

TEST_F(UnlistedFolder, AddAndRestoreSucceed) {
  const PipedRun add = folder.Run({"A"}, kAsNobody);
  EXPECT_EQ(add.status, 0) << add.output << add.errors;
  EXPECT_EQ(add.output, Expected(testing::AddLinesWithBackupStage()));
  EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps)));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd)));
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());

  const PipedRun restore = folder.Run({"R"}, kAsNobody);
  EXPECT_EQ(restore.status, 0) << restore.output << restore.errors;
  EXPECT_EQ(restore.output, Expected(testing::RestoreLines()));
  EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), archive));
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"}));
}

TEST_F(UnlistedFolder, ASecondRunBesideAHeldOneEndsWithSeventyAndTouchesNothing) {
  if (const auto why = HeldPlainRun::WhyUnavailable()) GTEST_SKIP() << *why;
  HeldPlainRun first({"A"}, folder.Path(), PlainInput::Nothing, "DUKE3D.GRP", kHeldAtRead,
                     kAsNobody);
  ASSERT_TRUE(first.OutputWhenStopped()) << "the first run ended before its hold:\n"
                                         << first.Finish().output;

  for (const char* command : {"A", "R"}) {
    SCOPED_TRACE(command);
    const std::vector<std::string> names = folder.Names();
    const Bytes partial = folder.Read("TILESWAP.DA2.partial");
    const PipedRun second = folder.Run({command}, kAsNobody);
    EXPECT_EQ(second.status, 3) << second.output;
    EXPECT_EQ(LastLine(second.output).rfind("Error 70 at pgm-ctr: ", 0), 0u) << second.output;
    EXPECT_EQ(second.errors.rfind("tileswap: error 70 ", 0), 0u) << second.errors;
    EXPECT_EQ(folder.Names(), names);
    EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), archive));
    EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2.partial"), partial)) << "the first run's copy";
  }

  first.Continue();
  const PipedRun finished = first.Finish();
  EXPECT_EQ(finished.status, 0) << finished.output;
  EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps)));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd)));
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
}

}  // namespace
}  // namespace tileswap::end_to_end
