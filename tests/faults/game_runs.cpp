/*
 * Builds the game folders the fault sweeps start from, records a run without faults, and checks
 * what a run leaves against the promise that the archive's original region is never lost.
 * MakeFolder derives each operation's files from one pattern-filled archive, and FolderBefore
 * builds all four once and hands out references to them. PutInto loads a GameFiles into a
 * MemoryFolder with every file stamped kOldStamp; RunWithoutFaults loads two folders this way and
 * runs the program through a RequestRecorder on one of them. The check functions each return an
 * AssertionResult, which SweepProblems counts while keeping only the first twelve messages.
 */
#include "faults/game_runs.h"

#include <algorithm>
#include <charconv>

#include "front/call_sites.h"
#include "patch/patch_region.h"
#include "support/test_bytes.h"

namespace tileswap::faults {

namespace {

using patch::kRegionLength;
using patch::kRegionStart;
// One past the region's last byte, so Slice(kRegionStart, kRegionEnd) covers exactly kRegionLength
// bytes.
constexpr std::size_t kRegionEnd = kRegionStart + kRegionLength;
// The archive goes on a little after the region, and holds known bytes
// around it and at its start; the rest is zeros, which costs no memory.
constexpr std::size_t kArchiveSize = kRegionEnd + 3000;
// kRegionStart must be at least kMargin, since OriginalArchive writes its second pattern from
// kRegionStart - kMargin.
constexpr std::size_t kMargin = 8192;

PagedBytes Pattern(std::size_t size, unsigned seed) {
  return PagedBytes(testing::PatternBytes(size, seed));
}

// Two pattern runs with different seeds: the first kMargin bytes, and one from kMargin before the
// region to the archive's end, covering the region itself; bytes between the two stay zero.
PagedBytes OriginalArchive() {
  PagedBytes archive;
  archive.Write(0, testing::PatternBytes(kMargin, 11));
  archive.Write(kRegionStart - kMargin,
                testing::PatternBytes(kArchiveSize - (kRegionStart - kMargin), 12));
  return archive;
}

// The archive is taken by value, so the caller's copy, such as original_archive, keeps its
// original region.
PagedBytes WithRegion(PagedBytes archive, const PagedBytes& region) {
  archive.Write(kRegionStart, region.All());
  return archive;
}

// Every case starts as a first add: unpatched archive, seed-2 bytes as data, command " a".
// AddWithBackup and Restore put those seed-2 bytes into the region and keep the original region as
// backup; only Restore changes the command.
GameFiles MakeFolder(Operation operation) {
  GameFiles game;
  game.original_archive = OriginalArchive();
  // Copied before the switch, so the backup holds the unpatched bytes even where game.archive is
  // patched.
  const PagedBytes original_region(game.original_archive.Slice(kRegionStart, kRegionEnd));
  const PagedBytes imps = Pattern(kRegionLength, 2);
  game.archive_name = "DUKE3D.GRP";
  game.data_name = "TILESWAP.DA1";
  game.archive = game.original_archive;
  game.data = imps;
  game.command = " a";
  switch (operation) {
    case Operation::FirstAdd:
      break;
    case Operation::FirstAddLowerCase:
      game.archive_name = "duke3d.grp";
      game.data_name = "tileswap.da1";
      break;
    case Operation::AddWithBackup:
      // A newer data file over the older imps, so every stage writes bytes
      // that differ from what stands there.
      game.archive = WithRegion(game.original_archive, imps);
      game.data = Pattern(kRegionLength, 3);
      game.backup = original_region;
      break;
    case Operation::Restore:
      game.archive = WithRegion(game.original_archive, imps);
      game.backup = original_region;
      game.command = " r";
      break;
  }
  return game;
}

// Whether `bytes` from `from` on hold exactly the original region, and end
// there when they start at 0 (a backup file).
bool IsOriginalRegion(const PagedBytes& bytes, std::size_t from, const GameFiles& game) {
  // A file at 0 must be exactly the region's length, so a partial or over-long backup fails;
  // inside the archive only the region's bytes are compared.
  if (from == 0 && bytes.Size() != kRegionLength) return false;
  return SameBytes(bytes, from, game.original_archive, kRegionStart, kRegionLength);
}

// Each name gets a leading space, so "entries" followed by this reads "entries a b"; an empty list
// adds nothing.
std::string Describe(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names)
    text += " " + name;
  return text;
}

}  // namespace

const OperationCase kOperations[4] = {
    {"FirstAdd", Operation::FirstAdd},
    {"FirstAddLowerCase", Operation::FirstAddLowerCase},
    {"AddWithBackup", Operation::AddWithBackup},
    {"Restore", Operation::Restore},
};

