// The add and restore operations, in-process on a folder held in memory:
// their screens, the exact bytes of the three files and their time stamps.
#include <gtest/gtest.h>

#include "patch_test_folder.h"

namespace tileswap::patch {
namespace {

// Each test gets a fresh in-memory folder through PatchFolder. The three byte patterns are built
// with different pattern arguments, so comparisons can tell apart bytes that came from the
// archive, the data file or the backup.
class OperationsTest : public ::testing::Test, public PatchFolder {
 protected:
  Bytes archive = PatternBytes(kFullArchiveSize, 1);
  Bytes imps = PatternBytes(kRegionLength, 2);
  Bytes saved = PatternBytes(kRegionLength, 3);

  // Only the archive and the data file are put here, with no TILESWAP.DA2, so an add run on this
  // folder takes the backup stage. Tests that need a backup put it themselves.
  void PutGameFolder() {
    Put("DUKE3D.GRP", archive);
    Put("TILESWAP.DA1", imps);
  }
  // The archive as it should be with `region` in its region.
  Bytes ArchiveWith(const Bytes& region) const {
    // The caller must make sure `archive` holds at least kRegionStart + region.size() bytes,
    // because std::copy overwrites in place and does not grow the vector.
    Bytes expected = archive;
    std::copy(region.begin(), region.end(), expected.begin() + kRegionStart);
    return expected;
  }
};

// With no backup in the folder, the add first copies the archive's region into TILESWAP.DA2 and
// then writes the data file over that region.
TEST_F(OperationsTest, FirstAddSavesTheRegionThenWritesTheImps) {
  PutGameFolder();
  EXPECT_EQ(AddImps(console, files), Outcome::Done);

  EXPECT_EQ(Lines(), testing::AddLinesWithBackupStage());
  EXPECT_EQ(console.CursorPosition(), (console::Cursor{15, 1}));
  EXPECT_EQ(Get("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(imps));
  EXPECT_EQ(Get("TILESWAP.DA1"), imps);
  // Each file ends with its own stamp. The archive gets the frozen instant, the new backup gets
  // the folder's current time, and the data file, which is only read, keeps kPutStamp.
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), FrozenLocalInstant());
  EXPECT_EQ(folder.Modified("TILESWAP.DA2"), folder.now);
  EXPECT_EQ(folder.Modified("TILESWAP.DA1"), kPutStamp);
  EXPECT_EQ(folder.Names().size(), 3u) << "no temporary file is left";
  EXPECT_EQ(files.OpenCount(), 0u);
  // After the operation no file of `files` is open, but its claims keep two handles open. They are
  // released only by EndRun below.
  EXPECT_EQ(folder.OpenHandles(), 2u) << "the claims alone, until the run ends";
  EXPECT_TRUE(files.HoldsClaim());
  EXPECT_TRUE(folder.FileClaimed("DUKE3D.GRP")) << "the archive is claimed as well";
  files.EndRun();
  EXPECT_EQ(folder.OpenHandles(), 0u);
  EXPECT_FALSE(folder.Claimed());
  EXPECT_FALSE(folder.FileClaimed("DUKE3D.GRP"));
}

TEST_F(OperationsTest, AddWithABackupLeavesTheBackupAlone) {
  PutGameFolder();
  // The backup is given a stamp that differs from kPutStamp, so any write or re-stamp of it shows
  // in the time check.
  Put("TILESWAP.DA2", saved, 700'000'000);
  EXPECT_EQ(AddImps(console, files), Outcome::Done);

  EXPECT_EQ(Lines(), testing::AddLinesWithoutBackupStage());
  EXPECT_EQ(Get("TILESWAP.DA2"), saved);
  EXPECT_EQ(folder.Modified("TILESWAP.DA2"), 700'000'000);
  EXPECT_TRUE(WritesTo("TILESWAP.DA2").empty());
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(imps));
  // Only one copy runs here, the write stage, which reads the data file. The archive's region is
  // not read because no backup is made.
  EXPECT_EQ(requests.Count(SystemCall::Read), kBlockCount) << "only the data file is read";
}

TEST_F(OperationsTest, RestorePutsTheBackupBack) {
  // The archive already carries the imps, so a restore that left the region alone would fail the
  // comparison with ArchiveWith(saved).
  Put("DUKE3D.GRP", ArchiveWith(imps));
  Put("TILESWAP.DA2", saved);
  EXPECT_EQ(RestoreTroopers(console, files), Outcome::Done);

  EXPECT_EQ(Lines(), testing::RestoreLines());
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(saved));
  EXPECT_EQ(Get("TILESWAP.DA2"), saved);
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), FrozenLocalInstant());
  EXPECT_FALSE(Has("TILESWAP.DA1")) << "the restore needs no data file";
}

