// Memory runs out at each request of a run in turn: the run ends as at any
// other failure, through its end-of-run cleanup (so an unfinished backup is
// removed), with the report of error 7 at the call site of the service call
// that was running, and not one original byte of the region is lost.
#include <gtest/gtest.h>

#include <string>

#include "faults/game_runs.h"

namespace tileswap::faults {
namespace {

class OutOfMemorySweep : public ::testing::TestWithParam<OperationCase> {};

TEST_P(OutOfMemorySweep, EveryRequestEndsWithSevenThroughTheRunsEnd) {
  const GameFiles& game = FolderBefore(GetParam().operation);
  const Reference reference = RunWithoutFaults(game);
  ASSERT_EQ(reference.status, front::ExitStatus::Done);

  SweepProblems problems;
  int swept = 0;
  for (int n = 1; n <= static_cast<int>(reference.requests.size()); ++n) {
    const Request& request = reference.requests[n - 1];
    // The requests that end a file act on what the system holds already
    // (a stamp, a sync, a close) and need no memory, on either platform.
    if (request.call == SystemCall::Close || request.call == SystemCall::SetModified ||
        request.call == SystemCall::Sync) {
      continue;
    }
    ++swept;
    MemoryFolder folder;
    PutInto(folder, game);
    WatchedFolder watched(folder);
    watched.faults.OutOfMemoryAt(n);
    InProcessRun run(watched.requests);
    console::Screen screen_at_fault{80, 25};
    console::Cursor cursor_at_fault{};
    watched.requests.observer = [&](int number, const Request&) {
      if (number != n) return;
      screen_at_fault = run.console.Cells();
      cursor_at_fault = run.console.CursorPosition();
    };
    const front::ExitStatus status = run.Run(game.command);
    const std::string where =
        "request " + std::to_string(n) + " (" + testing::Describe(request) + ")";
    if (watched.faults.FaultedRequest() != n) {
      problems.Add(where, ::testing::AssertionFailure() << "the run never made this request");
      continue;
    }
    if (status != front::ExitStatus::Fatal) {
      problems.Add(where, ::testing::AssertionFailure() << "status " << static_cast<int>(status));
    }
    // A look at the folder for an existence test belongs to no call site:
    // the report then has no location.
    const bool lookup = request.call == SystemCall::ListFolder || request.call == SystemCall::Probe;
    const auto lines = run.Lines();
    if (!(lookup && !lines.empty() && lines.back() == "Error 7")) {
      problems.Add(where, ReportShown(run, error::kOutOfMemory, cursor_at_fault, screen_at_fault));
    }
    problems.Add(where, PromiseHolds(folder, game));
    problems.Add(where, NothingLeftBehind(folder));
    if (folder.Claimed()) {
      problems.Add(where, ::testing::AssertionFailure() << "the claim outlived the run");
    }
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  RecordProperty("requests_swept", swept);
}

INSTANTIATE_TEST_SUITE_P(AllRequests, OutOfMemorySweep, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::faults
