// The built program beside other programs that hold its files: a scanner
// that holds the new backup for a moment is waited for, one that holds it
// longer ends the add with its report and the archive untouched; and two
// game folders that share one archive through a link are one run at a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <thread>

#include "child_program.h"
#include "console_buffer.h"
#include "game_folder.h"
#include "support/scratch_folder.h"

namespace tileswap::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What a virus scanner does: opens a file the moment it appears, for
// reading, sharing reading and writing but not its deletion (so that it
// cannot be renamed meanwhile), and holds it for `hold_milliseconds`, or
// until Release() when none is given.
class ScannerThread {
 public:
  ScannerThread(std::filesystem::path path, std::optional<DWORD> hold_milliseconds)
      : path_(std::move(path)),
        release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, hold_milliseconds] { Watch(hold_milliseconds); }) {}
  ~ScannerThread() {
    Release();
    thread_.join();
    CloseHandle(release_);
  }
  ScannerThread(const ScannerThread&) = delete;
  ScannerThread& operator=(const ScannerThread&) = delete;

  void Release() { SetEvent(release_); }
  // Whether it held the file at all.
  bool Held() const { return held_.load(); }

 private:
  void Watch(std::optional<DWORD> hold_milliseconds) {
    HANDLE file = INVALID_HANDLE_VALUE;
    while (file == INVALID_HANDLE_VALUE) {
      if (WaitForSingleObject(release_, 1) == WAIT_OBJECT_0) return;
      file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    held_.store(true);
    WaitForSingleObject(release_, hold_milliseconds.value_or(INFINITE));
    CloseHandle(file);
  }

  std::filesystem::path path_;
  HANDLE release_;
  std::atomic<bool> held_{false};
  std::thread thread_;
};

TEST(WindowsHeldFilesTest, ABackupHeldForAMomentIsWaitedForAndTheAddSucceeds) {
  ScratchFolder folder;
  const GameFiles game;
  game.Put(folder.Path());
  ScannerThread scanner(folder.Path() / "TILESWAP.DA2.partial", 500);
  OutputFile output(OutputPathFor("tileswap-held-moment"));
  ClosedInput input;
  ChildProgram child(L"a", folder.Path(), input.Handle(), output.Handle());
  EXPECT_EQ(child.Wait(), 0u) << output.Contents();
  ASSERT_TRUE(scanner.Held()) << "the scanner never saw the new backup";

  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), game.Added());
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), game.Troopers());
  EXPECT_THAT(FolderNames(), ElementsAre("DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"));
}

TEST(WindowsHeldFilesTest, ABackupHeldLongerEndsTheAddWithItsReportAndTheArchiveIsSafe) {
  ScratchFolder folder;
  const GameFiles game;
  game.Put(folder.Path());
  {
    ScannerThread scanner(folder.Path() / "TILESWAP.DA2.partial", std::nullopt);
    OutputFile output(OutputPathFor("tileswap-held-long"));
    OutputFile errors(OutputPathFor("tileswap-held-long-errors"));
    ClosedInput input;
    ChildProgram child(L"a", folder.Path(), input.Handle(), output.Handle(), errors.Handle());
    EXPECT_EQ(child.Wait(), 3u);
    ASSERT_TRUE(scanner.Held()) << "the scanner never saw the new backup";
    EXPECT_THAT(output.Contents(), HasSubstr("Error 70 at pgm-ctr: 305"));
    EXPECT_THAT(errors.Contents(),
                HasSubstr("tileswap: error 70 (write-protected or locked) renaming TILESWAP.DA2 "
                          "for the backup: "));
  }
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), game.archive);
  EXPECT_FALSE(std::filesystem::exists("TILESWAP.DA2"));

  // The scanner is gone: the next add takes no leftover for a backup.
  OutputFile output(OutputPathFor("tileswap-held-after"));
  ClosedInput input;
  ChildProgram again(L"a", folder.Path(), input.Handle(), output.Handle());
  EXPECT_EQ(again.Wait(), 0u) << output.Contents();
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), game.Added());
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), game.Troopers());
  EXPECT_THAT(FolderNames(), ElementsAre("DUKE3D.GRP", "TILESWAP.DA1", "TILESWAP.DA2"));
}

// Whether the console buffer shows the closing wait for a key.
bool WaitsForItsKey(const ScreenBuffer& buffer) {
  for (int row = 0; row < buffer.WindowRows(); ++row) {
    if (buffer.RowText(row) == L"Press a key...") return true;
  }
  return false;
}

// Two game folders whose DUKE3D.GRP is one file through a hard link: while
// an add in the first holds the archive (it waits for its key), an add or a
// restore in the second ends with 70 at the archive's open, touching nothing.
TEST(WindowsHeldFilesTest, TwoFoldersSharingOneArchiveAreOneRunAtATime) {
  TemporaryFolder first_folder;
  TemporaryFolder second_folder;
  const GameFiles game;
  game.Put(first_folder.Path());
  const std::filesystem::path shared = second_folder.Path() / "DUKE3D.GRP";
  if (!CreateHardLinkW(shared.c_str(), (first_folder.Path() / "DUKE3D.GRP").c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here (error " << GetLastError() << ")";
  }
  WriteWholeFile(second_folder.Path() / "TILESWAP.DA1", game.imps);

  ScreenBuffer buffer;
  ConsoleInput keys;  // never a key: the first run waits, holding its claims
  FlushConsoleInputBuffer(keys.Handle());
  ChildProgram first(L"a", first_folder.Path(), keys.Handle(), buffer.Handle());
  while (first.Running() && !WaitsForItsKey(buffer))
    Sleep(20);
  ASSERT_TRUE(first.Running());
  ASSERT_EQ(ReadWholeFile(shared), game.Added());

  struct {
    const wchar_t* command;
    const char* report;
  } const seconds[] = {{L"a", "Error 70 at pgm-ctr: 301"}, {L"r", "Error 70 at pgm-ctr: 402"}};
  for (const auto& second_run : seconds) {
    SCOPED_TRACE(second_run.report);
    if (second_run.command == std::wstring(L"r")) {
      // A backup of its own, whose bytes a restore would write.
      WriteWholeFile(second_folder.Path() / "TILESWAP.DA2", PatternBytes(game.imps.size(), 29));
    }
    const auto names_before = FolderNames(second_folder.Path());
    OutputFile output(OutputPathFor("tileswap-second-folder"));
    ClosedInput input;
    ChildProgram second(second_run.command, second_folder.Path(), input.Handle(), output.Handle());
    EXPECT_EQ(second.Wait(), 3u);
    EXPECT_THAT(output.Contents(), HasSubstr(second_run.report));
    EXPECT_EQ(ReadWholeFile(shared), game.Added()) << "the second run touched the archive";
    EXPECT_EQ(FolderNames(second_folder.Path()), names_before);
  }
}

}  // namespace
}  // namespace tileswap::testing
