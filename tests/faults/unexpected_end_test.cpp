// Runs that end where nothing in the program expects it: memory runs out
// for good from a request on (every allocation of the program fails from
// there, the report's and the end's included), or a request throws an
// exception of a kind the program knows nothing of. Whatever the point,
// the run still ends through its end: nothing staged is left, the claims
// are given back, a written archive is synced, and no original byte of the
// region is lost.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "faults/game_runs.h"
#include "support/failing_allocations.h"

namespace tileswap::faults {
namespace {

struct EndingCase {
  const char* name;
  std::function<void(FaultInjector&, int)> plant;
  // The report a run shows when it ends early (memory may leave none).
  std::optional<std::string> report;
};

// A close that throws instead of closing leaves its handle (and the claim
// it holds) to the end of the process, which gives back every handle: a
// close is never asked twice, as the handle may be another's by then.
::testing::AssertionResult EndedThroughTheRunsEnd(const MemoryFolder& folder, const GameFiles& game,
                                                  const Request& faulted) {
  const bool close_unmade = faulted.call == SystemCall::Close;
  if (folder.Claimed() && !(close_unmade && faulted.name == ".")) {
    return ::testing::AssertionFailure() << "the folder's claim outlived it";
  }
  if (folder.FileClaimed(game.archive_name) &&
      !(close_unmade && faulted.name.starts_with(testing::kClaimOf))) {
    return ::testing::AssertionFailure() << "the archive's claim outlived it";
  }
  if (!folder.Synced(game.archive_name)) {
    return ::testing::AssertionFailure() << "the archive's writes are not on the disk";
  }
  if (folder.Has(kTemporaryName)) {
    return ::testing::AssertionFailure() << "the temporary file outlived the run";
  }
  const std::size_t open = folder.OpenHandles();
  if (open > (close_unmade ? 1u : 0u)) {
    return ::testing::AssertionFailure() << open << " handles left open";
  }
  return ::testing::AssertionSuccess();
}

class UnexpectedEnd : public ::testing::TestWithParam<std::tuple<OperationCase, EndingCase>> {};

TEST_P(UnexpectedEnd, EveryRequestEndsThroughTheRunsEnd) {
  const auto& [operation, ending] = GetParam();
  const GameFiles& game = FolderBefore(operation.operation);
  const Reference reference = RunWithoutFaults(game);
  EXPECT_EQ(reference.status, front::ExitStatus::Done);
  const int count = static_cast<int>(reference.requests.size());

  SweepProblems problems;
  for (int n = 1; n <= count; ++n) {
    MemoryFolder folder;
    PutInto(folder, game);
    FaultInjector faults(folder);
    ending.plant(faults, n);
    front::ExitStatus status{};
    std::string last_line;
    {
      InProcessRun run(faults);
      status = run.Run(game.command);
      testing::FailAllocations(false);
      const auto lines = run.Lines();
      if (!lines.empty()) last_line = lines.back();
    }
    const Request& request = reference.requests[static_cast<std::size_t>(n - 1)];
    const std::string where =
        "request " + std::to_string(n) + " (" + testing::Describe(request) + ")";
    if (faults.FaultedRequest() != n) {
      problems.Add(where, ::testing::AssertionFailure() << "the run never made this request");
      continue;
    }
    // What fails while the run ends is passed over: such a run is done.
    if (status != front::ExitStatus::Fatal && status != front::ExitStatus::Done) {
      problems.Add(where, ::testing::AssertionFailure() << "status " << static_cast<int>(status));
    }
    if (status == front::ExitStatus::Fatal && ending.report && last_line != *ending.report) {
      problems.Add(where, ::testing::AssertionFailure() << "the last line reads \"" << last_line
                                                        << "\", not \"" << *ending.report << "\"");
    }
    problems.Add(where, EndedThroughTheRunsEnd(folder, game, request));
    problems.Add(where, PromiseHolds(folder, game));
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
}

const EndingCase kEndings[] = {
    {"MemoryGoneForGood", [](FaultInjector& faults, int n) { faults.AllocationsFailFrom(n); },
     std::nullopt},
    // A failure of no known kind is one without a code.
    {"UnknownException", [](FaultInjector& faults, int n) { faults.ThrowAt(n); }, "Error 51"},
};

INSTANTIATE_TEST_SUITE_P(AllRequests, UnexpectedEnd,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::ValuesIn(kEndings)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace tileswap::faults