void PrintTo(const OperationCase& operation, std::ostream* out) {
  *out << operation.name;
}

const GameFiles& FolderBefore(Operation operation) {
  // Built on the first call only; indexed by the enum's value, so the order here must follow the
  // enum's.
  static const GameFiles folders[] = {
      MakeFolder(Operation::FirstAdd),
      MakeFolder(Operation::FirstAddLowerCase),
      MakeFolder(Operation::AddWithBackup),
      MakeFolder(Operation::Restore),
  };
  return folders[static_cast<int>(operation)];
}

void PutInto(MemoryFolder& folder, const GameFiles& game) {
  folder.PutFile(game.archive_name, game.archive, kOldStamp);
  folder.PutFile(game.data_name, game.data, kOldStamp);
  // Only AddWithBackup and Restore have a backup to put.
  if (game.backup) folder.PutFile(kBackupName, *game.backup, kOldStamp);
}

Reference RunWithoutFaults(const GameFiles& game) {
  Reference reference;
  // `before` is never run on; `after` is the folder the run works on, so it ends as a run without
  // faults leaves it.
  PutInto(*reference.before, game);
  PutInto(*reference.after, game);
  RequestRecorder recorder(*reference.after);
  InProcessRun run(recorder);
  reference.status = run.Run(game.command);
  // Sweeps number requests from 1: request n is requests[n - 1].
  reference.requests = recorder.Requests();
  return reference;
}

