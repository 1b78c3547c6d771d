// What the fault sweeps share: the game folder before each operation, one
// in-process run of the program against the console model, the run without
// faults that a sweep goes through request by request, and the checks of
// the promise that no original byte of the archive's region is lost.
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/model_run.h"
#include "support/paged_bytes.h"

namespace tileswap::faults {

using Bytes = std::vector<std::byte>;
using files::SystemCall;
using testing::FaultInjector;
using testing::MemoryFolder;
using testing::PagedBytes;
using testing::Request;
using testing::RequestRecorder;

inline const std::string kBackupName = "TILESWAP.DA2";
inline const std::string kTemporaryName = "TILESWAP.DA2.partial";

// The operations swept, each from the folder a user would run it in.
enum class Operation {
  FirstAdd,           // archive and data file, no backup yet
  FirstAddLowerCase,  // the same, the two files named in lower case
  AddWithBackup,      // a second add: archive patched, a newer data file
  Restore,            // archive patched, backup present
};

struct OperationCase {
  const char* name;
  Operation operation;
};
extern const OperationCase kOperations[4];
// Failures name the case instead of dumping its bytes.
void PrintTo(const OperationCase& operation, std::ostream* out);

// The files before an operation and the bytes that must never be lost.
struct GameFiles {
  std::string archive_name;
  std::string data_name;
  PagedBytes archive;
  PagedBytes data;
  std::optional<PagedBytes> backup;
  std::string command;
  // The archive as the first add found it; its region holds the bytes that
  // must never be lost.
  PagedBytes original_archive;
};

const GameFiles& FolderBefore(Operation operation);
// Puts the files of `game` into an empty folder.
void PutInto(MemoryFolder& folder, const GameFiles& game);

// Stamps of the files put there before the run.
inline constexpr std::time_t kOldStamp = 900'000'000;

using testing::WatchedFolder;

// One run of the program in-process over `system`, its keyboard holding one
// key for the closing wait.
class InProcessRun : public testing::ModelRun {
 public:
  explicit InProcessRun(files::FileSystem& system) : ModelRun(system) { keyboard.Type('k'); }
};

// A run of the operation without faults: how it ended (each sweep asserts
// that it completed), its requests, and the folder before and after it.
struct Reference {
  front::ExitStatus status{};
  std::vector<Request> requests;
  std::unique_ptr<MemoryFolder> before = std::make_unique<MemoryFolder>();
  std::unique_ptr<MemoryFolder> after = std::make_unique<MemoryFolder>();
};
Reference RunWithoutFaults(const GameFiles& game);

// The promise, whatever happened: the data file and the archive outside its
// region unchanged; TILESWAP.DA2, where it is, holding exactly the original
// region (never partial), and where it is not, the archive's region still
// original; a backup that was there before is there as it was; no entries
// but the game's and the temporary file.
::testing::AssertionResult PromiseHolds(const MemoryFolder& folder, const GameFiles& game);

// A run that ended through its end-of-run cleanup leaves no temporary file
// and no handle open.
::testing::AssertionResult NothingLeftBehind(const MemoryFolder& folder);

// Whether two folders hold the same names, bytes and stamps.
::testing::AssertionResult SameFolder(const MemoryFolder& actual, const MemoryFolder& expected);

// Runs a fresh add and then a restore, without faults, on what a run left,
// and checks that the archive comes back exactly as the first add found it
// and that the backup holds the original region.
::testing::AssertionResult RecoversTheOriginal(MemoryFolder& folder, const GameFiles& game);

// Whether the fatal report of `number` stands on the row below the cursor
// `before` (as the failure found it, on the screen `screen_before`), in
// light grey on black, with the cursor right after it, the rows above it as
// they were, and the run finished without a key wait.
::testing::AssertionResult ReportShown(const testing::ModelConsole& run, int number,
                                       console::Cursor before,
                                       const console::Screen& screen_before);

// Collects the problems of a sweep, so one failing request does not bury
// the rest in thousands of lines.
class SweepProblems {
 public:
  void Add(const std::string& where, const ::testing::AssertionResult& result);
  bool Empty() const { return count_ == 0; }
  std::string Summary() const;

 private:
  std::vector<std::string> first_;
  int count_ = 0;
};

}  // namespace tileswap::faults
