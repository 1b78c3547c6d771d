// The real program against real faults: a stop signal in the middle of an
// add, a disk that runs full, a file size limit, a read-only file system,
// and hostile entries where the backup, the archive or the data file should
// be. Whatever happens, the original region stays in the archive or in a
// complete TILESWAP.DA2, the data file never changes, no temporary file is
// left, and the report names the right error number.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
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
const std::string kTemporary = "TILESWAP.DA2.partial";

// A game folder's files before the run. The archive ends a little after
// the region and holds known bytes at its start and around the region;
// zeros elsewhere keep it quick to make and compare.
struct GameFiles {
  Bytes archive;
  Bytes data = PatternBytes(kRegionLength, 2);

  GameFiles() : archive(kRegionEnd + 3000) {
    const Bytes head = PatternBytes(4096, 1);
    std::copy(head.begin(), head.end(), archive.begin());
    const Bytes around = PatternBytes(archive.size() - (kRegionStart - 4096), 3);
    std::copy(around.begin(), around.end(), archive.begin() + (kRegionStart - 4096));
  }
  Bytes OriginalRegion() const { return Slice(archive, kRegionStart, kRegionEnd); }
  void PutInto(GameFolder& folder) const {
    folder.Write(kArchive, archive);
    folder.Write(kData, data);
  }
};

const GameFiles& Game() {
  static const GameFiles files;
  return files;
}

using testing::ReadWholeFile;

// The promise, read from the disk: the data file as it was, the archive as
// it was outside its region, TILESWAP.DA2 (if there) exactly the original
// region and otherwise the archive's region still original, and no
// temporary file.
::testing::AssertionResult NothingLost(const GameFolder& folder, const GameFiles& files) {
  if (ReadWholeFile(folder.Path() / kData) != files.data) {
    return ::testing::AssertionFailure() << "data changed";
  }
  const Bytes archive = ReadWholeFile(folder.Path() / kArchive);
  if (archive.size() != files.archive.size() ||
      Slice(archive, 0, kRegionStart) != Slice(files.archive, 0, kRegionStart) ||
      Slice(archive, kRegionEnd, archive.size()) !=
          Slice(files.archive, kRegionEnd, files.archive.size())) {
    return ::testing::AssertionFailure() << "the archive changed outside its region";
  }
  if (folder.Has(kBackup)) {
    if (ReadWholeFile(folder.Path() / kBackup) != files.OriginalRegion()) {
      return ::testing::AssertionFailure() << "TILESWAP.DA2 is not the original region";
    }
  } else if (Slice(archive, kRegionStart, kRegionEnd) != files.OriginalRegion()) {
    return ::testing::AssertionFailure() << "no backup, and the region is no longer original";
  }
  if (folder.Has(kTemporary)) return ::testing::AssertionFailure() << "a temporary file is left";
  return ::testing::AssertionSuccess();
}

