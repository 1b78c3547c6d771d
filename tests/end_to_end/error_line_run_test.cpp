// The line a failed run leaves on standard error, from the real program on
// real faults: a read-only archive, a full disk, a file size limit, a folder
// that takes no new file and a write-protected file system. Each line names
// the error's meaning, the file, what was being done and the system's own
// words where it had any; standard output, and the terminal, hold nothing of
// it, and the screen's report stays as it always was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/game_folder.h"
#include "end_to_end/private_mount.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

const std::string kArchive = "DUKE3D.GRP";
const std::string kData = "TILESWAP.DA1";
const std::string kBackup = "TILESWAP.DA2";

// What a case made ready for its run: how to start the program, and the
// mount that stands until the run is over.
struct Prepared {
  std::vector<std::string> launcher = {};
  std::optional<Mount> mount = {};
  std::optional<std::string> skip = {};  // why the case cannot run here
};

// The game's files, the archive ending a little after the region.
void PutGameFiles(GameFolder& folder, bool with_backup = false) {
  folder.Write(kArchive, PatternBytes(kRegionEnd + 3000, 1));
  folder.Write(kData, PatternBytes(kRegionLength, 2));
  if (with_backup) folder.Write(kBackup, PatternBytes(kRegionLength, 3));
}

// Root ignores file modes, so a case that needs them refused runs the
// program as the unprivileged user "nobody", in a folder it may write.
Prepared AsAnOrdinaryUser(GameFolder& folder) {
  if (::geteuid() != 0) return {};
  if (::access(kAsNobody.front().c_str(), X_OK) != 0) {
    return {.skip = "running as root without " + kAsNobody.front()};
  }
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
  return {.launcher = kAsNobody};
}

Prepared WithFileSizeLimit(GameFolder& folder, const std::string& limit) {
  PutGameFiles(folder);
  if (::access("/usr/bin/prlimit", X_OK) != 0) return {.skip = "no /usr/bin/prlimit"};
  return {.launcher = {"/usr/bin/prlimit", "--fsize=" + limit, "--"}};
}

Prepared ReadOnlyView(GameFolder& folder, bool with_backup) {
  PutGameFiles(folder, with_backup);
  if (const auto why = WhyMountsAreUnavailable()) return {.skip = *why};
  Prepared prepared{.mount = Mount::ReadOnlyView(folder.Path())};
  if (prepared.mount->Failure()) prepared.skip = *prepared.mount->Failure();
  return prepared;
}

struct ErrorLineCase {
  const char* name;
  Prepared (*prepare)(GameFolder& folder);
  const char* report;  // the screen's last line
  const char* line;    // standard error, without its line end
};

void PrintTo(const ErrorLineCase& test, std::ostream* out) {
  *out << test.name;
}

const ErrorLineCase kCases[] = {
    {"ReadOnlyArchive",
     [](GameFolder& folder) {
       PutGameFiles(folder);
       std::filesystem::permissions(folder.Path() / kArchive,
                                    std::filesystem::perms::owner_read |
                                        std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
       return AsAnOrdinaryUser(folder);
     },
     "Error 75 at pgm-ctr: 203",
     "tileswap: error 75 (access denied) writing DUKE3D.GRP: Permission denied"},
    {"FullDisk",
     [](GameFolder& folder) {
       if (const auto why = WhyMountsAreUnavailable()) return Prepared{.skip = *why};
       Prepared prepared{.mount = Mount::MemoryDisk(folder.Path(), 40 << 20)};
       if (prepared.mount->Failure()) {
         prepared.skip = *prepared.mount->Failure();
         return prepared;
       }
       PutGameFiles(folder);
       FillLeaving(folder.Path(), "filler", 100 << 10);
       return prepared;
     },
     "Error 61 at pgm-ctr: 203",
     "tileswap: error 61 (disk full) writing TILESWAP.DA2: No space left on device"},
    // The write that reaches the limit is cut short, and the one for its
    // rest is refused: the line has the system's words for that.
    {"WriteCutShort", [](GameFolder& folder) { return WithFileSizeLimit(folder, "100000"); },
     "Error 61 at pgm-ctr: 203",
     "tileswap: error 61 (disk full) writing TILESWAP.DA2: File too large"},
    // The archive's region lies beyond the limit: its first write is refused.
    {"WriteRefusedBeyondTheLimit",
     [](GameFolder& folder) { return WithFileSizeLimit(folder, "1000000"); },
     "Error 61 at pgm-ctr: 203",
     "tileswap: error 61 (disk full) writing DUKE3D.GRP: File too large"},
    {"FolderTakesNoBackup",
     [](GameFolder& folder) {
       PutGameFiles(folder);
       Prepared prepared = AsAnOrdinaryUser(folder);
       using std::filesystem::perms;
       std::filesystem::permissions(folder.Path(), perms::owner_read | perms::owner_exec |
                                                       perms::group_read | perms::group_exec |
                                                       perms::others_read | perms::others_exec);
       return prepared;
     },
     "Error 75 at pgm-ctr: 302",
     "tileswap: error 75 (access denied) creating TILESWAP.DA2 for the backup: Permission denied"},
    {"WriteProtectedFirstAdd", [](GameFolder& folder) { return ReadOnlyView(folder, false); },
     "Error 70 at pgm-ctr: 302",
     "tileswap: error 70 (write-protected or locked) removing TILESWAP.DA2.partial for the "
     "backup: Read-only file system"},
    {"WriteProtectedAddWithBackup", [](GameFolder& folder) { return ReadOnlyView(folder, true); },
     "Error 70 at pgm-ctr: 203",
     "tileswap: error 70 (write-protected or locked) writing DUKE3D.GRP: Read-only file system"},
};

// The folder made writable again, so that it can be removed.
void Unlock(const GameFolder& folder) {
  std::error_code read_only_mount;
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, read_only_mount);
}

