// The Windows file system's requests on real files that the other tests do
// not reach: the stamps by handle and by name, read back; a request that
// another program's hold refuses, asked again until the hold ends (and
// reported with 70 when it does not end); and the sync of a rename.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

#include "real_files.h"
#include "services/files/file_channels.h"
#include "services/files/file_system.h"
#include "support/scratch_folder.h"

namespace tileswap::files {
namespace {

using namespace ::tileswap::testing;

constexpr std::time_t kFrozen = 829'920'630;   // 1996-04-19 13:30:30 UTC
constexpr std::time_t kOldTime = 631'152'000;  // 1990-01-01

// Members are built in declaration order, so the scratch folder exists before the file system is
// made and is torn down after it.
class WindowsRequestsTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::unique_ptr<FileSystem> system = NewPlatformFileSystem();
};

TEST_F(WindowsRequestsTest, AStampSetOnTheOpenFileReadsBackThere) {
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  const auto file = system->OpenExisting("DUKE3D.GRP", ChannelAccess::ReadWrite);
  ASSERT_TRUE(file.ok());
  // The stamps go back in time as well as forward, so each call must overwrite the stamp, not only
  // advance it; the last one, kFrozen + 1, is what the file must keep after Close.
  for (const std::time_t when : {kFrozen, kOldTime, kFrozen + 1}) {
    ASSERT_TRUE(system->SetModified(*file, when).ok());
    const auto read = system->ReadModified(*file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, when);
  }
  ASSERT_TRUE(system->Close(*file).ok());
  // The stamp is read here by the test's own helper, outside the file system, so it shows what
  // Close left on disk.
  EXPECT_EQ(TimeOfTicks(*ModifiedTicks("DUKE3D.GRP")), kFrozen + 1);
}

TEST_F(WindowsRequestsTest, AStampSetByNameReadsBackByNameInAnySpelling) {
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  // An older stamp is set first, so the reading of kFrozen proves that SetModifiedByName changed
  // it.
  ASSERT_TRUE(SetModified("DUKE3D.GRP", kOldTime));
  ASSERT_TRUE(system->SetModifiedByName("DUKE3D.GRP", kFrozen).ok());
  // The lower-case spelling must reach the same file, because Windows matches names without regard
  // to case.
  for (const char* spelling : {"DUKE3D.GRP", "duke3d.grp"}) {
    const auto read = system->ReadModifiedByName(spelling);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, kFrozen);
  }
  EXPECT_EQ(TimeOfTicks(*ModifiedTicks("DUKE3D.GRP")), kFrozen);
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), BytesOf("archive"));
}

TEST_F(WindowsRequestsTest, StampsByNameOfAMissingFileAreNotFound) {
  const auto read = system->ReadModifiedByName("DUKE3D.GRP");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().number, 53);
  const auto set = system->SetModifiedByName("DUKE3D.GRP", kFrozen);
  ASSERT_FALSE(set.ok());
  EXPECT_EQ(set.error().number, 53);
  // Both refusals must leave the folder empty: setting a stamp by name must not create the file.
  EXPECT_TRUE(FolderNames().empty()) << "nothing created";
}

TEST_F(WindowsRequestsTest, AChannelClosedWithAStampKeepsItAfterItsBytes) {
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  FileChannels channels(*system);
  // Open keeps the bytes, so writing "ARC" over the first three of "archive" gives "ARChive".
  channels.Open("DUKE3D.GRP", 2, CallSite{77});
  channels.Write(2, BytesOf("ARC"), CallSite{77});
  // The stamp is applied at Close, after the write, so a write's own update of the time cannot
  // replace kFrozen.
  channels.Close(2, CallSite{77}, kFrozen);
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), BytesOf("ARChive"));
  EXPECT_EQ(TimeOfTicks(*ModifiedTicks("DUKE3D.GRP")), kFrozen);
}

TEST_F(WindowsRequestsTest, SyncFolderSyncsTheRenamedEntryAndNeedsIt) {
  WriteWholeFile("TILESWAP.DA2.partial", BytesOf("backup"));
  ASSERT_TRUE(system->Rename("TILESWAP.DA2.partial", "TILESWAP.DA2").ok());
  EXPECT_TRUE(system->SyncFolder("TILESWAP.DA2").ok());
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), BytesOf("backup"));
  // Syncing a name that is not in the folder is reported with 53, as a missing file is elsewhere.
  const auto missing = system->SyncFolder("TILESWAP.DA3");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().number, 53);
}

