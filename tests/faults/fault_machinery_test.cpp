// The machinery the sweeps rest on: what the folder in memory keeps when the
// machine stops, what the injector does to the request it fails, what the
// recorder tells of each request, and the shared-page file contents. A sweep
// is only as good as these.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/fault_injector.h"
#include "support/memory_folder.h"
#include "support/paged_bytes.h"
#include "support/request_recorder.h"
#include "support/test_bytes.h"

namespace tileswap::faults {
namespace {

using files::ChannelAccess;
using files::SystemCall;
using testing::CrashKeeps;
using testing::FaultInjector;
using testing::MemoryFolder;
using testing::PagedBytes;

// Bytes of a string, for file contents and expected values.
std::vector<std::byte> Text(const std::string& text) {
  return testing::BytesOf(text);
}

// A file made as the backup stage makes one: created, written, then
// (maybe) synced, renamed, and the folder (maybe) synced; then the stop.
struct CrashCase {
  const char* name;
  bool sync_file;
  bool sync_folder;
  // Decides which unsynced names and writes the disk still holds after the stop.
  CrashKeeps keeps;
  std::vector<std::string> names;  // what the restarted machine finds
  std::string contents;            // of NEW, if found
};

// Lets gtest name a failing case by its name.
void PrintTo(const CrashCase& test, std::ostream* out) {
  *out << test.name;
}

class CrashModel : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashModel, KeepsWhatWasSyncedAndWhatTheModelKeeps) {
  const CrashCase& test = GetParam();
  MemoryFolder folder;
  // OLD is in place before anything else and must come through each stop with its bytes as they
  // were.
  folder.PutFile("OLD", PagedBytes(Text("old")), 1);
  const auto file = folder.CreateExclusive("TEMP");
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(folder.WriteAt(*file, Text("saved"), 0).ok());
  if (test.sync_file) {
    ASSERT_TRUE(folder.Sync(*file).ok());
  }
  ASSERT_TRUE(folder.Close(*file).ok());
  ASSERT_TRUE(folder.Rename("TEMP", "NEW").ok());
  if (test.sync_folder) {
    ASSERT_TRUE(folder.SyncFolder("NEW").ok());
  }

