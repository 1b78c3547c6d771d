// Two runs in one game folder at once, in-process: a second add or restore
// is started at every request of a first one. While the first holds its
// claim on the folder the second ends at once with error 70, having made no
// request but its refused claim; the first then finishes as if alone, and
// not one original byte of the region is lost.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "faults/game_runs.h"
#include "patch/call_sites.h"
#include "patch/patch_region.h"

namespace tileswap::faults {
namespace {

struct RaceCase {
  const char* name;
  Operation first;
  const char* second_command;
};

const RaceCase kRaces[] = {
    {"FirstAddBesideAdd", Operation::FirstAdd, " a"},
    {"FirstAddBesideRestore", Operation::FirstAdd, " r"},
    {"AddWithBackupBesideRestore", Operation::AddWithBackup, " r"},
    {"RestoreBesideAdd", Operation::Restore, " a"},
    {"RestoreBesideRestore", Operation::Restore, " r"},
};

void PrintTo(const RaceCase& race, std::ostream* out) {
  *out << race.name;
}

// The report a refused claim shows, at the claim of the second's operation.
std::string RefusalReport(std::string_view command) {
  const CallSite site =
      command == " a" ? patch::site::kAddClaimFolder : patch::site::kRestoreClaimFolder;
  return "Error " + std::to_string(error::kWriteProtectedOrLocked) +
         " at pgm-ctr: " + std::to_string(site.value);
}

// The first run did its own work: its data file's bytes in the region after
// an add, the original archive after a restore.
::testing::AssertionResult FirstFinishedRight(const MemoryFolder& folder, const GameFiles& game) {
  const PagedBytes& archive = folder.Bytes(game.archive_name);
  const bool restore = game.command == " r";
  const bool right =
      restore ? archive == game.original_archive
              : SameBytes(archive, patch::kRegionStart, game.data, 0, patch::kRegionLength);
  if (right) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the first run's bytes are not in the region";
}

// What the second run did, started while the first made one request.
struct SecondRun {
  bool first_held_claim = false;
  front::ExitStatus status{};
  std::vector<std::string> lines;
  std::vector<std::string> requests;
};

class TwoRuns : public ::testing::TestWithParam<RaceCase> {};

TEST_P(TwoRuns, ASecondRunAtEveryRequestOfTheFirstIsRefusedAndLosesNothing) {
  const RaceCase& race = GetParam();
  const GameFiles& game = FolderBefore(race.first);
  const Reference reference = RunWithoutFaults(game);
  ASSERT_EQ(reference.status, front::ExitStatus::Done);
  const int count = static_cast<int>(reference.requests.size());

  SweepProblems problems;
  int refused = 0;
  for (int n = 1; n <= count; ++n) {
    MemoryFolder folder;
    PutInto(folder, game);
    RequestRecorder first_requests(folder);
    InProcessRun first(first_requests);
    std::optional<SecondRun> second;
    first_requests.observer = [&](int number, const Request&) {
      if (number != n) return;
      RequestRecorder second_requests(folder);
      InProcessRun run(second_requests);
      second = SecondRun{first.files.HoldsClaim(), run.Run(race.second_command), run.Lines(),
                         second_requests.Log()};
    };
    const front::ExitStatus first_status = first.Run(game.command);
    const std::string where = "second run at request " + std::to_string(n);
    if (!second) {
      problems.Add(where, ::testing::AssertionFailure() << "the first run never got there");
      continue;
    }
    if (first_status != front::ExitStatus::Done) {
      problems.Add(where, ::testing::AssertionFailure()
                              << "the first run ended with " << static_cast<int>(first_status));
    }
    // Held from before the first look at a file to the very end.
    const Request& made = first_requests.Requests()[n - 1];
    const bool claim_or_release = made.call == SystemCall::ClaimFolder ||
                                  (made.call == SystemCall::Close && made.name == ".");
    if (second->first_held_claim == claim_or_release) {
      problems.Add(where, ::testing::AssertionFailure()
                              << "the first run did not hold its claim from its first request "
                                 "to its last");
    }
    if (claim_or_release != (n == 1 || n == count)) {
      problems.Add(where, ::testing::AssertionFailure()
                              << "the claim is not the first request, or its release the last");
    }
    if (second->first_held_claim) {
      ++refused;
      const bool ended_at_once = second->status == front::ExitStatus::Fatal &&
                                 !second->lines.empty() &&
                                 second->lines.back() == RefusalReport(race.second_command);
      if (!ended_at_once) {
        problems.Add(where, ::testing::AssertionFailure()
                                << "the second run did not end with 70: \""
                                << (second->lines.empty() ? "" : second->lines.back()) << "\"");
      }
      if (second->requests != std::vector<std::string>{"claim"}) {
        problems.Add(where, ::testing::AssertionFailure()
                                << "the second run made " << second->requests.size()
                                << " requests, not its claim alone");
      }
    }
    problems.Add(where, PromiseHolds(folder, game));
    problems.Add(where, NothingLeftBehind(folder));
    problems.Add(where, FirstFinishedRight(folder, game));
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  RecordProperty("requests_swept", count);
  RecordProperty("second_runs_refused", refused);
}

INSTANTIATE_TEST_SUITE_P(AllRequests, TwoRuns, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that died holding the claim (the machine stopped, or the process
// was killed) leaves nothing that refuses the next one.
TEST(TwoRuns, AClaimDiesWithItsRun) {
  const GameFiles& game = FolderBefore(Operation::FirstAdd);
  MemoryFolder folder;
  PutInto(folder, game);
  {
    FaultInjector crash(folder);
    // In the middle of the backup copy, with the temporary file half full.
    crash.CrashAt(300);
    InProcessRun run(crash);
    run.Run(game.command);
    EXPECT_TRUE(crash.Crashed());
    ASSERT_TRUE(folder.Claimed());
  }
  folder.Crash(testing::KilledProcess());
  EXPECT_FALSE(folder.Claimed());
  ASSERT_TRUE(folder.Has(kTemporaryName));
  EXPECT_TRUE(RecoversTheOriginal(folder, game));
}

// Where the folder cannot be locked at all, runs go on unguarded, as they
// would without the claim.
TEST(TwoRuns, AFolderThatCannotLockLetsEveryRunThrough) {
  const GameFiles& game = FolderBefore(Operation::FirstAdd);
  MemoryFolder folder;
  folder.cannot_lock = true;
  PutInto(folder, game);
  InProcessRun first(folder);
  ASSERT_EQ(first.Run(game.command), front::ExitStatus::Done);
  InProcessRun second(folder);
  second.files.ClaimFolder(patch::site::kAddClaimFolder);
  InProcessRun third(folder);
  EXPECT_EQ(third.Run(" r"), front::ExitStatus::Done);
  second.files.EndRun();
  EXPECT_TRUE(NothingLeftBehind(folder));
  EXPECT_TRUE(folder.Bytes(game.archive_name) == game.original_archive);
}

}  // namespace
}  // namespace tileswap::faults
