// The faults the sweeps found, each as its own case: a file that a failing
// disk hid from one lookup is neither replaced nor doubled, and a disk that
// is write-protected is named so when a write is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "faults/game_runs.h"
#include "patch/patch_region.h"

namespace tileswap::faults {
namespace {

// The numbers (from 1) of the requests of a run without faults that match.
std::vector<int> RequestsWhere(const GameFiles& game, bool (*matches)(const Request& request)) {
  const Reference reference = RunWithoutFaults(game);
  EXPECT_EQ(reference.status, front::ExitStatus::Done);
  std::vector<int> numbers;
  for (std::size_t i = 0; i < reference.requests.size(); ++i) {
    if (matches(reference.requests[i])) numbers.push_back(static_cast<int>(i) + 1);
  }
  return numbers;
}

// The backup's lookup fails once: the run takes the backup for missing and
// copies the archive's region, which holds the imps already. Renaming that
// copy over the backup would have lost the original region for good.
TEST(HiddenFiles, ABackupThatOneLookupMissedIsKeptAsItWas) {
  const GameFiles& game = FolderBefore(Operation::AddWithBackup);
  const auto probes = RequestsWhere(game, [](const Request& request) {
    return request.call == SystemCall::Probe && request.name == kBackupName;
  });
  ASSERT_FALSE(probes.empty());
  MemoryFolder folder;
  PutInto(folder, game);
  FaultInjector faults(folder);
  faults.FailAt(probes.front(), {error::kDiskError});
  InProcessRun run(faults);
  EXPECT_EQ(run.Run(game.command), front::ExitStatus::Done);
  const auto lines = run.Lines();
  EXPECT_NE(std::ranges::find(lines, "Saving TROOPER bitmap data into TILESWAP.DA2"), lines.end())
      << "the backup stage ran";
  EXPECT_TRUE(folder.Bytes(kBackupName) == *game.backup);
  EXPECT_EQ(folder.Modified(kBackupName), kOldStamp);
  EXPECT_TRUE(SameBytes(folder.Bytes(game.archive_name), patch::kRegionStart, game.data, 0,
                        patch::kRegionLength));
  EXPECT_TRUE(NothingLeftBehind(folder));
}

// Another run's complete backup appears at any one request of a first add:
// whether the add finds it before it copies, at its close's look, or only
// when its rename is refused, that backup is never replaced, this run's copy
// goes, and the add completes on it.
class BackupAppearsSweep : public ::testing::TestWithParam<OperationCase> {};

TEST_P(BackupAppearsSweep, AtEveryRequestItIsKeptAndTheAddCompletes) {
  const GameFiles& game = FolderBefore(GetParam().operation);
  const PagedBytes theirs(
      game.original_archive.Slice(patch::kRegionStart, patch::kRegionStart + patch::kRegionLength));
  constexpr std::time_t kTheirStamp = kOldStamp + 1;
  const int count =
      static_cast<int>(RequestsWhere(game, [](const Request&) { return true; }).size());
  SweepProblems problems;
  int kept_at_the_rename = 0;
  for (int n = 1; n <= count; ++n) {
    MemoryFolder folder;
    PutInto(folder, game);
    RequestRecorder watch(folder);
    bool put = false;
    watch.observer = [&](int number, const Request&) {
      if (number != n || folder.Has(kBackupName)) return;
      folder.PutFile(kBackupName, theirs, kTheirStamp);
      put = true;
    };
    InProcessRun run(watch);
    const std::string where = "request " + std::to_string(n);
    if (run.Run(game.command) != front::ExitStatus::Done) {
      problems.Add(where, ::testing::AssertionFailure() << "the add did not complete");
    }
    problems.Add(where, PromiseHolds(folder, game));
    problems.Add(where, NothingLeftBehind(folder));
    if (put && folder.Modified(kBackupName) != kTheirStamp) {
      problems.Add(where, ::testing::AssertionFailure() << "the backup that appeared was replaced");
    }
    if (!SameBytes(folder.Bytes(game.archive_name), patch::kRegionStart, game.data, 0,
                   patch::kRegionLength)) {
      problems.Add(where, ::testing::AssertionFailure() << "the data file was not written");
    }
    const auto& requests = watch.Requests();
    if (put && n <= static_cast<int>(requests.size()) &&
        requests[static_cast<std::size_t>(n) - 1].call == SystemCall::Rename) {
      ++kept_at_the_rename;
    }
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  EXPECT_EQ(kept_at_the_rename, 1) << "the sweep reaches the rename's refusal";
  RecordProperty("requests_swept", count);
}

INSTANTIATE_TEST_SUITE_P(FirstAdds, BackupAppearsSweep,
                         ::testing::Values(kOperations[0], kOperations[1]),
                         [](const auto& info) { return std::string(info.param.name); });

// The archive in lower case, and its lookup fails while it is opened: a
// new, empty DUKE3D.GRP beside it would have become the source of an empty
// backup, and later the only archive the program writes.
TEST(HiddenFiles, AnArchiveInAnotherSpellingIsNeverDoubled) {
  const GameFiles& game = FolderBefore(Operation::FirstAddLowerCase);
  const auto probes = RequestsWhere(game, [](const Request& request) {
    return request.call == SystemCall::Probe && request.name == "duke3d.grp";
  });
  ASSERT_GE(probes.size(), 2u) << "looked up to test it, and again to open it";
  MemoryFolder folder;
  PutInto(folder, game);
  FaultInjector faults(folder);
  faults.FailAt(probes[1], {error::kDiskError});
  InProcessRun run(faults);
  EXPECT_EQ(run.Run(game.command), front::ExitStatus::Fatal);
  EXPECT_EQ(run.Lines().back(), "Error 75 at pgm-ctr: 301");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"duke3d.grp", "tileswap.da1"}));
  EXPECT_TRUE(PromiseHolds(folder, game));
}

// The archive opens for reading only because writing was refused: the
// first write is refused for the same reason, a write-protected disk (70)
// or a read-only file (75).
TEST(HiddenFiles, AWriteRefusedOnAReadOnlyChannelNamesWhyWritingWasRefused) {
  const GameFiles& game = FolderBefore(Operation::AddWithBackup);
  const auto opens = RequestsWhere(game, [](const Request& request) {
    return request.call == SystemCall::Open && request.name == "DUKE3D.GRP";
  });
  ASSERT_EQ(opens.size(), 1u) << "the write stage opens the archive at the first access";
  const struct {
    int number;
    const char* report;
  } cases[] = {{error::kWriteProtectedOrLocked, "Error 70 at pgm-ctr: 203"},
               {error::kAccessDenied, "Error 75 at pgm-ctr: 203"}};
  for (const auto& test : cases) {
    MemoryFolder folder;
    PutInto(folder, game);
    FaultInjector faults(folder);
    // Read-write and write-only are refused; read-only is granted.
    faults.FailAt(opens.front(), {test.number});
    faults.FailAt(opens.front() + 1, {test.number});
    InProcessRun run(faults);
    EXPECT_EQ(run.Run(game.command), front::ExitStatus::Fatal);
    EXPECT_EQ(run.Lines().back(), test.report);
    EXPECT_TRUE(folder.Bytes(game.archive_name) == game.archive) << "nothing was written";
  }
}

}  // namespace
}  // namespace tileswap::faults
