// The machine stops before each request of a run in turn, and the disk keeps
// what it may: everything (the process was killed), or only what was synced
// (the power went), or any mix of the folder's unsynced names, the archive's
// unsynced writes and the other files' unsynced writes. Whatever it kept,
// the original region is in the archive or in a complete TILESWAP.DA2, and
// a fresh add and a restore on what is left bring the archive back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "faults/game_runs.h"

namespace tileswap::faults {
namespace {

using testing::CrashKeeps;

// What the disk kept of what was not synced when the machine stopped.
struct CrashModel {
  bool names;
  bool archive_data;
  bool other_data;
};

std::string Describe(const CrashModel& model) {
  auto kept = [](bool yes) { return yes ? "kept" : "lost"; };
  return std::string("names ") + kept(model.names) + ", archive writes " +
         kept(model.archive_data) + ", other writes " + kept(model.other_data);
}

std::vector<CrashModel> AllCrashModels() {
  std::vector<CrashModel> models;
  for (int bits = 0; bits < 8; ++bits)
    models.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0});
  return models;
}

CrashKeeps KeepsOf(const CrashModel& model, const std::string& archive_name) {
  return {model.names, [model, archive_name](const std::string& name) {
            return name == archive_name ? model.archive_data : model.other_data;
          }};
}

class CrashSweep : public ::testing::TestWithParam<OperationCase> {};

TEST_P(CrashSweep, EveryCrashPointLeavesTheOriginalRecoverable) {
  const GameFiles& game = FolderBefore(GetParam().operation);
  const Reference reference = RunWithoutFaults(game);
  ASSERT_EQ(reference.status, front::ExitStatus::Done);
  const int count = static_cast<int>(reference.requests.size());
  const std::vector<CrashModel> models = AllCrashModels();

  SweepProblems problems;
  std::vector<std::unique_ptr<MemoryFolder>> seen_one_request_earlier;
  int states_recovered = 0;
  int partial_files_left = 0;
  for (int n = 1; n <= count; ++n) {
    MemoryFolder stopped;
    PutInto(stopped, game);
    {
      FaultInjector crash(stopped);
      crash.CrashAt(n);
      InProcessRun run(crash);
      run.Run(game.command);
      if (!crash.Crashed()) {
        problems.Add("request " + std::to_string(n), ::testing::AssertionFailure()
                                                         << "the run never got there");
        continue;
      }
    }
    // Each way the disk may have kept the stopped run. A state that another
    // model, or a crash one request earlier, left already is recovered once:
    // the runs that follow depend on nothing but the files.
    std::vector<std::unique_ptr<MemoryFolder>> seen;
    for (const CrashModel& model : models) {
      auto left = std::make_unique<MemoryFolder>(stopped);
      left->Crash(KeepsOf(model, game.archive_name));
      const std::string where =
          "crash before request " + std::to_string(n) + ", " + Describe(model);
      problems.Add(where, PromiseHolds(*left, game));
      auto same_as_left = [&left](const auto& earlier) { return SameFolder(*left, *earlier); };
      if (std::ranges::any_of(seen, same_as_left)) continue;
      seen.push_back(std::make_unique<MemoryFolder>(*left));
      if (std::ranges::any_of(seen_one_request_earlier, same_as_left)) continue;
      if (left->Has(kTemporaryName)) ++partial_files_left;
      problems.Add(where + ", then add and restore", RecoversTheOriginal(*left, game));
      ++states_recovered;
    }
    seen_one_request_earlier = std::move(seen);
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  if (!game.backup) {
    EXPECT_GT(partial_files_left, 0) << "some crash leaves a temporary file for the next add";
  }
  RecordProperty("crash_points", count);
  RecordProperty("states_recovered", states_recovered);
}

INSTANTIATE_TEST_SUITE_P(AllRequests, CrashSweep, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::faults