  // Crash applies the model; afterwards no handle may stay open, and NEW's bytes are checked only
  // where its name survived.
  folder.Crash(test.keeps);
  EXPECT_EQ(folder.Names(), test.names);
  EXPECT_EQ(folder.OpenHandles(), 0u);
  EXPECT_TRUE(folder.Bytes("OLD") == PagedBytes(Text("old")));
  if (folder.Has("NEW")) {
    EXPECT_EQ(folder.Bytes("NEW").All(), Text(test.contents));
  }
}

// Keeps every unsynced name change and no file's unsynced data, so a rename can reach the disk
// ahead of the bytes it names.
const CrashKeeps kNamesOnly{true, [](const std::string&) { return false; }};

// A power loss keeps only synced steps: with the file synced but not the folder, the rename is
// lost and only OLD remains.
INSTANTIATE_TEST_SUITE_P(
    Stops, CrashModel,
    ::testing::Values(
        CrashCase{
            "KilledKeepsAll", false, false, testing::KilledProcess(), {"NEW", "OLD"}, "saved"},
        CrashCase{"PowerLossWithoutAnySync", false, false, testing::PowerLost(), {"OLD"}, ""},
        CrashCase{
            "PowerLossAfterBothSyncs", true, true, testing::PowerLost(), {"NEW", "OLD"}, "saved"},
        // The folder was synced, the file was not: the name survives, empty.
        CrashCase{"FolderSyncedFileNot", false, true, testing::PowerLost(), {"NEW", "OLD"}, ""},
        // The rename reached the disk on its own, the data did not.
        CrashCase{"RenameKeptDataLost", false, false, kNamesOnly, {"NEW", "OLD"}, ""},
        CrashCase{"FileSyncedFolderNot", true, false, testing::PowerLost(), {"OLD"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing through the copy must leave the original's bytes alone; the sweeps branch one stopped
// folder into many copies this way.
TEST(MemoryFolderCopy, IsAFolderOfItsOwn) {
  MemoryFolder folder;
  folder.PutFile("A", PagedBytes(Text("one")), 1);
  MemoryFolder copy(folder);
  const auto file = copy.OpenExisting("A", ChannelAccess::ReadWrite);
  ASSERT_TRUE(file.ok());
  ASSERT_TRUE(copy.WriteAt(*file, Text("two"), 0).ok());
  EXPECT_EQ(copy.Bytes("A").All(), Text("two"));
  EXPECT_EQ(folder.Bytes("A").All(), Text("one"));
}

// Requests count from 1 across all kinds: the open is 1, so the read is 2, and RequestCount of 3
// includes the failed read.
TEST(FaultInjector, FailsTheChosenRequestWithItsNumberAndNoOther) {
  MemoryFolder folder;
  folder.PutFile("A", PagedBytes(Text("abcd")), 1);
  FaultInjector faults(folder);
  faults.FailAt(2, {error::kDiskError});  // the first read
  const auto file = faults.OpenExisting("A", ChannelAccess::ReadWrite);
  ASSERT_TRUE(file.ok());
  std::vector<std::byte> into(4);
  const auto read = faults.ReadAt(*file, into, 0);
  EXPECT_FALSE(read.ok());
  EXPECT_EQ(read.error().number, 72);
  EXPECT_TRUE(faults.ReadAt(*file, into, 0).ok()) << "only that one request";
  EXPECT_EQ(faults.InjectedNumber(), 72);
  EXPECT_EQ(faults.FaultedRequest(), 2);
  EXPECT_EQ(faults.RequestCount(), 3);
}

// Counting reads only, the second read is request 4, after the open, the first read and the write.
TEST(FaultInjector, NamesARequestByItsKindAndItsTurnAmongThem) {
  MemoryFolder folder;
  folder.PutFile("A", PagedBytes(Text("abcd")), 1);
  FaultInjector faults(folder);
  faults.FailAt(SystemCall::Read, 2, {error::kDriveNotReady});
  const auto file = faults.OpenExisting("A", ChannelAccess::ReadWrite);
  ASSERT_TRUE(file.ok());
  std::vector<std::byte> into(4);
  EXPECT_TRUE(faults.ReadAt(*file, into, 0).ok());
  ASSERT_TRUE(faults.WriteAt(*file, Text("x"), 0).ok());
  EXPECT_EQ(faults.ReadAt(*file, into, 0).error().number, 71);
  EXPECT_TRUE(faults.ReadAt(*file, into, 0).ok());
  EXPECT_EQ(faults.FaultedRequest(), 4);
}

// A full disk at an eight-byte write lets four bytes through and reports the short count as
// success.
TEST(FaultInjector, AFullDiskWritesHalfAndFailsOtherRequestsByTheirKind) {
  MemoryFolder folder;
  FaultInjector faults(folder);
  const auto file = faults.CreateExclusive("A");
  ASSERT_TRUE(file.ok());
  faults.FailAt(2, testing::kFullDisk);
  const auto put = faults.WriteAt(*file, Text("12345678"), 0);
  ASSERT_TRUE(put.ok()) << "a full disk shows in the count alone";
  EXPECT_EQ(*put, 4u);
  EXPECT_EQ(folder.Bytes("A").All(), Text("1234"));
  EXPECT_EQ(faults.InjectedNumber(), 61);

  // Where data goes onto the disk a full one is 61; elsewhere a refusal.
  faults.FailFrom(3, testing::kFullDisk);
  // FailFrom fails every request from 3 on: the sync and the empty write get 61, the create gets
  // 75.
  EXPECT_EQ(faults.Sync(*file).error().number, 61);
  EXPECT_EQ(faults.CreateExclusive("B").error().number, 75);
  EXPECT_EQ(faults.WriteAt(*file, {}, 0).error().number, 61) << "an empty write: nothing fits";
}

// Even when Close reports a failure, the folder ends with no handle open.
TEST(FaultInjector, AFailingCloseStillGivesTheHandleBack) {
  MemoryFolder folder;
  FaultInjector faults(folder);
  const auto file = faults.CreateExclusive("A");
  ASSERT_TRUE(file.ok());
  faults.FailAt(2, {error::kDiskError});
  EXPECT_EQ(faults.Close(*file).error().number, 72);
  EXPECT_EQ(folder.OpenHandles(), 0u);
}

// The rename, request 2, and every request after it throw SimulatedCrash without reaching the
// folder, so A keeps its name.
TEST(FaultInjector, StopsTheMachineBeforeTheChosenRequest) {
  MemoryFolder folder;
  FaultInjector faults(folder);
  faults.CrashAt(2);
  ASSERT_TRUE(faults.CreateExclusive("A").ok());
  EXPECT_THROW(faults.Rename("A", "B"), testing::SimulatedCrash);
  EXPECT_THROW(faults.Remove("A"), testing::SimulatedCrash) << "nor any after it";
  EXPECT_TRUE(faults.Crashed());
  EXPECT_TRUE(folder.Has("A")) << "the requests were never made";
}

TEST(RequestRecorder, TellsEachRequestWithTheFileItConcerns) {
  MemoryFolder folder;
  folder.PutFile("A", PagedBytes(Text("abcd")), 1);
  testing::RequestRecorder recorder(folder);
  std::vector<int> numbers;
  // The observer gets each request's number in turn, counting from 1.
  recorder.observer = [&](int number, const testing::Request&) { numbers.push_back(number); };
  const auto file = recorder.OpenExisting("A", ChannelAccess::WriteOnly);
  ASSERT_TRUE(file.ok());
  // Writing two bytes at 7 into the four-byte A leaves bytes 4 to 6 as zeros, which passed_on
  // rebuilds below.
  ASSERT_TRUE(recorder.WriteAt(*file, Text("xy"), 7).ok());
  ASSERT_TRUE(recorder.SetModified(*file, 1234).ok());
  ASSERT_TRUE(recorder.Close(*file).ok());
  EXPECT_FALSE(recorder.Rename("A", "B").error().name_taken);
  // Each log line gives the operation and file, then the byte count and offset, the access, the
  // stamp or the new name.
  EXPECT_EQ(recorder.Log(), (std::vector<std::string>{"open A WriteOnly", "write A 2 at 7",
                                                      "stamp A 1234", "close A", "rename A B"}));
  EXPECT_EQ(recorder.Count(SystemCall::Write), 1);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
  std::vector<std::byte> passed_on = Text("abcd");
  passed_on.resize(7);
  passed_on.insert(passed_on.end(), {std::byte{'x'}, std::byte{'y'}});
  EXPECT_EQ(folder.Bytes("B").All(), passed_on) << "every request was passed on";
  EXPECT_EQ(folder.Modified("B"), 1234);
}

TEST(PagedBytes, ComparesAnyStretchAndCopiesOnWrite) {
  const std::vector<std::byte> pattern = testing::PatternBytes(5000, 4);
  PagedBytes bytes;
  // 5000 pattern bytes at offset 100 give a size of 5100, with bytes 0 to 99 reading as zeros.
  bytes.Write(100, pattern);
  EXPECT_EQ(bytes.Size(), 5100u);
  EXPECT_EQ(bytes.Slice(0, 100), std::vector<std::byte>(100)) << "the gap reads as zeros";
  // The copy shares pages until its write at 3000, which must leave the original's pages
  // untouched.
  PagedBytes copy = bytes;
  copy.Write(3000, Text("x"));
  EXPECT_EQ(bytes.Slice(100, 5100), pattern) << "the original keeps its pages";
  EXPECT_FALSE(copy == bytes);
  // Ranges are half-open: the two differ only at byte 3000, so setting aside 3000 to 3001 finds
  // them equal and setting aside 2000 to 3000 does not.
  EXPECT_TRUE(SameOutside(copy, bytes, 3000, 3001));
  EXPECT_FALSE(SameOutside(copy, bytes, 2000, 3000));
  // copy from 100 matches the pattern from 0 for 2900 bytes, up to byte 2999; one more reaches the
  // changed byte 3000.
  EXPECT_TRUE(SameBytes(copy, 100, PagedBytes(pattern), 0, 2900));
  EXPECT_FALSE(SameBytes(copy, 100, PagedBytes(pattern), 0, 2901));
  // 101 bytes from 5000 run past the size of 5100, which counts as unequal.
  EXPECT_FALSE(SameBytes(copy, 5000, bytes, 5000, 101)) << "past the end";
}

}  // namespace
}  // namespace tileswap::faults
