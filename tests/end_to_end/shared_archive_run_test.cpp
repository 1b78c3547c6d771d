// Two game folders that share one archive through a symbolic link (Y's
// DUKE3D.GRP links to X's), as a player keeps one archive for two setups.
// A first run in one folder is held by strace in one of its copies; a
// second add or restore in the other folder, started meanwhile, ends with
// error 70 and touches nothing, and the first then completes as if alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/held_plain_run.h"

namespace tileswap::end_to_end {
namespace {

// The read of its copy at which the first run is held.
constexpr int kHeldAtRead = 50;

struct SharedCase {
  const char* name;
  bool first_in_x;  // else in Y, through the link
  const char* first_command;
  const char* held_reading;    // the file whose copy the first run is in
  const char* second_command;  // in the other folder
};

void PrintTo(const SharedCase& test, std::ostream* out) {
  *out << test.name;
}

// Every file of a folder, read through links.
struct Snapshot {
  std::vector<std::string> names;
  std::vector<Bytes> contents;
};

Snapshot Take(const GameFolder& folder) {
  Snapshot snapshot{folder.Names(), {}};
  for (const std::string& name : snapshot.names)
    snapshot.contents.push_back(folder.Read(name));
  return snapshot;
}

::testing::AssertionResult Untouched(const GameFolder& folder, const Snapshot& before) {
  const Snapshot now = Take(folder);
  if (now.names != before.names) return ::testing::AssertionFailure() << "its names changed";
  for (std::size_t index = 0; index < now.names.size(); ++index) {
    const auto same = SameBytes(now.contents[index], before.contents[index]);
    if (!same) return ::testing::AssertionFailure() << now.names[index] << " " << same.message();
  }
  return ::testing::AssertionSuccess();
}

class SharedArchive : public ::testing::TestWithParam<SharedCase> {};

TEST_P(SharedArchive, ASecondRunInTheOtherFolderEndsWithSeventyAndTouchesNothing) {
  if (const auto why = HeldPlainRun::WhyUnavailable()) GTEST_SKIP() << *why;
  const SharedCase& test = GetParam();
  GameFolder x;
  GameFolder y;
  const Bytes original = PatternBytes(kRegionEnd + 3000, 1);
  const Bytes x_data = PatternBytes(kRegionLength, 2);
  const Bytes y_data = PatternBytes(kRegionLength, 4);
  x.Write("DUKE3D.GRP", original);
  x.Write("TILESWAP.DA1", x_data);
  std::filesystem::create_symlink(x.Path() / "DUKE3D.GRP", y.Path() / "DUKE3D.GRP");
  y.Write("TILESWAP.DA1", y_data);
  GameFolder& first_folder = test.first_in_x ? x : y;
  GameFolder& second_folder = test.first_in_x ? y : x;
  const bool first_restores = std::string(test.first_command) == "R";
  Bytes archive = original;
  if (first_restores) {
    // The first folder's earlier add.
    first_folder.Write("TILESWAP.DA2", Slice(original, kRegionStart, kRegionEnd));
    archive = WithRegion(original, test.first_in_x ? x_data : y_data);
    x.Write("DUKE3D.GRP", archive);
  }
  // A backup of the second folder's own, which a restore there would write.
  if (std::string(test.second_command) == "R") {
    second_folder.Write("TILESWAP.DA2", PatternBytes(kRegionLength, 5));
  }

  HeldPlainRun first({test.first_command}, first_folder.Path(), PlainInput::Nothing,
                     test.held_reading, kHeldAtRead);
  ASSERT_TRUE(first.OutputWhenStopped()) << "the first run ended before its hold:\n"
                                         << first.Finish().output;
  const Snapshot x_before = Take(x);
  const Snapshot y_before = Take(y);

  const PipedRun second = second_folder.Run({test.second_command});
  EXPECT_EQ(second.status, 3) << second.output;
  EXPECT_EQ(LastLine(second.output).rfind("Error 70 at pgm-ctr: ", 0), 0u) << second.output;
  EXPECT_EQ(second.errors.rfind("tileswap: error 70 ", 0), 0u) << second.errors;
  EXPECT_TRUE(Untouched(x, x_before)) << "folder X, the archive with it";
  EXPECT_TRUE(Untouched(y, y_before)) << "folder Y";
  EXPECT_TRUE(std::filesystem::is_symlink(y.Path() / "DUKE3D.GRP"));

  first.Continue();
  const PipedRun finished = first.Finish();
  EXPECT_EQ(finished.status, 0) << finished.output;
  const Bytes expected =
      first_restores ? original : WithRegion(original, test.first_in_x ? x_data : y_data);
  EXPECT_TRUE(SameBytes(x.Read("DUKE3D.GRP"), expected)) << "the archive after the first run";
  EXPECT_TRUE(
      SameBytes(first_folder.Read("TILESWAP.DA2"), Slice(original, kRegionStart, kRegionEnd)))
      << "the first folder's backup";
  EXPECT_FALSE(first_folder.Has("TILESWAP.DA2.partial"));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SharedArchive,
    ::testing::Values(
        // The first add in its backup stage, reading the archive.
        SharedCase{"AddInXBackingUpThenAddInY", true, "A", "DUKE3D.GRP", "A"},
        SharedCase{"AddInXBackingUpThenRestoreInY", true, "A", "DUKE3D.GRP", "R"},
        // The first add in its write stage, reading the data file into the
        // archive.
        SharedCase{"AddInXWritingThenAddInY", true, "A", "TILESWAP.DA1", "A"},
        SharedCase{"RestoreInXWritingThenAddInY", true, "R", "TILESWAP.DA2", "A"},
        // The first run reaches the archive through the link.
        SharedCase{"AddInYBackingUpThenAddInX", false, "A", "DUKE3D.GRP", "A"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::end_to_end
