// The real program, twice in one game folder at once: a first add is held
// in the middle of its backup copy (strace stops it at a write), and a
// second run started meanwhile ends at once with error 70 and touches
// nothing. A run killed there leaves nothing that refuses the next one. And
// a writer who does not own the archive gets it written and synced, then 75.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/game_folder.h"

namespace tileswap::end_to_end {
namespace {

// The backup copy's write at which the first run is held.
constexpr int kHeldAtWrite = 50;

// strace, stopping the program as its `nth` positioned write returns.
std::vector<std::string> StoppedAtWrite(int nth) {
  return UnderStrace({"-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                      "inject=pwrite64:signal=SIGSTOP:when=" + std::to_string(nth)});
}

// The state letter of process `id` in /proc, or nothing once it is gone.
std::optional<char> ProcessState(pid_t id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  const auto end_of_name = line.rfind(')');
  if (end_of_name == std::string::npos || end_of_name + 2 >= line.size()) return std::nullopt;
  return line[end_of_name + 2];
}

// The program that strace started: the child of `parent` that runs it
// (strace starts other children of its own to try what ptrace can do).
pid_t ProgramChildOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto end_of_name = line.rfind(')');
    if (end_of_name == std::string::npos) continue;
    std::istringstream fields(line.substr(end_of_name + 2));
    char state = 0;
    pid_t parent_of_entry = 0;
    fields >> state >> parent_of_entry;
    std::error_code failure;
    const auto runs = std::filesystem::read_symlink(entry.path() / "exe", failure);
    if (parent_of_entry == parent && !failure &&
        std::filesystem::equivalent(runs, kProgram, failure)) {
      return static_cast<pid_t>(std::stoi(name));
    }
  }
  return -1;
}

// Waits until the file `name` in `folder` holds at least `size` bytes;
// false when the program `running` ended before.
bool WaitForSize(const GameFolder& folder, const std::string& name, std::uintmax_t size,
                 pid_t running) {
  for (;;) {
    std::error_code failure;
    const auto now = std::filesystem::file_size(folder.Path() / name, failure);
    if (!failure && now >= size) return true;
    const auto state = ProcessState(running);
    if (!state || *state == 'Z') return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Resumes the held program `id` until it has ended. The stop may not have
// come yet when it is first resumed, and would then hold it again: it is
// resumed for as long as it is there.
void ResumeUntilEnded(pid_t id) {
  for (;;) {
    const auto state = ProcessState(id);
    if (!state || *state == 'Z') return;
    ::kill(id, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class HeldFirstAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto reason = WhyStraceCannotTrace()) GTEST_SKIP() << *reason;
    folder.Write("DUKE3D.GRP", archive);
    folder.Write("TILESWAP.DA1", imps);
    first.emplace(std::vector<std::string>{"A"}, folder.Path(), std::nullopt, false,
                  StoppedAtWrite(kHeldAtWrite));
    // The write before the one it is held at is in the temporary file:
    // the first run is in its backup copy and goes no further.
    ASSERT_TRUE(WaitForSize(folder, "TILESWAP.DA2.partial", (kHeldAtWrite - 1) * 1024, first->Id()))
        << first->Finish().output;
    tracee = ProgramChildOf(first->Id());
    ASSERT_GT(tracee, 0) << "strace runs no program";
  }

  // A program still held when a check failed is not left behind stopped.
  void TearDown() override {
    if (tracee > 0 && ProcessState(tracee)) ::kill(tracee, SIGKILL);
  }

  GameFolder folder;
  Bytes archive = PatternBytes(kArchiveSize, 1);
  Bytes imps = PatternBytes(kRegionLength, 2);
  std::optional<PipedProgram> first;
  pid_t tracee = -1;
};

TEST_F(HeldFirstAdd, ASecondAddOrRestoreEndsWithSeventyAndTouchesNothing) {
  struct SecondCase {
    const char* command;
    const char* report;
  };
  for (const SecondCase& second :
       {SecondCase{"A", "Error 70 at pgm-ctr: 300"}, SecondCase{"R", "Error 70 at pgm-ctr: 400"}}) {
    SCOPED_TRACE(second.command);
    const std::vector<std::string> names_before = folder.Names();
    const PipedRun run = folder.Run({second.command});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(LastLine(run.output), second.report) << run.output;
    EXPECT_EQ(run.errors,
              "tileswap: error 70 (write-protected or locked) locking the game folder: "
              "another run of tileswap is using it\n");
    EXPECT_EQ(folder.Names(), names_before) << "the second run left nothing";
    EXPECT_EQ(folder.Read("DUKE3D.GRP"), archive);
    EXPECT_EQ(folder.Read("TILESWAP.DA1"), imps);
  }

  ResumeUntilEnded(tracee);
  tracee = -1;
  const PipedRun finished = first->Finish();
  EXPECT_EQ(finished.status, 0) << finished.output;
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd));
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps));
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{"DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"}));
}

