// A game folder that may be written and searched but not listed (mode 333,
// as a drop folder is), used by a user who is not root: the add and the
// restore work as anywhere else, and a second run beside a first one held
// in its copy touches nothing.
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
    return PlainScreen(testing::ScreenWith(OperationRows(lines)));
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

// Such a folder cannot be opened to be locked, so the runs keep apart by
// the claim of the archive alone, taken when a run opens it: a second run
// that would open it gets 70. A restore beside an add that is still making
// the backup finds no backup, says so and touches nothing.
struct BesideCase {
  const char* name;
  const char* held_reading;  // the file whose read holds the first run
  const char* command;       // the second run's
  int status;
  const char* line;  // a line the second run shows
};

void PrintTo(const BesideCase& test, std::ostream* out) {
  *out << test.name;
}

class UnlistedFolderBeside : public UnlistedFolder,
                             public ::testing::WithParamInterface<BesideCase> {};

TEST_P(UnlistedFolderBeside, ASecondRunBesideAHeldOneTouchesNothing) {
  const BesideCase& test = GetParam();
  if (const auto why = HeldPlainRun::WhyUnavailable()) GTEST_SKIP() << *why;
  HeldPlainRun first({"A"}, folder.Path(), PlainInput::Nothing, test.held_reading, kHeldAtRead,
                     kAsNobody);
  ASSERT_TRUE(first.OutputWhenStopped()) << "the first run ended before its hold:\n"
                                         << first.Finish().output;

  const std::vector<std::string> names = folder.Names();
  std::vector<Bytes> contents;
  for (const std::string& name : names)
    contents.push_back(folder.Read(name));
  const PipedRun second = folder.Run({test.command}, kAsNobody);
  EXPECT_EQ(second.status, test.status) << second.output << second.errors;
  EXPECT_NE(second.output.find(std::string("\n") + test.line + "\n"), std::string::npos)
      << second.output;
  EXPECT_EQ(folder.Names(), names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(SameBytes(folder.Read(names[i]), contents[i])) << names[i];
  }

  first.Continue();
  const PipedRun finished = first.Finish();
  EXPECT_EQ(finished.status, 0) << finished.output;
  EXPECT_TRUE(SameBytes(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps)));
  EXPECT_TRUE(SameBytes(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd)));
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
}

INSTANTIATE_TEST_SUITE_P(Runs, UnlistedFolderBeside,
                         ::testing::Values(BesideCase{"AddBesideTheBackupStage", "DUKE3D.GRP", "A",
                                                      3, "Error 70 at pgm-ctr: 301"},
                                           BesideCase{"RestoreBesideTheBackupStage", "DUKE3D.GRP",
                                                      "R", 1, "The TROOPER could NOT be restored."},
                                           BesideCase{"AddBesideTheWriteStage", "TILESWAP.DA1", "A",
                                                      3, "Error 70 at pgm-ctr: 312"},
                                           BesideCase{"RestoreBesideTheWriteStage", "TILESWAP.DA1",
                                                      "R", 3, "Error 70 at pgm-ctr: 402"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::end_to_end
