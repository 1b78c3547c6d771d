// The channels on the real files of a fresh POSIX folder: names in several
// spellings, odd entries (folders, FIFOs, sockets, links), read-only files,
// a full disk, the access time, and a staged file's leftover that is a link.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>

#include "services/files/file_channels.h"
#include "support/failure_of.h"
#include "support/scratch_folder.h"
#include "support/test_bytes.h"

namespace tileswap::files {
namespace {

using testing::Bytes;
using testing::BytesOf;
using testing::FailureOf;
using testing::FolderNames;
using testing::ReadWholeFile;
using ::testing::UnorderedElementsAre;
using testing::WriteWholeFile;

constexpr CallSite kHere{77};
constexpr std::time_t kOldTime = 631'152'000;    // 1990-01-01
constexpr std::time_t kOlderTime = 600'000'000;  // 1989
constexpr std::time_t kFrozenStamp = 829'999'830;

Bytes Pattern(std::size_t size) {
  return testing::PatternBytes(size);
}

struct stat StatusOf(const std::string& name) {
  struct stat status {};
  EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
  return status;
}

void SetTimes(const std::string& name, std::time_t accessed, std::time_t modified) {
  const timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0) << std::strerror(errno);
}

// The exit code of `body` run in a child process; -1 when it did not exit.
int ExitCodeInChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    int code = 98;
    try {
      code = body();
    } catch (...) {
      code = 99;
    }
    _exit(code);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PosixFilesTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
  std::unique_ptr<FileSystem> system = NewPlatformFileSystem();
  FileChannels channels{*system};
};

// --- Names ------------------------------------------------------------------

struct NameCase {
  const char* name;
  std::vector<std::string> entries;  // each file holds its own name
  std::string found;
};

class PosixNameTest : public PosixFilesTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PosixNameTest, OpensTheOneEntryThatMatchesIgnoringCase) {
  for (const std::string& name : GetParam().entries)
    WriteWholeFile(name, BytesOf(name));
  const auto before = FolderNames();

