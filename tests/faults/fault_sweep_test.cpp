// Every request that a run makes of the file system, failed in turn, for
// each kind of failure a disk gives: the run ends with the report of that
// failure's number (or, where the program tolerates the failure, as if it
// had not happened or with its own words), and not one original byte of
// the archive's region is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

#include "faults/game_runs.h"

namespace tileswap::faults {
namespace {

using testing::Fault;

struct FailureKind {
  const char* name;
  Fault fault;
};
// A failing disk, a full one (a short write where the request is a write),
// refused access and a write-protected disk.
constexpr FailureKind kKinds[] = {{"DiskError", {error::kDiskError}},
                                  {"DiskFull", testing::kFullDisk},
                                  {"AccessDenied", {error::kAccessDenied}},
                                  {"WriteProtected", {error::kWriteProtectedOrLocked}}};

std::string Describe(int number, const Request& request) {
  return "request " + std::to_string(number) + " (" + testing::Describe(request) + ")";
}

// What one faulted run showed: its status, and the screen and cursor at the
// moment the failing request was made.
struct FaultedRun {
  front::ExitStatus status;
  console::Screen screen_at_fault{80, 25};
  console::Cursor cursor_at_fault;
};

// The close of a claim, on the folder or on the archive: the last requests
// of every run.
bool IsClaimRelease(const Request& request) {
  return request.call == SystemCall::Close &&
         (request.name == "." || request.name.starts_with(testing::kClaimOf));
}

// The outcome that the kind of the failing request calls for.
::testing::AssertionResult OutcomeFits(const Request& request, const FaultedRun& faulted,
                                       const InProcessRun& run, const FaultInjector& faults,
                                       const MemoryFolder& folder, const Reference& reference) {
  const bool lookup = request.call == SystemCall::Probe || request.call == SystemCall::ListFolder;
  const bool fallback_open =
      request.call == SystemCall::Open && request.access != files::ChannelAccess::ReadOnly;
  if (lookup || fallback_open) {
    // A name that cannot be looked up reads as missing: the run answers in
    // its own words and touches nothing, or it finds the file another way.
    // A refused access is followed by the next one. Either way a run that
    // completes leaves what a run without the failure leaves.
    if (faulted.status == front::ExitStatus::FileMissing && lookup) {
      return SameFolder(folder, *reference.before);
    }
    if (faulted.status == front::ExitStatus::Done) return SameFolder(folder, *reference.after);
  }
  if (request.call == SystemCall::ReadModified) {
    // A stamp that cannot be read back is not trusted: it is set again by
    // name and read back so, and the run ends as one without the failure.
    if (faulted.status == front::ExitStatus::Done) return SameFolder(folder, *reference.after);
  }
  if (IsClaimRelease(request)) {
    // The claim is given back as the run ends, where failures are passed
    // over; the process's end gives it back all the same.
    if (faulted.status == front::ExitStatus::Done) return SameFolder(folder, *reference.after);
  }
  if (faulted.status != front::ExitStatus::Fatal) {
    return ::testing::AssertionFailure() << "status " << static_cast<int>(faulted.status);
  }
  if (fallback_open) {
    // The channel got a lesser access, and is refused where it needs more.
    const auto lines = run.Lines();
    if (!lines.empty() && lines.back().starts_with("Error 75 at pgm-ctr: ")) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "after a refused access: \"" << lines.back() << "\"";
  }
  // A probe has no error number: a file there in another spelling that
  // could not be looked at is refused as access is.
  const int number =
      request.call == SystemCall::Probe ? error::kAccessDenied : *faults.InjectedNumber();
  return ReportShown(run, number, faulted.cursor_at_fault, faulted.screen_at_fault);
}

void PrintTo(const FailureKind& kind, std::ostream* out) {
  *out << kind.name;
}

class FaultSweep : public ::testing::TestWithParam<std::tuple<OperationCase, FailureKind>> {};

TEST_P(FaultSweep, EveryFailingRequestIsReportedAndLosesNothing) {
  const auto& [operation, kind] = GetParam();
  const GameFiles& game = FolderBefore(operation.operation);
  const Reference reference = RunWithoutFaults(game);
  EXPECT_EQ(reference.status, front::ExitStatus::Done);
  const int count = static_cast<int>(reference.requests.size());
  ASSERT_GT(count, 520) << "the run makes at least the copy's reads and writes";

  SweepProblems problems;
  for (int n = 1; n <= count; ++n) {
    MemoryFolder folder;
    PutInto(folder, game);
    WatchedFolder watched(folder);
    watched.faults.FailAt(n, kind.fault);
    InProcessRun run(watched.requests);
    FaultedRun faulted{};
    watched.requests.observer = [&](int number, const Request&) {
      if (number != n) return;
      faulted.screen_at_fault = run.console.Cells();
      faulted.cursor_at_fault = run.console.CursorPosition();
    };
    faulted.status = run.Run(game.command);

    const std::string where = Describe(n, reference.requests[n - 1]);
    if (watched.faults.FaultedRequest() != n) {
      problems.Add(where, ::testing::AssertionFailure() << "the run never made this request");
      continue;
    }
    problems.Add(where, PromiseHolds(folder, game));
    problems.Add(where, NothingLeftBehind(folder));
    problems.Add(where, OutcomeFits(watched.requests.Requests()[n - 1], faulted, run,
                                    watched.faults, folder, reference));
    if (!run.display.Finished()) {
      problems.Add(where, ::testing::AssertionFailure() << "the screen was not finished");
    }
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  RecordProperty("requests_swept", count);
}

INSTANTIATE_TEST_SUITE_P(AllRequests, FaultSweep,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::ValuesIn(kKinds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// A disk that goes bad for good: every request from the `n`th on fails.
// The end-of-run cleanup then fails too, and the one thing that cannot be
// held is the removal of the temporary file; the next add must not take it
// for a backup.
class DeadDiskSweep : public ::testing::TestWithParam<OperationCase> {};

TEST_P(DeadDiskSweep, FromEveryRequestOnLosesNothing) {
  const GameFiles& game = FolderBefore(GetParam().operation);
  const Reference reference = RunWithoutFaults(game);
  EXPECT_EQ(reference.status, front::ExitStatus::Done);
  const int count = static_cast<int>(reference.requests.size());
  SweepProblems problems;
  int temporary_files_left = 0;
  for (int n = 1; n <= count; ++n) {
    MemoryFolder folder;
    PutInto(folder, game);
    front::ExitStatus status{};
    bool removal_failed = false;
    {
      WatchedFolder watched(folder);
      watched.faults.FailFrom(n, {error::kDiskError});
      InProcessRun run(watched.requests);
      status = run.Run(game.command);
      const auto& requests = watched.requests.Requests();
      for (std::size_t i = static_cast<std::size_t>(n) - 1; i < requests.size(); ++i) {
        removal_failed = removal_failed || (requests[i].call == SystemCall::Remove &&
                                            requests[i].name == kTemporaryName);
      }
    }
    const std::string where = Describe(n, reference.requests[n - 1]) + " on";
    const bool completed_before = IsClaimRelease(reference.requests[n - 1]);
    if (status != front::ExitStatus::Fatal && status != front::ExitStatus::FileMissing &&
        !(completed_before && status == front::ExitStatus::Done)) {
      problems.Add(where, ::testing::AssertionFailure() << "status " << static_cast<int>(status));
    }
    problems.Add(where, PromiseHolds(folder, game));
    if (folder.Has(kTemporaryName)) {
      ++temporary_files_left;
      if (!removal_failed) {
        problems.Add(where, ::testing::AssertionFailure()
                                << "a temporary file is left though its removal never failed");
      }
      // The next add must replace it. Such folders are what a killed run
      // leaves too, and the crash sweep recovers every one of those; here
      // the first of them is enough.
      if (temporary_files_left == 1) {
        problems.Add(where + ", then add and restore", RecoversTheOriginal(folder, game));
      }
    }
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  if (!game.backup) {
    EXPECT_GT(temporary_files_left, 0) << "the sweep reaches a failing removal";
  }
  RecordProperty("requests_swept", count);
  RecordProperty("temporary_files_left", temporary_files_left);
}

INSTANTIATE_TEST_SUITE_P(AllRequests, DeadDiskSweep, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

// The reports as the user reads them: the first write into the backup, the
// backup's sync and its creation, failed with each kind, give these lines.
// A full disk is a short write, 61 where data goes onto the disk, and a
// refusal (75) where a file is to be created.
struct LiteralCase {
  SystemCall call;
  Fault fault;
  const char* report;
};

TEST(FaultNumbers, AreTheListedOnes) {
  const LiteralCase cases[] = {
      {SystemCall::Write, {error::kDiskError}, "Error 72 at pgm-ctr: 203"},
      {SystemCall::Write, testing::kFullDisk, "Error 61 at pgm-ctr: 203"},
      {SystemCall::Write, {error::kAccessDenied}, "Error 75 at pgm-ctr: 203"},
      {SystemCall::Write, {error::kWriteProtectedOrLocked}, "Error 70 at pgm-ctr: 203"},
      {SystemCall::Sync, {error::kDiskError}, "Error 72 at pgm-ctr: 305"},
      {SystemCall::Sync, testing::kFullDisk, "Error 61 at pgm-ctr: 305"},
      {SystemCall::Create, {error::kAccessDenied}, "Error 75 at pgm-ctr: 302"},
      {SystemCall::Create, {error::kWriteProtectedOrLocked}, "Error 70 at pgm-ctr: 302"},
      {SystemCall::Create, testing::kFullDisk, "Error 75 at pgm-ctr: 302"},
  };
  const GameFiles& game = FolderBefore(Operation::FirstAdd);
  const Reference reference = RunWithoutFaults(game);
  EXPECT_EQ(reference.status, front::ExitStatus::Done);
  for (const LiteralCase& test : cases) {
    const auto first = std::ranges::find_if(reference.requests, [&test](const Request& r) {
      return r.call == test.call && r.name == kTemporaryName;
    });
    ASSERT_NE(first, reference.requests.end());
    MemoryFolder folder;
    PutInto(folder, game);
    FaultInjector faults(folder);
    faults.FailAt(static_cast<int>(first - reference.requests.begin()) + 1, test.fault);
    InProcessRun run(faults);
    EXPECT_EQ(run.Run(game.command), front::ExitStatus::Fatal) << test.report;
    EXPECT_EQ(run.Lines().back(), test.report);
    EXPECT_FALSE(folder.Has(kBackupName)) << test.report;
    EXPECT_TRUE(NothingLeftBehind(folder)) << test.report;
  }
}

// Two failures in a row: the copy into the temporary file fails, and so
// does its removal at the end of the run. The temporary file is then left
// behind; this is the one promise no program can keep. The next add
// removes it before it copies, and never takes it for the backup.
TEST(FaultNumbers, ATemporaryFileWhoseRemovalFailsIsReplacedByTheNextAdd) {
  const GameFiles& game = FolderBefore(Operation::FirstAdd);
  const Reference reference = RunWithoutFaults(game);
  EXPECT_EQ(reference.status, front::ExitStatus::Done);
  const auto first_write = std::ranges::find_if(reference.requests, [](const Request& r) {
    return r.call == SystemCall::Write && r.name == kTemporaryName;
  });
  ASSERT_NE(first_write, reference.requests.end());
  MemoryFolder folder;
  PutInto(folder, game);
  {
    FaultInjector faults(folder);
    faults.FailFrom(static_cast<int>(first_write - reference.requests.begin()) + 1,
                    {error::kDiskError});
    InProcessRun run(faults);
    EXPECT_EQ(run.Run(game.command), front::ExitStatus::Fatal);
    EXPECT_EQ(run.Lines().back(), "Error 72 at pgm-ctr: 203");
  }
  EXPECT_TRUE(folder.Has(kTemporaryName)) << "its removal failed";
  EXPECT_EQ(folder.Bytes(kTemporaryName).Size(), 0u) << "the failing write put nothing there";
  EXPECT_FALSE(folder.Has(kBackupName));
  EXPECT_TRUE(PromiseHolds(folder, game));
  EXPECT_TRUE(RecoversTheOriginal(folder, game));
}

}  // namespace
}  // namespace tileswap::faults