TEST_F(HeldFirstAdd, KilledThereItLeavesNothingThatRefusesTheNextAdd) {
  ASSERT_EQ(::kill(tracee, SIGKILL), 0);
  first->Finish();
  tracee = -1;
  ASSERT_TRUE(folder.Has("TILESWAP.DA2.partial")) << "the killed run's temporary file";
  ASSERT_FALSE(folder.Has("TILESWAP.DA2"));

  const PipedRun next = folder.Run({"A"});
  EXPECT_EQ(next.status, 0) << next.output;
  EXPECT_EQ(folder.Read("TILESWAP.DA2"), Slice(archive, kRegionStart, kRegionEnd))
      << "the leftover is no backup";
  EXPECT_EQ(folder.Read("DUKE3D.GRP"), WithRegion(archive, imps));
  EXPECT_FALSE(folder.Has("TILESWAP.DA2.partial"));
}

// A user who may write the archive (mode 666) but does not own it (root
// does) cannot give it the frozen stamp. The region is written all the
// same, the archive is synced after its last write, and the run ends with
// 75 at the archive's close.
TEST(NotTheArchivesOwner, GetsTheRegionWrittenAndSyncedThenSeventyFive) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the archive to another owner";
  if (::access(kAsNobody.front().c_str(), X_OK) != 0) GTEST_SKIP() << "needs " << kAsNobody.front();
  if (const auto reason = WhyStraceCannotTrace()) GTEST_SKIP() << *reason;
  struct OwnerCase {
    const char* command;
    unsigned region_seed;
    const char* report;
  };
  for (const OwnerCase& test : {OwnerCase{"A", 2, "Error 75 at pgm-ctr: 315"},
                                OwnerCase{"R", 3, "Error 75 at pgm-ctr: 405"}}) {
    SCOPED_TRACE(test.command);
    GameFolder folder;
    const Bytes archive = PatternBytes(kArchiveSize, 1);
    folder.Write("DUKE3D.GRP", archive);
    folder.Write("TILESWAP.DA1", PatternBytes(kRegionLength, 2));
    folder.Write("TILESWAP.DA2", PatternBytes(kRegionLength, 3));
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod((folder.Path() / "DUKE3D.GRP").c_str(), 0666), 0);

    const TemporaryFolder trace_folder;
    const std::filesystem::path trace = trace_folder.Path() / "trace";
    std::vector<std::string> launcher =
        UnderStrace({"-f", "-qq", "-y", "-s", "0", "-e", "trace=pwrite64,fsync,fdatasync", "-o",
                     trace.string()});
    launcher.insert(launcher.end(), kAsNobody.begin(), kAsNobody.end());
    const PipedRun run = folder.Run({test.command}, launcher);
    EXPECT_EQ(run.status, 3) << run.output;
    EXPECT_EQ(LastLine(run.output), test.report) << run.output;
    EXPECT_EQ(folder.Read("DUKE3D.GRP"),
              WithRegion(archive, PatternBytes(kRegionLength, test.region_seed)));

    // The last write into the archive, then a sync of it.
    std::ifstream log(trace);
    std::string line;
    int index = 0;
    int last_write = -1;
    int last_sync = -1;
    while (std::getline(log, line)) {
      ++index;
      if (line.find("/DUKE3D.GRP>") == std::string::npos) continue;
      if (line.find("pwrite64(") != std::string::npos) last_write = index;
      if (line.find("fsync(") != std::string::npos ||
          line.find("fdatasync(") != std::string::npos) {
        last_sync = index;
      }
    }
    EXPECT_GT(last_write, 0) << "the trace shows the archive's writes";
    EXPECT_GT(last_sync, last_write) << "the archive is synced after its last write";
  }
}

}  // namespace
}  // namespace tileswap::end_to_end
