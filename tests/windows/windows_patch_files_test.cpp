// The add and restore operations on real files of a Windows folder, with the
// console model in memory: the bytes, the backup, the frozen stamp as it
// reads back in local time, and the answers to missing or read-only files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "patch/operations.h"
#include "patch/patch_region.h"
#include "real_files.h"
#include "support/model_run.h"
#include "support/scratch_folder.h"

namespace tileswap::patch {
namespace {

using ::testing::Contains;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using namespace ::tileswap::testing;

// 4321 bytes beyond the region, so the tests also see that the bytes after it stay as they were.
constexpr std::size_t kArchiveSize = kRegionStart + kRegionLength + 4321;

// The archive must be at least kRegionStart + kRegionLength bytes long.
Bytes Region(const Bytes& archive) {
  return Bytes(archive.begin() + kRegionStart, archive.begin() + kRegionStart + kRegionLength);
}

class WindowsPatchTest : public ::testing::Test {
 protected:
  // Only the archive and the imps file are written: there is no backup yet.
  void MakeGameFolder() {
    WriteWholeFile("DUKE3D.GRP", archive_);
    WriteWholeFile("TILESWAP.DA1", imps_);
  }

  Outcome Add() { return AddImps(run_.console, run_.files); }
  Outcome Restore() { return RestoreTroopers(run_.console, run_.files); }

  ScratchFolder folder_;
  const Bytes archive_ = PatternBytes(kArchiveSize, 3);
  const Bytes imps_ = PatternBytes(kRegionLength, 11);
  std::unique_ptr<files::FileSystem> system_ = files::NewPlatformFileSystem();
  // Declared after system_, whose object its initializer takes.
  ModelRun run_{*system_};
};

// The stamp must be a whole second (its ticks a multiple of kTicksPerSecond) and read back in
// local time as the fixed text; a failed ASSERT returns only from this helper.
void ExpectFrozenStamp(const std::filesystem::path& name) {
  const auto modified = ModifiedTicks(name);
  ASSERT_TRUE(modified.has_value());
  EXPECT_EQ(*modified % kTicksPerSecond, 0u);
  EXPECT_EQ(LocalText(TimeOfTicks(*modified)), "1996-04-19 13:30:30");
}

TEST_F(WindowsPatchTest, AddSavesTheRegionWritesTheImpsAndFreezesTheStamp) {
  MakeGameFolder();
  ASSERT_EQ(Add(), Outcome::Done);

  // Expected archive: the original bytes with the imps copied over the region.
  Bytes expected = archive_;
  std::copy(imps_.begin(), imps_.end(), expected.begin() + kRegionStart);
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), expected);
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), Region(archive_));
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"));
  ExpectFrozenStamp("DUKE3D.GRP");
  // No channel is left open once the add is done.
  EXPECT_EQ(run_.files.OpenCount(), 0u);
}

TEST_F(WindowsPatchTest, RestoreAfterAddGivesTheArchiveBackWithTheFrozenStamp) {
  MakeGameFolder();
  ASSERT_EQ(Add(), Outcome::Done);
  ASSERT_EQ(Restore(), Outcome::Done);

  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), archive_);
  ExpectFrozenStamp("DUKE3D.GRP");
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), Region(archive_)) << "the backup is never rewritten";
}

// The lower-case files keep their names, while the backup it creates has the upper-case name.
TEST_F(WindowsPatchTest, FilesInLowerCaseAreFoundAndKeepTheirNames) {
  WriteWholeFile("duke3d.grp", archive_);
  WriteWholeFile("tileswap.da1", imps_);
  ASSERT_EQ(Add(), Outcome::Done);

  EXPECT_THAT(FolderNames(), UnorderedElementsAre("duke3d.grp", "tileswap.da1", "TILESWAP.DA2"));
  EXPECT_EQ(Region(ReadWholeFile("duke3d.grp")), imps_);
  ExpectFrozenStamp("duke3d.grp");
}

struct MissingCase {
  const char* name;
  bool archive;
  bool imps;
  bool backup;
  bool restore;  // else add
};

class WindowsMissingTest : public WindowsPatchTest,
                           public ::testing::WithParamInterface<MissingCase> {};

// Each case leaves out one file its operation needs; the answer is FileMissing and the folder
// listing stays as it was.
TEST_P(WindowsMissingTest, OperationStopsBeforeOpeningAnything) {
  const MissingCase& c = GetParam();
  if (c.archive) WriteWholeFile("DUKE3D.GRP", archive_);
  if (c.imps) WriteWholeFile("TILESWAP.DA1", imps_);
  if (c.backup) WriteWholeFile("TILESWAP.DA2", Region(archive_));
  const auto before = FolderNames();

  EXPECT_EQ(c.restore ? Restore() : Add(), Outcome::FileMissing);
  EXPECT_EQ(FolderNames(), before) << "nothing created";
  // When an archive exists, its bytes are checked too.
  if (c.archive) {
    EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), archive_);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WindowsMissingTest,
    ::testing::Values(MissingCase{"AddWithoutArchive", false, true, false, false},
                      MissingCase{"AddWithoutImps", true, false, false, false},
                      MissingCase{"RestoreWithoutBackup", true, true, false, true},
                      MissingCase{"RestoreWithoutArchive", false, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsPatchTest, ReadOnlyArchiveEndsTheAddWithError75AndKeepsItsBytes) {
  if (!ReadOnlyFilesAreEnforced()) {
    if (ReadOnlyTestsRequired()) FAIL() << "read-only files are writable here";
    GTEST_SKIP() << "read-only files are writable here (run without root's privileges)";
  }
  MakeGameFolder();
  WriteWholeFile("TILESWAP.DA2", Region(archive_));  // the backup stage is passed over
  ASSERT_TRUE(AddAttributes("DUKE3D.GRP", FILE_ATTRIBUTE_READONLY));
  // A key is queued first, so the run's key wait has one to take.
  run_.keyboard.Type('k');
  const auto status = run_.Run(" A");

  EXPECT_EQ(status, front::ExitStatus::Fatal);
  // Only the start of the report is fixed here; the position after it is not checked.
  EXPECT_THAT(run_.Lines(), Contains(StartsWith("Error 75 at pgm-ctr:")));
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), archive_);
  // Even after the fatal end, no channel is left open.
  EXPECT_EQ(run_.files.OpenCount(), 0u);
}

}  // namespace
}  // namespace tileswap::patch