::testing::AssertionResult PromiseHolds(const MemoryFolder& folder, const GameFiles& game) {
  // Names are compared exactly, so a DUKE3D.GRP beside duke3d.grp counts as a new entry.
  for (const std::string& name : folder.Names()) {
    if (name != game.archive_name && name != game.data_name && name != kBackupName &&
        name != kTemporaryName) {
      return ::testing::AssertionFailure() << "an entry appeared: " << name;
    }
  }
  if (!folder.IsFile(game.data_name) || !(folder.Bytes(game.data_name) == game.data) ||
      folder.Modified(game.data_name) != kOldStamp) {
    return ::testing::AssertionFailure() << "the data file changed";
  }
  if (!folder.IsFile(game.archive_name)) return ::testing::AssertionFailure() << "archive gone";
  const PagedBytes& archive = folder.Bytes(game.archive_name);
  // Compared with the archive as this run found it, not with original_archive, so a region patched
  // earlier is allowed.
  if (!SameOutside(archive, game.archive, kRegionStart, kRegionEnd)) {
    return ::testing::AssertionFailure() << "the archive changed outside its region";
  }
  if (folder.Has(kBackupName)) {
    if (!folder.IsFile(kBackupName) || !IsOriginalRegion(folder.Bytes(kBackupName), 0, game)) {
      return ::testing::AssertionFailure() << "TILESWAP.DA2 is not the original region ("
                                           << folder.Bytes(kBackupName).Size() << " bytes)";
    }
    // A backup this run created may have any stamp; one that was there before must keep kOldStamp.
    if (game.backup && folder.Modified(kBackupName) != kOldStamp) {
      return ::testing::AssertionFailure() << "the backup that was there was rewritten";
    }
  } else {
    if (game.backup) return ::testing::AssertionFailure() << "the backup that was there is gone";
    // With no backup in the folder, the run must have left the region untouched.
    if (!IsOriginalRegion(archive, kRegionStart, game)) {
      return ::testing::AssertionFailure()
             << "no backup, and the archive's region is no longer original";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult NothingLeftBehind(const MemoryFolder& folder) {
  if (folder.Has(kTemporaryName)) {
    return ::testing::AssertionFailure() << "the temporary file outlived the run";
  }
  if (folder.OpenHandles() != 0) {
    return ::testing::AssertionFailure() << folder.OpenHandles() << " handles left open";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameFolder(const MemoryFolder& actual, const MemoryFolder& expected) {
  // Names are checked first, so a missing or extra entry is reported before any bytes.
  if (actual.Names() != expected.Names()) {
    return ::testing::AssertionFailure()
           << "entries" << Describe(actual.Names()) << " instead of" << Describe(expected.Names());
  }
  for (const std::string& name : actual.Names()) {
    if (actual.IsFile(name) != expected.IsFile(name)) {
      return ::testing::AssertionFailure() << name << " is of another kind";
    }
    // Entries that are not files only need to match in kind.
    if (!actual.IsFile(name)) continue;
    if (!(actual.Bytes(name) == expected.Bytes(name))) {
      return ::testing::AssertionFailure() << name << " holds other bytes";
    }
    if (actual.Modified(name) != expected.Modified(name)) {
      return ::testing::AssertionFailure() << name << " has another stamp";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RecoversTheOriginal(MemoryFolder& folder, const GameFiles& game) {
  {
    // Each run sits in its own scope, so it has ended before the folder is checked.
    InProcessRun add(folder);
    if (add.Run(" a") != front::ExitStatus::Done) {
      return ::testing::AssertionFailure()
             << "the next add did not complete:" << Describe(add.Lines());
    }
  }
  if (!folder.Has(kBackupName) || !IsOriginalRegion(folder.Bytes(kBackupName), 0, game)) {
    return ::testing::AssertionFailure() << "after the next add the backup is not the original";
  }
  // After the add, the region holds the data file's bytes.
  if (!SameBytes(folder.Bytes(game.archive_name), kRegionStart, game.data, 0, kRegionLength)) {
    return ::testing::AssertionFailure() << "the next add did not write the data file's bytes";
  }
  {
    InProcessRun restore(folder);
    if (restore.Run(" r") != front::ExitStatus::Done) {
      return ::testing::AssertionFailure() << "the restore did not complete";
    }
  }
  // The whole archive is compared, so the restore must put back every byte of the region.
  if (!(folder.Bytes(game.archive_name) == game.original_archive)) {
    return ::testing::AssertionFailure() << "the restored archive is not the original";
  }
  return NothingLeftBehind(folder);
}

::testing::AssertionResult ReportShown(const testing::ModelConsole& run, int number,
                                       console::Cursor before,
                                       const console::Screen& screen_before) {
  const console::Screen& screen = run.console.Cells();
  const int rows = screen.Rows();
  // Rows count from 1. With 25 rows, a cursor at row 10 puts the report on row 11; a cursor at row
  // 25 means the report's line scrolled the screen and the report stands on row 25.
  const bool scrolled = before.row == rows;
  const int report_row = scrolled ? rows : before.row + 1;
  const std::string text = screen.RowText(report_row);
  const std::string prefix = "Error " + std::to_string(number) + " at pgm-ctr: ";
  if (!text.starts_with(prefix)) {
    return ::testing::AssertionFailure()
           << "row " << report_row << " reads \"" << text << "\", not a report of " << number;
  }
  std::uint32_t location = 0;
  const char* digits = text.data() + prefix.size();
  // The number must run to the end of the text and be a known call site, so "Error 72 at pgm-ctr:
  // 203x" fails.
  const auto parsed = std::from_chars(digits, text.data() + text.size(), location);
  const bool known = std::ranges::any_of(
      front::site::kAll, [location](CallSite site) { return site.value == location; });
  if (parsed.ptr != text.data() + text.size() || !known) {
    return ::testing::AssertionFailure() << "\"" << text << "\" names no call site";
  }
  // Every column of the row, not only those the text covers.
  for (int column = 1; column <= screen.Columns(); ++column) {
    if (screen.At(report_row, column).attribute != console::kLightGreyOnBlack) {
      return ::testing::AssertionFailure() << "the report is not light grey at " << column;
    }
  }
  // The cursor stands one column past the text: a 24-character report leaves it at column 25.
  const console::Cursor after{report_row, static_cast<int>(text.size()) + 1};
  if (run.console.CursorPosition() != after) {
    return ::testing::AssertionFailure() << "the cursor is not right after the report";
  }
  // Every other row stands as the failure found it (one up after a scroll).
  for (int row = 1; row <= rows; ++row) {
    if (row == report_row) continue;
    // After a scroll, row r shows what was row r + 1.
    const int old_row = scrolled ? row + 1 : row;
    for (int column = 1; column <= screen.Columns(); ++column) {
      if (!(screen.At(row, column) == screen_before.At(old_row, column))) {
        return ::testing::AssertionFailure() << "row " << row << " changed after the failure";
      }
    }
  }
  // The run must end without waiting for the key that InProcessRun typed.
  if (!run.display.Finished() || run.display.KeyWaitStarted()) {
    return ::testing::AssertionFailure() << "the run did not end at once after the report";
  }
  return ::testing::AssertionSuccess();
}

void SweepProblems::Add(const std::string& where, const ::testing::AssertionResult& result) {
  // Passing results are neither counted nor kept.
  if (result) return;
  ++count_;
  // count_ covers every problem; only the first twelve messages are kept for the summary.
  if (first_.size() < 12) first_.push_back(where + ": " + result.message());
}

std::string SweepProblems::Summary() const {
  std::string text = std::to_string(count_) + " problems";
  for (const std::string& line : first_)
    text += "\n  " + line;
  return text;
}

}  // namespace tileswap::faults