// Another program that holds a file: opened with `sharing` (no delete
// sharing, so no rename or removal) until released, by the test or after
// `hold_milliseconds`.
class Holder {
 public:
  // file_ and release_ are declared before thread_, so both are set before the thread starts and
  // reads them; the thread closes the file when the manual-reset event is set or when the wait
  // times out.
  Holder(const wchar_t* name, DWORD sharing, DWORD hold_milliseconds = INFINITE)
      : file_(CreateFileW(name, GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)),
        release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        thread_([this, hold_milliseconds] {
          WaitForSingleObject(release_, hold_milliseconds);
          CloseHandle(file_);
        }) {}
  // Setting the event ends an INFINITE hold, so the join cannot wait forever.
  ~Holder() {
    SetEvent(release_);
    thread_.join();
    CloseHandle(release_);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  bool Holds() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE file_;
  HANDLE release_;
  std::thread thread_;
};

struct HeldCase {
  const char* request;
  DWORD sharing;  // what the holder lets others do
  std::function<Status(FileSystem&)> ask;
  // nullptr means the request leaves no file behind.
  const char* left;  // the file's name afterwards, when the request was done
};

// Open is refused by sharing 0; Rename and Remove are refused only because delete sharing is
// withheld, while reading and writing stay allowed.
const HeldCase kHeldCases[] = {
    {"Open", 0,
     [](FileSystem& system) -> Status {
       const auto file = system.OpenExisting("TILESWAP.DA2.partial", ChannelAccess::ReadWrite);
       if (!file.ok()) return file.error();
       return system.Close(*file);
     },
     "TILESWAP.DA2.partial"},
    {"Rename", FILE_SHARE_READ | FILE_SHARE_WRITE,
     [](FileSystem& system) { return system.Rename("TILESWAP.DA2.partial", "TILESWAP.DA2"); },
     "TILESWAP.DA2"},
    {"Remove", FILE_SHARE_READ | FILE_SHARE_WRITE,
     [](FileSystem& system) { return system.Remove("TILESWAP.DA2.partial"); }, nullptr},
};

// The holder lets go after 300 ms, so each request can succeed only if the file system asks again
// after the first refusal.
TEST_F(WindowsRequestsTest, ARequestRefusedByAMomentsHoldIsDoneOnceTheHoldEnds) {
  for (const HeldCase& c : kHeldCases) {
    SCOPED_TRACE(c.request);
    // Each case gets a fresh folder, so one case's result cannot leak into the next.
    ScratchFolder own;
    WriteWholeFile("TILESWAP.DA2.partial", BytesOf("backup"));
    const Holder holder(L"TILESWAP.DA2.partial", c.sharing, 300);
    ASSERT_TRUE(holder.Holds());
    const Status done = c.ask(*system);
    EXPECT_TRUE(done.ok()) << done.error().system_message;
    if (c.left != nullptr) {
      EXPECT_EQ(FolderNames(), std::vector<std::string>{c.left});
    } else {
      EXPECT_TRUE(FolderNames().empty());
    }
  }
}

// Here the hold lasts until the holder is destroyed, so every attempt is refused and the request
// must give up with 70.
TEST_F(WindowsRequestsTest, ARequestRefusedByAHoldThatLastsIsReportedWithSeventy) {
  for (const HeldCase& c : kHeldCases) {
    SCOPED_TRACE(c.request);
    ScratchFolder own;
    WriteWholeFile("TILESWAP.DA2.partial", BytesOf("backup"));
    {
      const Holder holder(L"TILESWAP.DA2.partial", c.sharing);
      ASSERT_TRUE(holder.Holds());
      const Status refused = c.ask(*system);
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().number, 70);
      EXPECT_FALSE(refused.error().system_message.empty());
    }
    // Once the hold has ended, the file must still be there with its name and bytes unchanged, so
    // a refused request has no effect.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"TILESWAP.DA2.partial"});
    EXPECT_EQ(ReadWholeFile("TILESWAP.DA2.partial"), BytesOf("backup"));
  }
}

}  // namespace
}  // namespace tileswap::files