TEST(StopSignalRun, DuringAnAddEndsByItsSignalLosesNothingAndGivesTheTerminalBack) {
  GameFolder folder;
  const GameFiles& files = Game();
  files.PutInto(folder);
  tileswap::testing::PtyTerminal terminal(kProgram, {"A"}, folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Saving TROOPER bitmap data into TILESWAP.DA2"));
  terminal.Signal(SIGINT);
  EXPECT_EQ(terminal.WaitForExit(), -SIGINT);
  EXPECT_TRUE(
      tileswap::testing::SameSettings(terminal.SettingsNow(), terminal.SettingsBeforeStart()));
  EXPECT_TRUE(terminal.Screen().CursorVisible());
  EXPECT_FALSE(terminal.Screen().Shows("Error"));
  EXPECT_TRUE(NothingLost(folder, files));
  // Where the signal met the run depends on the machine's speed; each
  // place keeps the promise.
  const std::string stopped_in = !folder.Has(kBackup) ? "backup copy"
                                 : ReadWholeFile(folder.Path() / kArchive) == files.archive
                                     ? "between copies"
                                     : "write copy or after";
  RecordProperty("stopped_in", stopped_in);
}

// A memory disk with `free` bytes left once the game's files are on it.
struct FullDiskCase {
  const char* name;
  bool region_is_a_hole;  // the archive's region takes no room until written
  std::size_t free;
  const char* report;
  bool backup_made;
};

void PrintTo(const FullDiskCase& test, std::ostream* out) {
  *out << test.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, ReportsSixtyOneAndLosesNothing) {
  if (const auto why = WhyMountsAreUnavailable()) GTEST_SKIP() << *why;
  const FullDiskCase& test = GetParam();
  GameFolder folder;
  const Mount disk = Mount::MemoryDisk(folder.Path(), 40 << 20);
  if (disk.Failure()) GTEST_SKIP() << *disk.Failure();
  GameFiles files = Game();
  if (test.region_is_a_hole) {
    std::fill(files.archive.begin() + kRegionStart, files.archive.begin() + kRegionEnd,
              std::byte{0});
  }
  files.PutInto(folder);
  if (test.region_is_a_hole) {
    // Written again with a hole where the region is.
    ASSERT_EQ(::truncate((folder.Path() / kArchive).c_str(), kRegionStart), 0);
    ASSERT_EQ(
        ::truncate((folder.Path() / kArchive).c_str(), static_cast<off_t>(files.archive.size())),
        0);
    const Bytes tail = Slice(files.archive, kRegionEnd, files.archive.size());
    std::FILE* file = std::fopen((folder.Path() / kArchive).c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, static_cast<long>(kRegionEnd), SEEK_SET);
    std::fwrite(tail.data(), 1, tail.size(), file);
    std::fclose(file);
  }
  FillLeaving(folder.Path(), "filler", test.free);

  const PipedRun run = folder.Run({"A"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(LastLine(run.output), test.report);
  EXPECT_EQ(folder.Has(kBackup), test.backup_made);
  EXPECT_TRUE(NothingLost(folder, files));
  // With room made, the same folder completes and restores exactly.
  std::filesystem::remove(folder.Path() / "filler");
  ASSERT_EQ(folder.Run({"A"}).status, 0);
  EXPECT_EQ(Slice(ReadWholeFile(folder.Path() / kArchive), kRegionStart, kRegionEnd), files.data);
  ASSERT_EQ(folder.Run({"R"}).status, 0);
  EXPECT_EQ(ReadWholeFile(folder.Path() / kArchive), files.archive);
}

INSTANTIATE_TEST_SUITE_P(MemoryDisk, FullDisk,
                         ::testing::Values(FullDiskCase{"DuringTheBackup", false, 100 << 10,
                                                        "Error 61 at pgm-ctr: 203", false},
                                           FullDiskCase{"DuringTheWriteStage", true, 400 << 10,
                                                        "Error 61 at pgm-ctr: 203", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A limit on the size of the files the program may make: no privilege
// needed. Past it a write fails as on a full disk, whether it is cut short
// (the backup reaches the limit part-way) or refused outright (the archive's
// region lies beyond it).
TEST(FileSizeLimit, ActsAsAFullDisk) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/prlimit";
  struct Case {
    std::size_t limit;
    bool backup_made;
    const char* bar;
  } cases[] = {
      {100'000, false, "[........               ]"},  // 97 blocks fit, the 98th is cut
      {1'000'000, true, "[                       ]"},
  };
  for (const Case& test : cases) {
    GameFolder folder;
    const GameFiles& files = Game();
    files.PutInto(folder);
    const PipedRun run =
        folder.Run({"A"}, {"/usr/bin/prlimit", "--fsize=" + std::to_string(test.limit), "--"});
    EXPECT_EQ(run.status, 3) << test.limit;
    EXPECT_EQ(LastLine(run.output), "Error 61 at pgm-ctr: 203") << test.limit;
    EXPECT_NE(run.output.find(std::string(test.bar) + "\nError 61"), std::string::npos)
        << run.output;
    EXPECT_EQ(folder.Has(kBackup), test.backup_made) << test.limit;
    EXPECT_TRUE(NothingLost(folder, files)) << test.limit;
  }
}

// A write-protected disk: whatever the program tries to change is refused
// with 70, the number of a write-protected disk, and nothing changes.
struct ReadOnlyCase {
  const char* name;
  const char* command;
  bool backup_there;
  const char* report;
};

void PrintTo(const ReadOnlyCase& test, std::ostream* out) {
  *out << test.name;
}

class ReadOnlyFileSystem : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnlyFileSystem, RefusesWithSeventyAndChangesNothing) {
  if (const auto why = WhyMountsAreUnavailable()) GTEST_SKIP() << *why;
  const ReadOnlyCase& test = GetParam();
  GameFolder folder;
  const GameFiles& files = Game();
  files.PutInto(folder);
  if (test.backup_there) folder.Write(kBackup, files.OriginalRegion());
  const auto names = folder.Names();
  const std::time_t stamp = folder.Modified(kArchive);
  const Mount view = Mount::ReadOnlyView(folder.Path());
  if (view.Failure()) GTEST_SKIP() << *view.Failure();

  const PipedRun run = folder.Run({test.command});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(LastLine(run.output), test.report);
  EXPECT_EQ(folder.Names(), names);
  EXPECT_EQ(folder.Modified(kArchive), stamp);
  EXPECT_TRUE(NothingLost(folder, files));
}

INSTANTIATE_TEST_SUITE_P(Runs, ReadOnlyFileSystem,
                         ::testing::Values(
                             // The leftover of an earlier run cannot even be looked for.
                             ReadOnlyCase{"FirstAdd", "A", false, "Error 70 at pgm-ctr: 302"},
                             // The archive opens for reading only; its first write is refused.
                             ReadOnlyCase{"AddWithBackup", "A", true, "Error 70 at pgm-ctr: 203"},
                             ReadOnlyCase{"Restore", "R", true, "Error 70 at pgm-ctr: 203"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries where TILESWAP.DA2 or its temporary file should be, that are no
// plain files of the folder. Nothing is ever written through a link, and
// nothing the program did not make is removed but a leftover temporary
// name.
struct HostileCase {
  const char* name;
  void (*plant)(GameFolder& folder, const std::filesystem::path& elsewhere);
  int status;
  const char* last_line;
  bool backup_is_the_original;  // TILESWAP.DA2 ends as a file with the region
};

void PrintTo(const HostileCase& test, std::ostream* out) {
  *out << test.name;
}

class HostileBackup : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBackup, NothingIsWrittenThroughItAndNothingIsLost) {
  const HostileCase& test = GetParam();
  GameFolder folder;
  TemporaryFolder elsewhere;
  const GameFiles& files = Game();
  files.PutInto(folder);
  // A file outside the folder that a link may point at.
  const Bytes outside = PatternBytes(5000, 9);
  testing::WriteWholeFile(elsewhere.Path() / "outside", outside);
  test.plant(folder, elsewhere.Path());

  const PipedRun run = folder.Run({"A"});
  EXPECT_EQ(run.status, test.status);
  EXPECT_EQ(LastLine(run.output), test.last_line);
  // The file outside is as it was, and no file appeared beside it.
  std::vector<std::string> outside_names;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere.Path()))
    outside_names.push_back(entry.path().filename().string());
  EXPECT_EQ(outside_names, std::vector<std::string>{"outside"});
  EXPECT_EQ(ReadWholeFile(elsewhere.Path() / "outside"), outside);
  const auto backup = std::filesystem::symlink_status(folder.Path() / kBackup);
  if (test.backup_is_the_original) {
    ASSERT_EQ(backup.type(), std::filesystem::file_type::regular);
    EXPECT_EQ(ReadWholeFile(folder.Path() / kBackup), files.OriginalRegion());
  }
  // No temporary file is left; a directory planted under its name is no
  // file of the program's and stays.
  const auto temporary = std::filesystem::symlink_status(folder.Path() / kTemporary).type();
  EXPECT_TRUE(temporary == std::filesystem::file_type::not_found ||
              temporary == std::filesystem::file_type::directory);
  EXPECT_EQ(ReadWholeFile(folder.Path() / kData), files.data);
  if (run.status != 0) {
    EXPECT_EQ(ReadWholeFile(folder.Path() / kArchive), files.archive);
  }
}

void LinkTo(GameFolder& folder, const std::string& name, const std::filesystem::path& target) {
  std::filesystem::create_symlink(target, folder.Path() / name);
}

INSTANTIATE_TEST_SUITE_P(Entries, HostileBackup,
                         ::testing::Values(
                             // A link to a file is a backup there already: it is only ever read.
                             HostileCase{"BackupLinksToAFileElsewhere",
                                         [](GameFolder& f, const std::filesystem::path& e) {
                                           LinkTo(f, kBackup, e / "outside");
                                         },
                                         0, "Press a key...", false},
                             // A dangling link is no backup, and the backup's rename never
                             // replaces it: the add ends before the archive is touched, and
                             // the place the link points at stays empty.
                             HostileCase{"BackupIsADanglingLink",
                                         [](GameFolder& f, const std::filesystem::path& e) {
                                           LinkTo(f, kBackup, e / "made-through-the-link");
                                         },
                                         3, "Error 75 at pgm-ctr: 305", false},
                             HostileCase{"BackupIsADirectory",
                                         [](GameFolder& f, const std::filesystem::path&) {
                                           std::filesystem::create_directory(f.Path() / kBackup);
                                         },
                                         3, "Error 75 at pgm-ctr: 305", false},
                             // A leftover temporary name is removed, never written through.
                             HostileCase{"TemporaryLinksToAFileElsewhere",
                                         [](GameFolder& f, const std::filesystem::path& e) {
                                           LinkTo(f, kTemporary, e / "outside");
                                         },
                                         0, "Press a key...", true},
                             HostileCase{"TemporaryIsADanglingLink",
                                         [](GameFolder& f, const std::filesystem::path& e) {
                                           LinkTo(f, kTemporary, e / "made-through-the-link");
                                         },
                                         0, "Press a key...", true},
                             HostileCase{"TemporaryIsADirectory",
                                         [](GameFolder& f, const std::filesystem::path&) {
                                           std::filesystem::create_directory(f.Path() / kTemporary);
                                         },
                                         3, "Error 75 at pgm-ctr: 302", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries named like the archive or the data file that are no plain files
// count as missing for the restore and the add alike; none of them makes
// the program wait or changes anything.
TEST(HostileEntries, AreMissingFilesForRestoreAndAdd) {
  enum class Kind { Directory, Fifo, Socket, DanglingLink };
  struct Case {
    const char* command;
    std::string name;
    const char* missing_line;
  } cases[] = {
      {"R", kArchive, "The file DUKE3D.GRP is missing"},
      {"A", kArchive, "The file DUKE3D.GRP is missing"},
      {"A", kData, "The file TILESWAP.DA1 is missing"},
  };
  for (const Case& test : cases) {
    for (const Kind kind : {Kind::Directory, Kind::Fifo, Kind::Socket, Kind::DanglingLink}) {
      GameFolder folder;
      const GameFiles& files = Game();
      if (test.name != kArchive) folder.Write(kArchive, files.archive);
      if (test.name != kData) folder.Write(kData, files.data);
      folder.Write(kBackup, files.OriginalRegion());
      const std::string path = (folder.Path() / test.name).string();
      int socket_fd = -1;
      switch (kind) {
        case Kind::Directory:
          ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
          break;
        case Kind::Fifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
          break;
        case Kind::DanglingLink:
          ASSERT_EQ(::symlink("nowhere", path.c_str()), 0);
          break;
        case Kind::Socket: {
          socket_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          ASSERT_LT(path.size(), sizeof address.sun_path);
          path.copy(address.sun_path, path.size());
          ASSERT_EQ(::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
          break;
        }
      }
      const auto names = folder.Names();
      const PipedRun run = folder.Run({test.command});
      const std::string what = std::string(test.command) + " with " + test.name + " of kind " +
                               std::to_string(static_cast<int>(kind));
      EXPECT_EQ(run.status, 1) << what;
      EXPECT_NE(run.output.find(test.missing_line), std::string::npos) << what;
      EXPECT_EQ(folder.Names(), names) << what;
      EXPECT_EQ(ReadWholeFile(folder.Path() / kBackup), files.OriginalRegion()) << what;
      if (test.name != kArchive) {
        EXPECT_EQ(ReadWholeFile(folder.Path() / kArchive), files.archive) << what;
      }
      if (socket_fd >= 0) ::close(socket_fd);
    }
  }
}

// Command lines no user types: very long, every byte value but the NUL
// that cannot be passed, many arguments. The program chooses from the
// first byte that counts and otherwise ignores them.
TEST(OddArguments, AreReadOnlyForTheirFirstByte) {
  std::string every_byte;
  for (int value = 1; value <= 255; ++value)
    every_byte += static_cast<char>(value);
  std::string long_argument;
  while (long_argument.size() < 100'000)
    long_argument += every_byte;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* line;
  } cases[] = {
      {{long_argument}, 2, "Unknown command"},
      {{"--//", "-r" + long_argument}, 1, "The file TILESWAP.DA2 is missing"},
      {std::vector<std::string>(2000, "-"), 0, "Type:"},
  };
  for (const Case& test : cases) {
    GameFolder folder;
    const PipedRun run = folder.Run(test.arguments);
    EXPECT_EQ(run.status, test.status) << test.line;
    EXPECT_NE(run.output.find(std::string("\n") + test.line + "\n"), std::string::npos)
        << run.output;
    EXPECT_TRUE(folder.Names().empty());
  }
}

}  // namespace
}  // namespace tileswap::end_to_end