  EXPECT_TRUE(channels.FileExists("DUKE3D.GRP"));
  channels.Open("DUKE3D.GRP", 1, kHere);
  EXPECT_EQ(channels.Read(1, 100, kHere), BytesOf(GetParam().found));
  channels.Close(1, kHere);
  EXPECT_EQ(FolderNames(), before) << "no file was created beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, PosixNameTest,
    ::testing::Values(
        NameCase{"ExactSpellingFirst", {"duke3d.grp", "DUKE3D.GRP", "Duke3D.grp"}, "DUKE3D.GRP"},
        NameCase{"LowerCase", {"duke3d.grp"}, "duke3d.grp"},
        NameCase{"SmallestVariant", {"duke3d.grp", "Duke3D.grp", "DUKE3d.GRP"}, "DUKE3d.GRP"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Entries that are no ordinary files --------------------------------------

enum class Kind { Folder, Fifo, Socket, DanglingLink, LinkToFile };

struct EntryCase {
  const char* name;
  Kind kind;
  bool counts_as_file;
  int open_failure;  // when the entry has the exact name; 0: it opens
  // When the entry has another spelling; 0: passed over, a file is created.
  int other_spelling_failure = 0;
};

void MakeEntry(Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::Folder:
      ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
      break;
    case Kind::Fifo:
      ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
      break;
    case Kind::Socket: {
      const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(listener, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, name.c_str(), sizeof(address.sun_path) - 1);
      ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
      close(listener);  // the socket's entry stays in the folder
      break;
    }
    case Kind::DanglingLink:
      ASSERT_EQ(symlink("NOWHERE.DAT", name.c_str()), 0);
      break;
    case Kind::LinkToFile:
      WriteWholeFile("REAL.DAT", BytesOf("real"));
      ASSERT_EQ(symlink("REAL.DAT", name.c_str()), 0);
      break;
  }
}

class PosixEntryTest : public PosixFilesTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(PosixEntryTest, OnlyAnOrdinaryFileOfAnotherCaseIsTaken) {
  const EntryCase& c = GetParam();
  MakeEntry(c.kind, "duke3d.grp");
  auto expected_names = FolderNames();

  EXPECT_EQ(channels.FileExists("DUKE3D.GRP"), c.counts_as_file);
  if (c.other_spelling_failure != 0) {
    // An entry that cannot be looked at may be the file itself, hidden by a
    // failing disk: no second file is made beside it.
    const auto failure = FailureOf([&] { channels.Open("DUKE3D.GRP", 1, kHere); });
    EXPECT_EQ(failure ? failure->error_number : 0, c.other_spelling_failure);
  } else {
    channels.Open("DUKE3D.GRP", 1, kHere);
    if (c.counts_as_file) {
      EXPECT_EQ(channels.Read(1, 100, kHere), BytesOf("real"));
    } else {
      // The odd entry is passed over as if it were not there.
      expected_names.push_back("DUKE3D.GRP");
      std::ranges::sort(expected_names);
    }
  }
  channels.Close(1, kHere);
  EXPECT_EQ(FolderNames(), expected_names);
  EXPECT_FALSE(std::filesystem::exists("NOWHERE.DAT"));
}

TEST_P(PosixEntryTest, OfTheExactNameIsRefusedWithoutBlockingOrFollowing) {
  const EntryCase& c = GetParam();
  MakeEntry(c.kind, "DUKE3D.GRP");
  const auto expected_names = FolderNames();

  EXPECT_EQ(channels.FileExists("DUKE3D.GRP"), c.counts_as_file);
  const auto failure = FailureOf([&] { channels.Open("DUKE3D.GRP", 1, kHere); });
  EXPECT_EQ(failure ? failure->error_number : 0, c.open_failure);
  channels.EndRun();
  EXPECT_EQ(FolderNames(), expected_names);
  EXPECT_FALSE(std::filesystem::exists("NOWHERE.DAT")) << "nothing created through a link";
}

INSTANTIATE_TEST_SUITE_P(Kinds, PosixEntryTest,
                         ::testing::Values(EntryCase{"Folder", Kind::Folder, false, 75},
                                           EntryCase{"Fifo", Kind::Fifo, false, 75},
                                           EntryCase{"Socket", Kind::Socket, false, 71},
                                           EntryCase{"DanglingLink", Kind::DanglingLink, false, 75,
                                                     75},
                                           EntryCase{"LinkToFile", Kind::LinkToFile, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Access -------------------------------------------------------------------

// What the check of a read-only file found, as a child's exit code.
enum ReadOnlyOutcome {
  kReadOnlyAsExpected = 0,
  kOpenFailed = 1,
  kReadWrong = 2,
  kWriteSucceeded = 3,
  kWriteFailedOtherwise = 4,
  kCannotDropPrivileges = 100,
};

TEST_F(PosixFilesTest, ReadOnlyFileOpensReadOnlyAndTheFirstWriteIsDenied) {
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  ASSERT_EQ(chmod("DUKE3D.GRP", 0444), 0);
  SetTimes("DUKE3D.GRP", kOldTime, kOldTime);
  // The one who runs the tests may be root, whom file modes do not stop:
  // the check runs in a child that drops to an ordinary user first.
  ASSERT_EQ(chmod(".", 0755), 0);
  const int outcome = ExitCodeInChild([] {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      return static_cast<int>(kCannotDropPrivileges);
    }
    if (access("DUKE3D.GRP", W_OK) == 0) return static_cast<int>(kCannotDropPrivileges);
    const auto own_system = NewPlatformFileSystem();
    FileChannels own_channels(*own_system);
    if (FailureOf([&] { own_channels.Open("DUKE3D.GRP", 2, kHere); }))
      return static_cast<int>(kOpenFailed);
    if (own_channels.Read(2, 100, kHere) != BytesOf("archive")) return static_cast<int>(kReadWrong);
    const auto failure = FailureOf([&] { own_channels.Write(2, BytesOf("x"), kHere); });
    if (!failure) return static_cast<int>(kWriteSucceeded);
    if (failure->error_number != 75) return static_cast<int>(kWriteFailedOtherwise);
    own_channels.EndRun();
    return static_cast<int>(kReadOnlyAsExpected);
  });
  if (outcome == kCannotDropPrivileges) {
    GTEST_SKIP() << "cannot run as a user whom the file mode stops";
  }
  EXPECT_EQ(outcome, kReadOnlyAsExpected) << "see ReadOnlyOutcome";
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), BytesOf("archive"));
  EXPECT_EQ(StatusOf("DUKE3D.GRP").st_mtim.tv_sec, kOldTime) << "nothing written, time stays";
}

TEST_F(PosixFilesTest, FullDiskWritesWhatFitsAndRaises61) {
  // A size limit on the process stands in for a full disk.
  const int outcome = ExitCodeInChild([] {
    const rlimit limit{600, 600};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 10;
    const auto own_system = NewPlatformFileSystem();
    FileChannels own_channels(*own_system);
    own_channels.Open("TILESWAP.DA2", 2, kHere);
    const auto short_write = FailureOf([&] { own_channels.Write(2, Pattern(1024), kHere); });
    // No room at all now: the system refuses, and must not end the process.
    const auto refused = FailureOf([&] { own_channels.Write(2, Pattern(10), kHere); });
    own_channels.EndRun();
    const auto is_disk_full = [](const auto& failure) {
      return failure && failure->error_number == 61;
    };
    return is_disk_full(short_write) && is_disk_full(refused) ? 0 : 11;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), Pattern(600));
}

// --- Time stamps ---------------------------------------------------------------

// Both times given, as touch -d gives them: some file systems keep no stamp
// set with the access time left out.
TEST_F(PosixFilesTest, CloseWithAStampSetsTheAccessTimeToo) {
  WriteWholeFile("DUKE3D.GRP", Pattern(100));
  SetTimes("DUKE3D.GRP", kOlderTime, kOldTime);
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  channels.Close(2, kHere, kFrozenStamp);

  const struct stat status = StatusOf("DUKE3D.GRP");
  EXPECT_EQ(status.st_mtim.tv_sec, kFrozenStamp);
  EXPECT_EQ(status.st_atim.tv_sec, kFrozenStamp);
}

// --- The staged file -----------------------------------------------------------

enum class Leftover { File, LinkOutside };

class StagedLeftoverTest : public PosixFilesTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(StagedLeftoverTest, IsReplacedAndWhatALinkPointsToStaysUnchanged) {
  // The link's target lies in a folder of its own; making that folder
  // current for a moment is the price of reusing the scratch folder.
  const std::filesystem::path here = folder.Path();
  testing::ScratchFolder outside;
  const std::filesystem::path target = outside.Path() / "VICTIM.DAT";
  WriteWholeFile(target, BytesOf("not yours"));
  std::filesystem::current_path(here);

  if (GetParam() == Leftover::File) {
    WriteWholeFile("TILESWAP.DA2.partial", Pattern(9000));
  } else {
    std::filesystem::create_symlink(target, "TILESWAP.DA2.partial");
  }
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("fresh"), kHere);
  channels.Close(2, kHere);

  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), BytesOf("fresh"));
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("TILESWAP.DA2"));
  EXPECT_EQ(ReadWholeFile(target), BytesOf("not yours"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StagedLeftoverTest,
                         ::testing::Values(Leftover::File, Leftover::LinkOutside),
                         [](const auto& info) {
                           return std::string(info.param == Leftover::File ? "File"
                                                                           : "LinkOutside");
                         });

}  // namespace
}  // namespace tileswap::files
