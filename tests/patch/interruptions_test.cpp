// Runs that end part-way: a stop request at a progress dot, and a failing
// file operation with its report. What the files hold afterwards matters most.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "front/program_flow.h"
#include "patch/call_sites.h"
#include "patch_test_folder.h"

namespace tileswap::patch {
namespace {

class InterruptionsTest : public ::testing::Test, public PatchFolder {
 protected:
  Bytes archive = PatternBytes(kFullArchiveSize, 1);
  Bytes imps = PatternBytes(kRegionLength, 2);

  void SetUp() override {
    Put("DUKE3D.GRP", archive);
    Put("TILESWAP.DA1", imps);
  }
  // Calls `act` as the `nth` read is made.
  void AtRead(int nth, std::function<void()> act) {
    requests.observer = [this, nth, act](int, const testing::Request& request) {
      if (request.call == SystemCall::Read && requests.Count(SystemCall::Read) == nth) act();
    };
  }
  // Raises the stop request while the `nth` read is served.
  void StopAtRead(int nth) {
    AtRead(nth, [this] { stop = true; });
  }
  // The rig's run, not GoogleTest's own Run.
  using PatchFolder::Run;
};

TEST_F(InterruptionsTest, StopDuringTheBackupLeavesNoBackupAndTheArchiveUntouched) {
  StopAtRead(5);  // the dot of block 11 stops the copy with 10 blocks done
  EXPECT_EQ(Run(" a"), front::ExitStatus::Stopped);
  EXPECT_EQ(requests.Count(SystemCall::Write), 10);
  EXPECT_FALSE(Has("TILESWAP.DA2"));
  EXPECT_EQ(folder.Names().size(), 2u) << "the temporary file is gone";
  EXPECT_EQ(Get("DUKE3D.GRP"), archive);
  EXPECT_EQ(folder.OpenHandles(), 0u);
  EXPECT_EQ(Lines().back(), "[                       ]") << "the bar shows no dot yet";
}

TEST_F(InterruptionsTest, StopDuringTheWriteStageKeepsTheCompleteBackup) {
  StopAtRead(kBlockCount + 30);  // block 30 of the write stage; the dot of 33 stops
  EXPECT_EQ(Run(" a"), front::ExitStatus::Stopped);
  EXPECT_EQ(Get("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  const Bytes now = Get("DUKE3D.GRP");
  EXPECT_EQ(Slice(now, kRegionStart, kRegionStart + 32 * kBlockSize),
            Slice(imps, 0, 32 * kBlockSize));
  EXPECT_EQ(Slice(now, kRegionStart + 32 * kBlockSize, kRegionEnd),
            Slice(archive, kRegionStart + 32 * kBlockSize, kRegionEnd));
  EXPECT_NE(folder.Modified("DUKE3D.GRP"), FrozenLocalInstant())
      << "a cut-short write takes the time of its close";
  EXPECT_EQ(Lines().back(), "[..                     ]");
}

TEST_F(InterruptionsTest, KeysTypedDuringACopyEndTheFinalWaitAtOnce) {
  AtRead(100, [this] { keyboard.Type('x'); });
  EXPECT_EQ(Run(" a"), front::ExitStatus::Done);
  EXPECT_EQ(keyboard.KeysLeft(), 0u);
  EXPECT_EQ(keyboard.WaitCount(), 1);
}

TEST_F(InterruptionsTest, FullDiskReportsBelowTheBarWithItsDotsSoFar) {
  // Block 30 of the backup copy is written short.
  faults.FailAt(SystemCall::Write, 30, testing::kFullDisk);
  EXPECT_EQ(Run(" a"), front::ExitStatus::Fatal);
  const auto lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[..                     ]");
  EXPECT_EQ(lines.back(), "Error 61 at pgm-ctr: 203");
  EXPECT_EQ(console.CursorPosition(), (console::Cursor{static_cast<int>(lines.size()), 25}));
  EXPECT_FALSE(Has("TILESWAP.DA2"));
  EXPECT_EQ(folder.Names().size(), 2u);
  EXPECT_EQ(Get("DUKE3D.GRP"), archive);
  EXPECT_FALSE(display.KeyWaitStarted()) << "no key is awaited after the report";
}

TEST_F(InterruptionsTest, ReadOnlyArchiveFailsAtTheFirstWriteWithACompleteBackup) {
  folder.PutFile("DUKE3D.GRP", testing::PagedBytes(archive), kPutStamp, true);
  EXPECT_EQ(Run(" a"), front::ExitStatus::Fatal);
  const auto lines = Lines();
  EXPECT_EQ(lines[lines.size() - 3], "Writing the IMP-bitmap-data into DUKE3D.GRP");
  EXPECT_EQ(lines[lines.size() - 2], "[                       ]");
  EXPECT_EQ(lines.back(), "Error 75 at pgm-ctr: 203");
  EXPECT_EQ(Get("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(Get("DUKE3D.GRP"), archive);
}

TEST_F(InterruptionsTest, TwoFailuresWithOneNumberShowDifferentLocations) {
  // Every access that the open tries is refused.
  for (int nth : {1, 2, 3})
    faults.FailAt(SystemCall::Open, nth, {67});
  ASSERT_EQ(Run(" a"), front::ExitStatus::Fatal);
  const std::string backup_open = Lines().back();

  PatchFolder other;
  other.Put("DUKE3D.GRP", archive);
  other.Put("TILESWAP.DA1", imps);
  other.Put("TILESWAP.DA2", imps);
  for (int nth : {1, 2, 3})
    other.faults.FailAt(SystemCall::Open, nth, {67});
  ASSERT_EQ(other.Run(" a"), front::ExitStatus::Fatal);
  const std::string write_open = other.Lines().back();

  EXPECT_TRUE(backup_open.starts_with("Error 67 at pgm-ctr: ")) << backup_open;
  EXPECT_TRUE(write_open.starts_with("Error 67 at pgm-ctr: ")) << write_open;
  EXPECT_NE(backup_open, write_open);
}

// A writer who does not own the archive may write it but not date it: the
// refused stamp still leaves the archive synced and closed, and only then
// ends the run with 75 at the archive's close.
TEST_F(InterruptionsTest, ARefusedStampStillSyncsAndClosesTheArchiveThenReportsSeventyFive) {
  struct StampCase {
    const char* command;
    const Bytes* region;
    CallSite close;
  };
  const Bytes saved = PatternBytes(kRegionLength, 3);
  for (const StampCase& test : {StampCase{" a", &imps, site::kAddCloseArchive},
                                StampCase{" r", &saved, site::kRestoreCloseArchive}}) {
    SCOPED_TRACE(test.command);
    PatchFolder run;
    run.Put("DUKE3D.GRP", archive);
    run.Put("TILESWAP.DA1", imps);
    run.Put("TILESWAP.DA2", saved);  // so the archive's is the only stamp
    run.faults.FailAt(SystemCall::SetModified, 1, {error::kAccessDenied});
    EXPECT_EQ(run.Run(test.command), front::ExitStatus::Fatal);
    EXPECT_EQ(run.Lines().back(), "Error 75 at pgm-ctr: " + std::to_string(test.close.value));

    const auto log = run.requests.Log();
    const auto stamp = std::ranges::find_if(
        log, [](const std::string& line) { return line.starts_with("stamp DUKE3D.GRP"); });
    ASSERT_NE(stamp, log.end());
    EXPECT_EQ(*(stamp + 1), "sync DUKE3D.GRP");
    EXPECT_EQ(*(stamp + 2), "close DUKE3D.GRP");
    EXPECT_EQ(run.folder.OpenHandles(), 0u);

    // The region is on the disk: the power may go now.
    run.folder.Crash(testing::PowerLost());
    EXPECT_EQ(Slice(run.Get("DUKE3D.GRP"), kRegionStart, kRegionEnd), *test.region);
  }
}

}  // namespace
}  // namespace tileswap::patch