class ErrorLineRun : public ::testing::TestWithParam<ErrorLineCase> {};

TEST_P(ErrorLineRun, PlainModeWritesTheLineOnStandardErrorOnly) {
  const ErrorLineCase& test = GetParam();
  GameFolder folder;
  const Prepared prepared = test.prepare(folder);
  if (prepared.skip) GTEST_SKIP() << *prepared.skip;

  const PipedRun run = folder.Run({"A"}, prepared.launcher);
  Unlock(folder);
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(LastLine(run.output), test.report) << run.output;
  EXPECT_EQ(run.errors, std::string(test.line) + "\n");
  EXPECT_EQ(run.output.find("tileswap:"), std::string::npos) << run.output;
  const std::string words = std::string(test.line).substr(std::string(test.line).find(')') + 2);
  EXPECT_EQ(run.output.find(words), std::string::npos) << "no part of the line on the screen";
}

TEST_P(ErrorLineRun, TerminalGetsTheReportAndTheLineComesAfterItIsGivenBack) {
  const ErrorLineCase& test = GetParam();
  GameFolder folder;
  const Prepared prepared = test.prepare(folder);
  if (prepared.skip) GTEST_SKIP() << *prepared.skip;
  std::vector<std::string> arguments = prepared.launcher;
  arguments.push_back(kProgram.string());
  arguments.push_back("A");
  const std::filesystem::path program = arguments.front();
  arguments.erase(arguments.begin());

  testing::PtyTerminal terminal(program, arguments, folder.Path(), 25, 80,
                                testing::ErrorOutput::Apart);
  // The program gives the terminal back before it writes the line: once
  // any of the line is there, the terminal's settings are the old ones.
  const std::string first_errors = terminal.WaitForErrors();
  EXPECT_FALSE(first_errors.empty());
  EXPECT_TRUE(testing::SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
  EXPECT_EQ(terminal.WaitForExit(), 3);
  Unlock(folder);
  EXPECT_EQ(terminal.ReadAllErrors(), std::string(test.line) + "\n");
  EXPECT_TRUE(terminal.Screen().Shows(test.report)) << terminal.Screen().ScreenText();
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_EQ(terminal.Output().find("tileswap:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Faults, ErrorLineRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop request is no failure: nothing on standard error.
TEST(ErrorLineStop, AStopRequestWritesNothingOnStandardError) {
  GameFolder folder;
  PutGameFiles(folder);
  // In a terminal, where the run waits for its key; standard error apart.
  testing::PtyTerminal terminal(kProgram, {"A"}, folder.Path(), 25, 80,
                                testing::ErrorOutput::Apart);
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  terminal.Signal(SIGINT);
  EXPECT_EQ(terminal.WaitForExit(), -SIGINT);
  EXPECT_EQ(terminal.ReadAllErrors(), "");
}

}  // namespace
}  // namespace tileswap::end_to_end
