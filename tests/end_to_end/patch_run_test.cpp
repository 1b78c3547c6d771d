// The real program adding and restoring on real files in a temporary folder,
// in plain mode: the lines it writes, its exit status, and every byte and
// time stamp of the three files afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "end_to_end/game_folder.h"

namespace tileswap::end_to_end {
namespace {

// A fixed past stamp given to the input files, so a test can tell whether the program touched a
// file's modification time (it would no longer equal kOldTime) or left it alone.
constexpr std::time_t kOldTime = 900'000'000;  // 1998

// Each test gets its own GameFolder plus an archive and a data file built by PatternBytes with
// different second arguments, so the bytes of each source can be told apart afterwards. A test may
// resize or replace archive and imps before PutGameFiles, which writes whatever they hold at that
// moment.
class PatchRun : public ::testing::Test {
 protected:
  GameFolder folder;
  Bytes archive = PatternBytes(kArchiveSize, 1);
  Bytes imps = PatternBytes(kRegionLength, 2);

  // Writes the two inputs of an add under their upper-case names and stamps both with kOldTime. It
  // must come after any change a test makes to archive or imps.
  void PutGameFiles() {
    folder.Write("DUKE3D.GRP", archive);
    folder.Write("TILESWAP.DA1", imps);
    folder.SetTimes("DUKE3D.GRP", kOldTime);
    folder.SetTimes("TILESWAP.DA1", kOldTime);
  }
  // Builds the exact text a plain run should print: the operation's lines placed into the
  // program's screen rows, then rendered as plain lines.
  std::string Expected(const std::vector<std::string>& lines) const {
    return PlainScreen(testing::ScreenWith(OperationRows(lines)));
  }
};

// This is the first add in a folder without a backup. The archive's region is copied to
// TILESWAP.DA2 and then overwritten with the data file, and the archive gets the frozen stamp.
TEST_F(PatchRun, FirstAddSavesTheRegionAndWritesTheImps) {
  PutGameFiles();
  // The clock is read just before and just after the run, because the backup keeps the real time
  // of its close.
  const std::time_t before = std::time(nullptr);
  const PipedRun run = folder.Run({"A"});
  const std::time_t after = std::time(nullptr);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Expected(testing::AddLinesWithBackupStage()));
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps));
  EXPECT_EQ(folder.Read("TILESWAP.DA1"), imps);
  // This is not the run's time but a fixed local instant; FrozenStampRun below checks it per time
  // zone.
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
  EXPECT_EQ(folder.Modified("TILESWAP.DA1"), kOldTime) << "the data file is only read";
  EXPECT_GE(folder.Modified("TILESWAP.DA2"), before) << "the backup takes the time of its close";
  EXPECT_LE(folder.Modified("TILESWAP.DA2"), after);
  // No further file, such as a partial backup, may remain in the folder.
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"}));
}

// An existing backup is kept as it is, bytes and time. The output lacks the backup stage, yet the
// archive still receives the data file. Lower-case "a" works like "A".
TEST_F(PatchRun, AddWithABackupLeavesTheBackupAsItIs) {
  PutGameFiles();
  const Bytes saved = PatternBytes(kRegionLength, 3);
  folder.Write("TILESWAP.DA2", saved);
  folder.SetTimes("TILESWAP.DA2", kOldTime);
  const PipedRun run = folder.Run({"a"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Expected(testing::AddLinesWithoutBackupStage()));
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), saved);
  EXPECT_EQ(folder.Modified("TILESWAP.DA2"), kOldTime);
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps));
}

// A restore needs only the archive and the backup. It writes the backup into the region, leaves
// the backup in place and stamps the archive with the frozen time.
TEST_F(PatchRun, RestoreWritesTheBackupBack) {
  const Bytes saved = PatternBytes(kRegionLength, 3);
  folder.Write("DUKE3D.GRP", archive);
  folder.Write("TILESWAP.DA2", saved);
  const PipedRun run = folder.Run({"R"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Expected(testing::RestoreLines()));
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, saved));
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), saved);
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
}

TEST_F(PatchRun, AddThenRestoreLeavesTheArchiveAsItWas) {
  PutGameFiles();
  ASSERT_EQ(folder.Run({"A"}).status, 0);
  // This confirms that the add really changed the archive, so the final equality shows the restore
  // undid it byte for byte.
  ASSERT_NE(folder.Read("DUKE3D.GRP"), archive);
  ASSERT_EQ(folder.Run({"R"}).status, 0);
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), archive);
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
}