TEST_F(OperationsTest, AddThenRestoreGivesBackTheArchiveByteForByte) {
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  // This guards the final check. If the add had changed nothing, the round trip below would pass
  // without proving anything.
  ASSERT_NE(Get("DUKE3D.GRP"), archive);
  ASSERT_EQ(RestoreTroopers(console, files), Outcome::Done);
  EXPECT_EQ(Get("DUKE3D.GRP"), archive);
}

TEST_F(OperationsTest, SecondAddKeepsTheFirstBackup) {
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  const Bytes first_backup = Get("TILESWAP.DA2");
  // The data file is changed before the second add, so the archive's new region shows that the
  // write stage ran while the existing backup was left as it was.
  Put("TILESWAP.DA1", saved);  // other replacement bytes, to see them arrive
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  EXPECT_EQ(Get("TILESWAP.DA2"), first_backup);
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(saved));
}

TEST_F(OperationsTest, AddAfterTheBackupWasDeletedSavesWhatTheRegionHoldsNow) {
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  // Removing the backup makes the second add take the backup stage again. At that point the region
  // already holds the imps, so the imps are what gets saved.
  ASSERT_TRUE(folder.Remove("TILESWAP.DA2").ok());
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  EXPECT_EQ(Get("TILESWAP.DA2"), imps);
}

TEST_F(OperationsTest, EveryCopyIs260ReadsAnd260WritesOfAtMost1024Bytes) {
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  // An add with a backup stage makes two copies, archive to backup and then data file to archive,
  // with kBlockCount reads and kBlockCount writes each.
  EXPECT_EQ(requests.Count(SystemCall::Read), 2 * kBlockCount);
  EXPECT_EQ(requests.Count(SystemCall::Write), 2 * kBlockCount);
  for (const testing::Request& request : requests.Requests()) {
    if (request.call == SystemCall::Write) {
      EXPECT_EQ(request.size, 1024u);
    }
  }
  // Every write to the archive must fall within [kRegionStart, kRegionEnd), so no byte outside the
  // region is touched.
  for (const testing::Request& write : WritesTo("DUKE3D.GRP")) {
    EXPECT_GE(write.offset, kRegionStart);
    EXPECT_LE(write.offset + static_cast<std::int64_t>(write.size),
              static_cast<std::int64_t>(kRegionEnd));
  }
}

