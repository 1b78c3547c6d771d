// The stop request raised during each block of each copy: it takes effect
// at the next progress dot, with the blocks before that dot copied (or, after
// the last dot, at the next line printed), and the run ends with status 130,
// no temporary file, nothing lost, and a bar whose dots tell how far the
// copy went.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "faults/game_runs.h"
#include "patch/patch_region.h"

namespace tileswap::faults {
namespace {

using patch::kBlockCount;
using patch::kBlockSize;
using patch::kRegionStart;

constexpr int kBlocksPerDot = 11;
constexpr int kDotsInABar = 23;

// The blocks that a copy stopped during block `block` has done: up to the
// next dot, or all when no dot follows.
int BlocksCopied(int block) {
  const int next_dot = (block / kBlocksPerDot + 1) * kBlocksPerDot;
  return next_dot <= kDotsInABar * kBlocksPerDot ? next_dot - 1 : kBlockCount;
}

// The dots on the last progress bar of the screen.
int DotsOnTheLastBar(const std::vector<std::string>& lines) {
  const auto bar = std::find_if(lines.rbegin(), lines.rend(),
                                [](const std::string& line) { return line.starts_with("["); });
  return bar == lines.rend() ? -1 : static_cast<int>(std::ranges::count(*bar, '.'));
}

class StopSweep : public ::testing::TestWithParam<OperationCase> {};

TEST_P(StopSweep, AtEveryBlockEndsAtTheNextDotAndLosesNothing) {
  const GameFiles& game = FolderBefore(GetParam().operation);
  // The copies of the operation, in order: the backup stage's, if any, and
  // the one into the archive.
  const int copies = game.backup ? 1 : 2;
  SweepProblems problems;
  for (int read = 1; read <= copies * kBlockCount; ++read) {
    const int copy = (read - 1) / kBlockCount;
    const int block = (read - 1) % kBlockCount + 1;
    const bool into_archive = copy == copies - 1;
    const int copied = BlocksCopied(block);

    MemoryFolder folder;
    PutInto(folder, game);
    RequestRecorder observed(folder);
    InProcessRun run(observed);
    observed.observer = [&](int, const Request& request) {
      if (request.call == SystemCall::Read && observed.Count(SystemCall::Read) == read) {
        run.stop = true;
      }
    };
    const front::ExitStatus status = run.Run(game.command);

    const std::string where =
        "copy " + std::to_string(copy + 1) + ", block " + std::to_string(block);
    if (status != front::ExitStatus::Stopped) {
      problems.Add(where, ::testing::AssertionFailure() << "status " << static_cast<int>(status));
      continue;
    }
    problems.Add(where, PromiseHolds(folder, game));
    problems.Add(where, NothingLeftBehind(folder));
    const auto lines = run.Lines();
    // Nothing is printed after the stop: the bar is the last line.
    const bool cut_short = copied < kBlockCount;
    const int dots = DotsOnTheLastBar(lines);
    if (!lines.back().starts_with("[") ||
        dots != (cut_short ? copied / kBlocksPerDot : kDotsInABar)) {
      problems.Add(where, ::testing::AssertionFailure() << "the screen ends in " << lines.back());
    }
    if (!run.display.Finished() || run.display.KeyWaitStarted() ||
        std::ranges::any_of(lines, [](const std::string& l) { return l.starts_with("Error"); })) {
      problems.Add(where, ::testing::AssertionFailure() << "no clean end");
    }
    // The archive holds the data file's blocks copied so far, and its
    // earlier bytes from there on; a backup copy never touches it.
    const PagedBytes& archive = folder.Bytes(game.archive_name);
    const std::size_t written = into_archive ? static_cast<std::size_t>(copied) * kBlockSize : 0;
    const PagedBytes& source = game.command == " r" ? *game.backup : game.data;
    if (!SameBytes(archive, kRegionStart, source, 0, written) ||
        !SameBytes(archive, kRegionStart + written, game.archive, kRegionStart + written,
                   patch::kRegionLength - written)) {
      problems.Add(where, ::testing::AssertionFailure() << "the archive is not as far as the bar");
    }
    if (!game.backup && folder.Has(kBackupName) != (into_archive || !cut_short)) {
      problems.Add(where, ::testing::AssertionFailure() << "the backup is there too early or late");
    }
  }
  EXPECT_TRUE(problems.Empty()) << problems.Summary();
  RecordProperty("stop_points", copies * kBlockCount);
}

INSTANTIATE_TEST_SUITE_P(EveryBlock, StopSweep, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::faults