// After the data file changes, a second add writes the new bytes. The backup from the first run
// survives, so it still holds the archive's original region.
TEST_F(PatchRun, SecondAddKeepsTheFirstBackup) {
  PutGameFiles();
  ASSERT_EQ(folder.Run({"A"}).status, 0);
  const Bytes first_backup = folder.Read("TILESWAP.DA2");
  const Bytes other_imps = PatternBytes(kRegionLength, 4);
  folder.Write("TILESWAP.DA1", other_imps);
  const PipedRun second = folder.Run({"A"});
  EXPECT_EQ(second.output, Expected(testing::AddLinesWithoutBackupStage()));
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), first_backup);
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, other_imps));
}

// Sources that end inside the region, and a region behind the archive's end.
TEST_F(PatchRun, ArchiveEndingExactlyAtTheRegionsEndKeepsItsLength) {
  // The archive ends exactly where the region ends, so the backup is still the whole region.
  archive.resize(kRegionEnd);
  PutGameFiles();
  ASSERT_EQ(folder.Run({"A"}).status, 0);
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps));
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
}

// The data file is 4096 bytes longer than the region. Only its first kRegionLength bytes are
// written.
TEST_F(PatchRun, OnlyTheRegionsLengthOfALongerDataFileArrives) {
  imps = PatternBytes(kRegionLength + 4096, 2);
  PutGameFiles();
  ASSERT_EQ(folder.Run({"A"}).status, 0);
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, Slice(imps, 0, kRegionLength)));
}

TEST_F(PatchRun, ShortArchiveGetsAnEmptyBackupAndGrowsToTheRegionsEnd) {
  // The test expects an empty backup for this 5000-byte archive, so its region lies beyond the
  // file's end. The add extends the file to exactly kRegionEnd, with the original bytes at the
  // front and the imps in the region.
  archive = PatternBytes(5000, 1);
  PutGameFiles();
  const PipedRun run = folder.Run({"A"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Expected(testing::AddLinesWithBackupStage()))
      << "the bars fill all the same";
  EXPECT_TRUE(folder.Read("TILESWAP.DA2").empty());
  const Bytes grown = folder.Read("DUKE3D.GRP");
  ASSERT_EQ(grown.size(), kRegionEnd);
  EXPECT_EQ(Slice(grown, 0, 5000), archive);
  EXPECT_EQ(Slice(grown, kRegionStart, kRegionEnd), imps);
}

// An empty backup writes nothing into the archive, yet the run reports status 0, prints the usual
// lines and still applies the frozen stamp.
TEST_F(PatchRun, EmptyBackupRestoresNothingButReportsSuccess) {
  folder.Write("DUKE3D.GRP", archive);
  folder.Write("TILESWAP.DA2", {});
  const PipedRun run = folder.Run({"R"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Expected(testing::RestoreLines()));
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), archive);
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), testing::FrozenLocalInstant());
}

// The lower-case files are found and written in place, so no upper-case DUKE3D.GRP is created. The
// new backup takes the upper-case name.
TEST_F(PatchRun, LowerCaseNamesAreTheGameFiles) {
  folder.Write("duke3d.grp", archive);
  folder.Write("tileswap.da1", imps);
  ASSERT_EQ(folder.Run({"A"}).status, 0);
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"TILESWAP.DA2", "duke3d.grp", "tileswap.da1"}))
      << "no second, empty archive beside the first";
  EXPECT_EQ(folder.Read("duke3d.grp"), WithRegion(archive, imps));
  ASSERT_EQ(folder.Run({"R"}).status, 0);
  EXPECT_EQ(folder.Read("duke3d.grp"), archive);
}

struct MissingCase {
  const char* name;
  const char* command;
  std::vector<std::string> present;
  std::vector<std::string> lines;
};

// gtest uses this to show a parameter; printing only the name keeps failure messages short.
void PrintTo(const MissingCase& c, std::ostream* out) {
  *out << c.name;
}

class MissingFileRun : public ::testing::TestWithParam<MissingCase> {};

// Every file present gets the same 3000 pattern bytes. A missing file must end the run with status
// 1 before any file is created or changed, so names and bytes must be unchanged.
TEST_P(MissingFileRun, AnswersInItsOwnWordsWithStatusOneAndChangesNothing) {
  GameFolder folder;
  for (const auto& name : GetParam().present)
    folder.Write(name, PatternBytes(3000, 5));
  const auto names = folder.Names();
  const PipedRun run = folder.Run({GetParam().command});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, PlainScreen(testing::ScreenWith(OperationRows(GetParam().lines))));
  EXPECT_EQ(folder.Names(), names);
  for (const auto& name : GetParam().present)
    EXPECT_EQ(folder.Read(name), PatternBytes(3000, 5));
}