// A file system that answers some reads and writes with fewer bytes than
// asked (network and FUSE file systems may): the copies still end whole,
// at the cost of one more request for each short answer alone.
TEST_F(OperationsTest, ShortAnswersStillGiveWholeCopies) {
  PutGameFolder();
  // Reads of the backup stage, of the write stage; writes of each stage.
  const int short_reads[] = {1, 137, kBlockCount + 5, 2 * kBlockCount};
  const int short_writes[] = {2, kBlockCount, kBlockCount + 200};
  const std::size_t answers[] = {1, 1023, 512};
  int made = 0;
  // `made` keeps counting across both loops, so the answers cycle. The four reads get 1, 1023, 512
  // and 1 bytes, and the three writes get 1023, 512 and 1.
  for (const int nth : short_reads)
    faults.FailAt(SystemCall::Read, nth, testing::ShortAnswer(answers[made++ % 3]));
  for (const int nth : short_writes)
    faults.FailAt(SystemCall::Write, nth, testing::ShortAnswer(answers[made++ % 3]));

  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  EXPECT_EQ(Get("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(imps));
  EXPECT_EQ(Lines(), testing::AddLinesWithBackupStage());
  // Each short answer costs exactly one extra request for the rest of its block, so the totals are
  // 2 * kBlockCount + 4 reads and 2 * kBlockCount + 3 writes.
  EXPECT_EQ(requests.Count(SystemCall::Read), 2 * kBlockCount + std::size(short_reads));
  EXPECT_EQ(requests.Count(SystemCall::Write), 2 * kBlockCount + std::size(short_writes));
}

// The files' edge cases: sources that end inside the region, and a region
// that lies beyond the archive's end.
TEST_F(OperationsTest, ArchiveOfExactlyTheRegionsEndKeepsItsLength) {
  // This archive ends exactly at the region's end, so writing the region must neither truncate the
  // file nor extend it.
  archive.resize(kRegionEnd);
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  EXPECT_EQ(Get("DUKE3D.GRP").size(), kRegionEnd);
  EXPECT_EQ(Get("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(imps));
}

TEST_F(OperationsTest, OnlyTheFirstRegionLengthOfALongerDataFileArrives) {
  // The data file is 5000 bytes longer than the region. Only its first kRegionLength bytes may
  // reach the archive.
  imps = PatternBytes(kRegionLength + 5000, 2);
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  EXPECT_EQ(Get("DUKE3D.GRP"), ArchiveWith(Slice(imps, 0, kRegionLength)));
}

TEST_F(OperationsTest, ArchiveShorterThanTheRegionStartGetsAnEmptyBackupAndGrows) {
  // This archive is 1000 bytes long, which is below kRegionStart. The backup copy then finds
  // nothing to save, and the write stage places the imps beyond the old end.
  archive.resize(1000);
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  EXPECT_TRUE(Has("TILESWAP.DA2"));
  EXPECT_TRUE(Get("TILESWAP.DA2").empty());
  const Bytes grown = Get("DUKE3D.GRP");
  ASSERT_EQ(grown.size(), kRegionEnd);
  // Only the old 1000 bytes and the region are compared. The bytes of the gap between them are not
  // checked.
  EXPECT_EQ(Slice(grown, 0, 1000), archive);
  EXPECT_EQ(Slice(grown, kRegionStart, kRegionEnd), imps);
  EXPECT_EQ(Lines(), testing::AddLinesWithBackupStage()) << "the bars fill all the same";
}

TEST_F(OperationsTest, ShortDataFileWritesOnlyWhatItHolds) {
  // The data file holds 3000 bytes, so the region keeps the archive's old bytes after the first
  // 3000.
  imps.resize(3000);
  PutGameFolder();
  ASSERT_EQ(AddImps(console, files), Outcome::Done);
  Bytes expected = archive;
  std::copy(imps.begin(), imps.end(), expected.begin() + kRegionStart);
  EXPECT_EQ(Get("DUKE3D.GRP"), expected);
  EXPECT_EQ(Lines(), testing::AddLinesWithBackupStage());
}

TEST_F(OperationsTest, EmptyBackupRestoresNothingYetReportsSuccessAndFreezesTheStamp) {
  // The stamp 900'000'000 differs from the frozen instant, so the check below shows that the
  // restore re-stamps the archive even though it writes no bytes.
  Put("DUKE3D.GRP", archive, 900'000'000);
  Put("TILESWAP.DA2", {});
  EXPECT_EQ(RestoreTroopers(console, files), Outcome::Done);
  EXPECT_EQ(Get("DUKE3D.GRP"), archive);
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), FrozenLocalInstant());
  EXPECT_EQ(Lines(), testing::RestoreLines());
}

// Each name in `present` gets 100 bytes of pattern 9. `lines` is the whole expected screen, head
// included.
struct MissingCase {
  const char* name;
  bool add;  // else restore
  std::vector<std::string> present;
  std::vector<std::string> lines;
};

class MissingFileTest : public ::testing::TestWithParam<MissingCase>, public PatchFolder {};

// The missing file is found before any open or create. Every present file therefore keeps its
// bytes and its kPutStamp, and the cursor ends at column 1.
TEST_P(MissingFileTest, AnswersInItsOwnWordsAndTouchesNothing) {
  const MissingCase& c = GetParam();
  for (const auto& name : c.present)
    Put(name, PatternBytes(100, 9));
  const Outcome outcome = c.add ? AddImps(console, files) : RestoreTroopers(console, files);
  EXPECT_EQ(outcome, Outcome::FileMissing);
  EXPECT_EQ(Lines(), c.lines);
  EXPECT_EQ(folder.Names().size(), c.present.size());
  for (const auto& name : c.present) {
    EXPECT_EQ(Get(name), PatternBytes(100, 9));
    EXPECT_EQ(folder.Modified(name), kPutStamp);
  }
  EXPECT_EQ(requests.Count(SystemCall::Open) + requests.Count(SystemCall::Create), 0)
      << "nothing is opened";
  EXPECT_EQ(console.Column(), 1);
}

const std::vector<std::string> kAddHead = {"ADDING THE IMPS TO DUKE3D!", ""};
const std::vector<std::string> kRestoreHead = {"RESTORING THE DUKE3D-TROOPER", ""};

// `head` is taken by value, so the shared kAddHead and kRestoreHead stay unchanged from case to
// case.
std::vector<std::string> With(std::vector<std::string> head,
                              std::initializer_list<std::string> rest) {
  head.insert(head.end(), rest);
  return head;
}

// When both files are missing, an add reports TILESWAP.DA1 and a restore reports TILESWAP.DA2, not
// the archive. The lambda turns each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, MissingFileTest,
    ::testing::Values(
        MissingCase{
            "AddWithoutDataFile",
            true,
            {"DUKE3D.GRP", "TILESWAP.DA2"},
            With(kAddHead, {"The file TILESWAP.DA1 is missing", "The IMPS could NOT be added."})},
        MissingCase{"AddWithoutArchive",
                    true,
                    {"TILESWAP.DA1"},
                    With(kAddHead, {"The file DUKE3D.GRP is missing",
                                    "You have to start TILESWAP.EXE in the DUKE3D-directory",
                                    "The IMPS could NOT be added."})},
        MissingCase{
            "AddWithNeither",
            true,
            {},
            With(kAddHead, {"The file TILESWAP.DA1 is missing", "The IMPS could NOT be added."})},
        MissingCase{"RestoreWithoutBackup",
                    false,
                    {"DUKE3D.GRP", "TILESWAP.DA1"},
                    With(kRestoreHead, {"The file TILESWAP.DA2 is missing",
                                        "The TROOPER could NOT be restored."})},
        MissingCase{"RestoreWithoutArchive",
                    false,
                    {"TILESWAP.DA2"},
                    With(kRestoreHead, {"The file DUKE3D.GRP is missing",
                                        "You have to start TILESWAP.EXE in the DUKE3D-directory",
                                        "The TROOPERS could NOT be restored."})},
        MissingCase{"RestoreWithNeither",
                    false,
                    {},
                    With(kRestoreHead, {"The file TILESWAP.DA2 is missing",
                                        "The TROOPER could NOT be restored."})}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory with the archive's name counts as a missing archive. Lines()[2] is the first line
// after the two head lines.
TEST_F(OperationsTest, ADirectoryNamedLikeTheArchiveIsNotThere) {
  Put("TILESWAP.DA1", imps);
  folder.PutDirectory("DUKE3D.GRP");
  EXPECT_EQ(AddImps(console, files), Outcome::FileMissing);
  EXPECT_EQ(Lines()[2], "The file DUKE3D.GRP is missing");
}

}  // namespace
}  // namespace tileswap::patch
