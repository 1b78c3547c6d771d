// The request budget of a run: every copy is 260 positioned reads of 1024
// bytes, each followed by one write of what was read, and nothing else reads
// or writes the three files, the archive least of all outside its region,
// however large the archive is. Checked twice: on the real program under
// strace (each request is one system call), and in-process at the file
// system seam (each Read and Write is one request), which needs no tracer.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/request_trace.h"
#include "patch/operations.h"
#include "support/model_run.h"
#include "support/test_bytes.h"

namespace tileswap::end_to_end {
namespace {

constexpr std::uint64_t kHugeArchiveSize = std::uint64_t{4} << 30;  // sparse beyond the bytes

struct BudgetCase {
  std::string name;
  std::string command;  // "A" or "R"
  bool backup_present = false;
  std::uint64_t archive_size = kArchiveSize;
  std::vector<FileRequest> expected;
};

// GoogleTest names a failing case by this instead of dumping its bytes.
void PrintTo(const BudgetCase& budget, std::ostream* out) {
  *out << budget.name;
}

std::vector<FileRequest> Then(std::vector<FileRequest> first,
                              const std::vector<FileRequest>& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

const auto kRegion = static_cast<std::int64_t>(kRegionStart);
// The backup is written under its temporary name, renamed once complete.
const std::vector<FileRequest> kBackupCopy =
    CopyRequests("DUKE3D.GRP", kRegion, "TILESWAP.DA2.partial", 0);
const std::vector<FileRequest> kImpsCopy = CopyRequests("TILESWAP.DA1", 0, "DUKE3D.GRP", kRegion);
const std::vector<FileRequest> kRestoreCopy =
    CopyRequests("TILESWAP.DA2", 0, "DUKE3D.GRP", kRegion);

const std::vector<BudgetCase> kCases = {
    {"FirstAdd", "A", false, kArchiveSize, Then(kBackupCopy, kImpsCopy)},
    {"AddWithBackup", "A", true, kArchiveSize, kImpsCopy},
    {"Restore", "R", true, kArchiveSize, kRestoreCopy},
};
const std::vector<BudgetCase> kHugeArchiveCases = {
    {"FirstAddOn4GiBArchive", "A", false, kHugeArchiveSize, Then(kBackupCopy, kImpsCopy)},
    {"RestoreOn4GiBArchive", "R", true, kHugeArchiveSize, kRestoreCopy},
};

std::string CaseName(const ::testing::TestParamInfo<BudgetCase>& info) {
  return info.param.name;
}

// Equal lists, or a message that counts each kind per file and shows the
// first difference (the lists run to a thousand requests).
::testing::AssertionResult SameRequests(const std::vector<FileRequest>& actual,
                                        const std::vector<FileRequest>& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  auto tally = [](const std::vector<FileRequest>& requests) {
    std::map<std::string, int> counts;
    for (const FileRequest& request : requests) {
      const char* kind = request.kind == FileRequest::Kind::Read    ? "reads of "
                         : request.kind == FileRequest::Kind::Write ? "writes to "
                                                                    : "other requests on ";
      ++counts[kind + request.file];
    }
    std::ostringstream text;
    for (const auto& [what, count] : counts)
      text << " " << count << " " << what << ";";
    return text.str();
  };
  auto failure = ::testing::AssertionFailure();
  failure << "made:" << tally(actual) << "\nexpected:" << tally(expected);
  for (std::size_t index = 0; index < std::max(actual.size(), expected.size()); ++index) {
    if (index >= actual.size() || index >= expected.size() || !(actual[index] == expected[index])) {
      failure << "\nfirst difference at request " << index << ": made ";
      if (index < actual.size()) failure << actual[index];
      failure << ", expected ";
      if (index < expected.size()) failure << expected[index];
      break;
    }
  }
  return failure;
}

// --- On the real program, under strace --------------------------------------

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TracedBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(TracedBudget, EveryCopyIsItsBlocksAndNothingElseMovesTheFilesBytes) {
  if (const auto reason = WhyStraceCannotTrace()) GTEST_SKIP() << *reason;
  const BudgetCase& budget = GetParam();
  GameFolder folder;
  folder.Write("DUKE3D.GRP", PatternBytes(kArchiveSize, 1));
  std::filesystem::resize_file(folder.Path() / "DUKE3D.GRP", budget.archive_size);
  folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
  if (budget.backup_present) folder.Write("TILESWAP.DA2", PatternBytes(kRegionLength, 3));

  const TemporaryFolder trace_folder;
  const std::filesystem::path trace = trace_folder.Path() / "trace";
  const PipedRun run = folder.Run(
      {budget.command}, UnderStrace({"-f", "-qq", "-y", "-s", "0", "-o", trace.string()}));
  ASSERT_EQ(run.status, 0) << run.output;

  EXPECT_TRUE(SameRequests(TracedFileRequests(ReadText(trace), folder.Path()), budget.expected));
  EXPECT_EQ(std::filesystem::file_size(folder.Path() / "DUKE3D.GRP"), budget.archive_size);
}

INSTANTIATE_TEST_SUITE_P(GameArchive, TracedBudget, ::testing::ValuesIn(kCases), CaseName);
INSTANTIATE_TEST_SUITE_P(HugeArchive, TracedBudget, ::testing::ValuesIn(kHugeArchiveCases),
                         CaseName);

// --- In-process, at the file system seam ------------------------------------

// The requests that moved bytes, as the strace log would show them.
std::vector<FileRequest> ByteRequests(const std::vector<testing::Request>& requests) {
  std::vector<FileRequest> moved;
  for (const testing::Request& request : requests) {
    if (request.call != files::SystemCall::Read && request.call != files::SystemCall::Write) {
      continue;
    }
    moved.push_back({request.call == files::SystemCall::Read ? FileRequest::Kind::Read
                                                             : FileRequest::Kind::Write,
                     request.name,
                     request.offset,
                     static_cast<std::int64_t>(request.size),
                     {}});
  }
  return moved;
}

class SeamBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(SeamBudget, EveryCopyIsItsBlocksAndNothingElseMovesTheFilesBytes) {
  const BudgetCase& budget = GetParam();
  testing::MemoryFolder folder;
  auto put = [&folder](const std::string& name, std::size_t size, unsigned seed) {
    folder.PutFile(name, testing::PagedBytes(testing::PatternBytes(size, seed)));
  };
  put("DUKE3D.GRP", kArchiveSize, 1);
  put("TILESWAP.DA1", kRegionLength, 2);
  if (budget.backup_present) put("TILESWAP.DA2", kRegionLength, 3);
  testing::RequestRecorder recorder(folder);
  testing::ModelRun run(recorder);

  const patch::Outcome outcome = budget.command == "A"
                                     ? patch::AddImps(run.console, run.files)
                                     : patch::RestoreTroopers(run.console, run.files);
  ASSERT_EQ(outcome, patch::Outcome::Done);
  EXPECT_TRUE(SameRequests(ByteRequests(recorder.Requests()), budget.expected));
}

INSTANTIATE_TEST_SUITE_P(GameArchive, SeamBudget, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace tileswap::end_to_end