// When both files are missing, the data file (for an add) or the backup (for a restore) is the one
// reported, as the Neither cases show.
const std::vector<std::string> kDataFileMissing = {"ADDING THE IMPS TO DUKE3D!", "",
                                                   "The file TILESWAP.DA1 is missing",
                                                   "The IMPS could NOT be added."};
const std::vector<std::string> kBackupMissing = {"RESTORING THE DUKE3D-TROOPER", "",
                                                 "The file TILESWAP.DA2 is missing",
                                                 "The TROOPER could NOT be restored."};

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MissingFileRun,
    ::testing::Values(
        MissingCase{"AddWithoutDataFile", "A", {"DUKE3D.GRP", "TILESWAP.DA2"}, kDataFileMissing},
        MissingCase{"AddWithoutArchive",
                    "A",
                    {"TILESWAP.DA1"},
                    {"ADDING THE IMPS TO DUKE3D!", "", "The file DUKE3D.GRP is missing",
                     "You have to start TILESWAP.EXE in the DUKE3D-directory",
                     "The IMPS could NOT be added."}},
        MissingCase{"AddWithNeither", "A", {}, kDataFileMissing},
        MissingCase{"RestoreWithoutBackup", "R", {"DUKE3D.GRP", "TILESWAP.DA1"}, kBackupMissing},
        MissingCase{"RestoreWithoutArchive",
                    "R",
                    {"TILESWAP.DA2"},
                    {"RESTORING THE DUKE3D-TROOPER", "", "The file DUKE3D.GRP is missing",
                     "You have to start TILESWAP.EXE in the DUKE3D-directory",
                     "The TROOPERS could NOT be restored."}},
        MissingCase{"RestoreWithNeither", "R", {}, kBackupMissing}),
    [](const auto& info) { return std::string(info.param.name); });

// The frozen stamp names a local time: under each zone the archive reads
// 1996-04-19 13:30:30 there.
TEST(FrozenStampRun, IsLocalTimeInEveryZone) {
  // The instants are UTC and US Eastern time. In April that zone is on daylight time, four hours
  // behind UTC, hence the added 4 * 3600.
  struct Zone {
    const char* tz;
    std::time_t instant;
  } zones[] = {{"UTC0", 829'920'630}, {"EST5EDT,M3.2.0,M11.1.0", 829'920'630 + 4 * 3600}};
  // setenv may invalidate getenv's pointer, so the value is copied first. nullopt records that TZ
  // was unset, so it can be removed again afterwards.
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> saved_tz =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const Zone& zone : zones) {
    ::setenv("TZ", zone.tz, 1);  // the child inherits it
    GameFolder folder;
    folder.Write("DUKE3D.GRP", PatternBytes(kRegionEnd, 1));
    folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
    EXPECT_EQ(folder.Run({"A"}).status, 0) << zone.tz;
    EXPECT_EQ(folder.Modified("DUKE3D.GRP"), zone.instant) << zone.tz;
  }
  // This puts back the process's own TZ for later tests. The loop uses only EXPECT, so this step
  // is always reached.
  if (saved_tz) {
    ::setenv("TZ", saved_tz->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}

// A read-only archive opens for reading only: the backup stage completes and
// the first write of the write stage fails. Root ignores file modes, so the
// program then runs as the unprivileged user "nobody".
TEST_F(PatchRun, ReadOnlyArchiveFailsWithSeventyFiveAfterACompleteBackup) {
  PutGameFiles();
  ASSERT_EQ(::chmod((folder.Path() / "DUKE3D.GRP").c_str(), 0444), 0);
  std::vector<std::string> launcher;
  // Root would write despite mode 0444. The run therefore goes through kAsNobody, and the folder
  // is opened to everyone so that user can still create the backup. Otherwise the launcher stays
  // empty.
  if (::geteuid() == 0) {
    if (::access(kAsNobody.front().c_str(), X_OK) != 0) {
      GTEST_SKIP() << "running as root without " << kAsNobody.front();
    }
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    launcher = kAsNobody;
  }
  const PipedRun run = folder.Run({"A"}, launcher);
  EXPECT_EQ(run.status, 3);
  // The expected screen is the first 8 add lines, then an empty bar and the error line.
  std::vector<std::string> lines(testing::AddLinesWithBackupStage().begin(),
                                 testing::AddLinesWithBackupStage().begin() + 8);
  lines.push_back("[                       ]");
  lines.push_back("Error 75 at pgm-ctr: 203");
  std::string expected = PlainScreen(testing::ScreenWith(lines));
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), archive);
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), kOldTime) << "nothing was written into it";
  // The complete backup stays under its final name, and no partial file is left beside it.
  EXPECT_FALSE(folder.Has("TILESWAP.DA2.partial"));
}

}  // namespace
}  // namespace tileswap::end_to_end
