// The contract of the FileSystem seam, held against every file system: the
// platform's own on real files and the folder in memory. Each request's
// answers and failures are the same on all of them, so the sweeps that run
// on the folder in memory say what they would say on a disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_under_test.h"
#include "services/fatal/run_end.h"

namespace tileswap::testing {
namespace {

using files::ChannelAccess;
using files::EntryKind;
using files::FileHandle;
using files::Result;
using files::Status;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs one suite of contract tests against each file system kind listed at the bottom, and each
// test gets a fresh FolderUnderTest from that kind's make function. A test lays out entries
// through the folder with PutFile, PutFolder, PutFifo, PutLink or LimitRoom. It then makes its
// requests through System() and checks the outcome through the folder's own Names, Contents,
// Modified and Has, not through the file system under test. The fixture's Open and ReadAt helpers
// record a failure but let the test go on with an empty handle or empty bytes. kStamp is a fixed
// whole-second time that a test sets and expects back exactly.
constexpr std::time_t kStamp = 829'999'830;

// One parameter of the suite: the name shown in test names and output, and a function that builds
// a new folder and its file system each time it is called.
struct FileSystemKind {
  const char* name;
  std::unique_ptr<FolderUnderTest> (*make)();
};

// gtest finds this by the parameter's type and prints only the kind's name in failure messages.
void PrintTo(const FileSystemKind& kind, std::ostream* out) {
  *out << kind.name;
}

// A test that needs an entry or a full disk that a folder cannot give skips
// itself with the reason.
class FileSystemContract : public ::testing::TestWithParam<FileSystemKind> {
 protected:
  // Every request in the tests goes through here to the file system the folder was made with.
  files::FileSystem& System() { return folder->System(); }

  // Opens a name the test has already put in place, ReadWrite unless a test asks for less. gtest
  // streams the message only when the check fails, so error() is read only for a failed open. The
  // test then goes on with a default FileHandle, and later requests on it fail their own checks.
  FileHandle Open(const std::string& name, ChannelAccess access = ChannelAccess::ReadWrite) {
    const Result<FileHandle> opened = System().OpenExisting(name, access);
    EXPECT_TRUE(opened.ok()) << name << ": error " << opened.error().number;
    return opened.value_or(FileHandle{});
  }

  // Reads up to size bytes at offset, then trims the buffer to the count the file system returned.
  // For example, a 3000-byte file read for 1024 at 2500 gives 500 bytes. A failed read records its
  // error number and yields no bytes.
  Bytes ReadAt(FileHandle file, std::size_t size, std::int64_t offset) {
    Bytes into(size);
    const Result<std::size_t> got = System().ReadAt(file, into, offset);
    EXPECT_TRUE(got.ok()) << "error " << got.error().number;
    into.resize(got.value_or(0));
    return into;
  }

  // Built anew for each test from its parameter, so no test sees another's entries; gtest has the
  // parameter set before the fixture is made.
  std::unique_ptr<FolderUnderTest> folder = GetParam().make();
};

// --- What is there --------------------------------------------------------

TEST_P(FileSystemContract, ListsEveryEntryButItself) {
  // A fresh folder lists nothing, so the listing leaves out the folder itself.
  EXPECT_THAT(*System().ListFolder(), IsEmpty());
  folder->PutFile("A.DAT", BytesOf("a"));
  folder->PutFolder("SUB");
  std::vector<std::string> names = *System().ListFolder();
  // Sorted before comparing, so the check holds whatever order a file system lists in.
  std::ranges::sort(names);
  EXPECT_THAT(names, ElementsAre("A.DAT", "SUB"));
}

TEST_P(FileSystemContract, ProbeTellsOrdinaryFilesFromOtherEntries) {
  folder->PutFile("FILE", BytesOf("f"));
  folder->PutFolder("FOLDER");
  EXPECT_EQ(System().Probe("FILE"), EntryKind::OrdinaryFile);
  // Probe sorts names three ways: an ordinary file, anything else that exists, and nothing at all.
  EXPECT_EQ(System().Probe("FOLDER"), EntryKind::Other);
  EXPECT_EQ(System().Probe("MISSING"), EntryKind::Missing);
}

TEST_P(FileSystemContract, ProbeCallsAFifoNoOrdinaryFile) {
  // PutFifo returns a reason when this kind of folder cannot make a FIFO, and the test skips with
  // that reason.
  if (const auto why_not = folder->PutFifo("FIFO")) GTEST_SKIP() << *why_not;
  EXPECT_EQ(System().Probe("FIFO"), EntryKind::Other);
}

TEST_P(FileSystemContract, ProbeFollowsLinks) {
  folder->PutFile("REAL", BytesOf("r"));
  // Either link failing to appear skips the whole test, since both cases are needed.
  if (const auto why_not = folder->PutLink("TO.REAL", "REAL")) GTEST_SKIP() << *why_not;
  if (const auto why_not = folder->PutLink("DANGLING", "NOWHERE")) GTEST_SKIP() << *why_not;
  EXPECT_EQ(System().Probe("TO.REAL"), EntryKind::OrdinaryFile);
  // A link whose target is gone counts as Missing, the same as a name with no entry.
  EXPECT_EQ(System().Probe("DANGLING"), EntryKind::Missing);
}

// --- Opening --------------------------------------------------------------

TEST_P(FileSystemContract, OpenOfAMissingFileIsNotFoundAndCreatesNothing) {
  const auto opened = System().OpenExisting("MISSING", ChannelAccess::ReadWrite);
  EXPECT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().number, error::kFileNotFound);
  // A failed open must not make the file as a side effect.
  EXPECT_THAT(folder->Names(), IsEmpty());
}

// DATA starts as "data". The ReadWrite pass writes D at 0 and the WriteOnly pass writes A at 1.
// The ReadOnly pass must then see "DAta", which proves both writes landed and the refused write of
// x changed nothing.
TEST_P(FileSystemContract, OpenGrantsEachAccessAndOnlyIt) {
  folder->PutFile("DATA", BytesOf("data"));
  // A one-byte buffer for the read that WriteOnly must refuse. That read goes straight to
  // System(), since the ReadAt helper would record the failure.
  Bytes one(1);
  {
    const FileHandle file = Open("DATA", ChannelAccess::ReadWrite);
    EXPECT_EQ(ReadAt(file, 4, 0), BytesOf("data"));
    EXPECT_EQ(*System().WriteAt(file, BytesOf("D"), 0), 1u);
    EXPECT_TRUE(System().Close(file).ok());
  }
  {
    const FileHandle file = Open("DATA", ChannelAccess::WriteOnly);
    EXPECT_FALSE(System().ReadAt(file, one, 0).ok());
    EXPECT_EQ(*System().WriteAt(file, BytesOf("A"), 1), 1u);
    EXPECT_TRUE(System().Close(file).ok());
  }
  {
    const FileHandle file = Open("DATA", ChannelAccess::ReadOnly);
    EXPECT_EQ(ReadAt(file, 4, 0), BytesOf("DAta"));
    EXPECT_FALSE(System().WriteAt(file, BytesOf("x"), 0).ok());
    EXPECT_TRUE(System().Close(file).ok());
  }
  EXPECT_EQ(folder->Contents("DATA"), BytesOf("DAta"));
}

TEST_P(FileSystemContract, OpenRefusesAFolderWithEveryAccess) {
  folder->PutFolder("FOLDER");
  for (const ChannelAccess access :
       {ChannelAccess::ReadWrite, ChannelAccess::WriteOnly, ChannelAccess::ReadOnly}) {
    // Every access mode is refused with kAccessDenied, even ReadOnly, which would not change the
    // folder.
    EXPECT_EQ(System().OpenExisting("FOLDER", access).error().number, error::kAccessDenied);
  }
}

TEST_P(FileSystemContract, OpenRefusesAFifoWithoutWaitingForAWriter) {
  if (const auto why_not = folder->PutFifo("FIFO")) GTEST_SKIP() << *why_not;
  // A FIFO must be refused at once; an open that waited for a writer would hang the test.
  for (const ChannelAccess access : {ChannelAccess::ReadWrite, ChannelAccess::ReadOnly}) {
    EXPECT_EQ(System().OpenExisting("FIFO", access).error().number, error::kAccessDenied);
  }
}

TEST_P(FileSystemContract, OpenThroughALinkOpensWhatItPointsTo) {
  folder->PutFile("REAL", BytesOf("real"));
  if (const auto why_not = folder->PutLink("TO.REAL", "REAL")) GTEST_SKIP() << *why_not;
  const FileHandle file = Open("TO.REAL");
  // Ten bytes are asked for, but REAL holds four, so exactly its contents come back through the
  // link.
  EXPECT_EQ(ReadAt(file, 10, 0), BytesOf("real"));
  EXPECT_TRUE(System().Close(file).ok());
}

// --- Creating -------------------------------------------------------------

TEST_P(FileSystemContract, CreateMakesAnEmptyFileForReadingAndWriting) {
  const auto created = System().CreateExclusive("NEW");
  ASSERT_TRUE(created.ok()) << created.error().number;
  // A read of 10 gives nothing, so the new file starts empty, and the write that follows proves it
  // is open for writing too.
  EXPECT_THAT(ReadAt(*created, 10, 0), IsEmpty());
  EXPECT_EQ(*System().WriteAt(*created, BytesOf("new"), 0), 3u);
  EXPECT_TRUE(System().Close(*created).ok());
  EXPECT_EQ(folder->Contents("NEW"), BytesOf("new"));
}

TEST_P(FileSystemContract, CreateRefusesANameThatIsTaken) {
  folder->PutFile("FILE", BytesOf("kept"));
  folder->PutFolder("FOLDER");
  // A taken name is refused with kAccessDenied whether it holds a file or a folder.
  EXPECT_EQ(System().CreateExclusive("FILE").error().number, error::kAccessDenied);
  EXPECT_EQ(System().CreateExclusive("FOLDER").error().number, error::kAccessDenied);
  EXPECT_EQ(folder->Contents("FILE"), BytesOf("kept"));
  EXPECT_THAT(folder->Names(), ElementsAre("FILE", "FOLDER"));
}

TEST_P(FileSystemContract, CreateRefusesALinkAndWritesNothingThroughIt) {
  folder->PutFile("REAL", BytesOf("real"));
  if (const auto why_not = folder->PutLink("TO.REAL", "REAL")) GTEST_SKIP() << *why_not;
  // DANGLING points at a name not yet made, so a create that followed it would bring MADE.THROUGH
  // into being; the last check looks for that.
  if (const auto why_not = folder->PutLink("DANGLING", "MADE.THROUGH")) GTEST_SKIP() << *why_not;
  // Create refuses a link even when its target is missing.
  EXPECT_EQ(System().CreateExclusive("TO.REAL").error().number, error::kAccessDenied);
  EXPECT_EQ(System().CreateExclusive("DANGLING").error().number, error::kAccessDenied);
  EXPECT_EQ(folder->Contents("REAL"), BytesOf("real"));
  EXPECT_FALSE(folder->Has("MADE.THROUGH"));
}

// --- Reading and writing ---------------------------------------------------

TEST_P(FileSystemContract, ReadGivesWhatStandsAtTheOffsetAndNothingBeyondTheEnd) {
  const Bytes data = PatternBytes(3000, 4);
  folder->PutFile("DATA", data);
  const FileHandle file = Open("DATA", ChannelAccess::ReadOnly);
  EXPECT_EQ(ReadAt(file, 1024, 1000), Slice(data, 1000, 2024));
  // From 2500, a request for 1024 gives only the 500 bytes before the end.
  EXPECT_EQ(ReadAt(file, 1024, 2500), Slice(data, 2500, 3000)) << "what is left";
  // At the end exactly, and far beyond it, a read succeeds with no bytes rather than failing.
  EXPECT_THAT(ReadAt(file, 1024, 3000), IsEmpty());
  EXPECT_THAT(ReadAt(file, 1024, 16'252'928), IsEmpty());
  EXPECT_TRUE(System().Close(file).ok());
}

TEST_P(FileSystemContract, WriteReplacesAtTheOffsetAndLengthensWithZerosBeyondTheEnd) {
  folder->PutFile("DATA", BytesOf("abcdef"));
  const FileHandle file = Open("DATA");
  // "abcdef" becomes "abXYef". The write of Z at 9 then leaves offsets 6 to 8 as zero bytes, so
  // the file holds ten bytes in all.
  EXPECT_EQ(*System().WriteAt(file, BytesOf("XY"), 2), 2u);
  EXPECT_EQ(*System().WriteAt(file, BytesOf("Z"), 9), 1u);
  // A write of nothing at 100 counts 0 and does not stretch the file out to 100.
  EXPECT_EQ(*System().WriteAt(file, {}, 100), 0u) << "an empty write";
  EXPECT_TRUE(System().Close(file).ok());
  Bytes expected = BytesOf("abXYef");
  // resize fills offsets 6 to 8 with zero bytes, the gap the write at 9 left.
  expected.resize(9);
  expected.push_back(std::byte{'Z'});
  EXPECT_EQ(folder->Contents("DATA"), expected) << "the empty write changed nothing";
}

TEST_P(FileSystemContract, AFullDiskCutsAWriteShortThenRefusesIt) {
  const auto created = System().CreateExclusive("FULL");
  ASSERT_TRUE(created.ok());
  // The room is limited after the create, so all 600 bytes are left for data.
  if (const auto why_not = folder->LimitRoom(600)) GTEST_SKIP() << *why_not;
  const Bytes block = PatternBytes(1024, 5);
  // The first write of 1024 stops at 600 and still succeeds, giving that short count. The second
  // write starts at 600, where there is no room left, and fails with kDiskFull.
  const auto put = System().WriteAt(*created, block, 0);
  ASSERT_TRUE(put.ok()) << "a disk that runs full part-way shows in the count";
  EXPECT_EQ(*put, 600u);
  const auto refused = System().WriteAt(*created, block, 600);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().number, error::kDiskFull);
  EXPECT_TRUE(System().Close(*created).ok());
  // Only the first 600 bytes of the block reach the file.
  EXPECT_EQ(folder->Contents("FULL"), Slice(block, 0, 600));
}

// --- Stamps, syncs and closes ---------------------------------------------

TEST_P(FileSystemContract, SetModifiedGivesTheStampOrTheTimeOfNow) {
  folder->PutFile("DATA", BytesOf("d"));
  const FileHandle file = Open("DATA");
  EXPECT_TRUE(System().SetModified(file, kStamp).ok());
  // The stamp is read back through the folder, so it is checked on the entry itself.
  EXPECT_EQ(folder->Modified("DATA"), kStamp);
  // nullopt asks for the time of now, and before and after bracket that moment by the folder's own
  // clock.
  const std::time_t before = folder->Now();
  EXPECT_TRUE(System().SetModified(file, std::nullopt).ok());
  const std::time_t after = folder->Now();
  EXPECT_TRUE(System().Close(file).ok());
  // A second either way for a file system's coarser clock.
  EXPECT_GE(folder->Modified("DATA"), before - 1);
  EXPECT_LE(folder->Modified("DATA"), after + 1);
}

TEST_P(FileSystemContract, AStampReadsBackByHandleAndByName) {
  folder->PutFile("DATA", BytesOf("d"));
  const FileHandle file = Open("DATA");
  ASSERT_TRUE(System().SetModified(file, kStamp).ok());
  // A stamp set by handle reads back by handle, while the handle is still open.
  EXPECT_EQ(System().ReadModified(file).value_or(0), kStamp);
  EXPECT_TRUE(System().Close(file).ok());
  // kStamp + 2 differs from the first stamp, so the check shows the by-name set took effect and
  // did not just leave the old stamp.
  EXPECT_TRUE(System().SetModifiedByName("DATA", kStamp + 2).ok());
  EXPECT_EQ(System().ReadModifiedByName("DATA").value_or(0), kStamp + 2);
  EXPECT_EQ(folder->Modified("DATA"), kStamp + 2);
  // Both by-name requests answer kFileNotFound for a missing name.
  EXPECT_EQ(System().ReadModifiedByName("MISSING").error().number, error::kFileNotFound);
  EXPECT_EQ(System().SetModifiedByName("MISSING", kStamp).error().number, error::kFileNotFound);
}

TEST_P(FileSystemContract, SyncKeepsWhatWasWritten) {
  const auto created = System().CreateExclusive("DATA");
  ASSERT_TRUE(created.ok());
  ASSERT_TRUE(System().WriteAt(*created, BytesOf("synced"), 0).ok());
  EXPECT_TRUE(System().Sync(*created).ok());
  EXPECT_TRUE(System().Close(*created).ok());
  // SyncFolder is given the file's name, after its handle has been closed.
  EXPECT_TRUE(System().SyncFolder("DATA").ok());
  EXPECT_EQ(folder->Contents("DATA"), BytesOf("synced"));
}

TEST_P(FileSystemContract, AClosedHandleIsGoneForGood) {
  folder->PutFile("DATA", BytesOf("d"));
  const FileHandle file = Open("DATA");
  EXPECT_TRUE(System().Close(file).ok());
  // A second Close of the same handle is kInvalidRequest and leaves the file untouched.
  EXPECT_EQ(System().Close(file).error().number, error::kInvalidRequest);
  EXPECT_EQ(folder->Contents("DATA"), BytesOf("d"));
}

// --- Renaming and removing -------------------------------------------------

TEST_P(FileSystemContract, RenameGivesAFileAFreeName) {
  folder->PutFile("FROM", BytesOf("staged"));
  const Status renamed = System().Rename("FROM", "TO");
  EXPECT_TRUE(renamed.ok()) << renamed.error().number;
  EXPECT_THAT(folder->Names(), ElementsAre("TO"));
  EXPECT_EQ(folder->Contents("TO"), BytesOf("staged"));
}

TEST_P(FileSystemContract, RenameNeverReplacesAndSaysTheNameIsTaken) {
  folder->PutFile("FROM", BytesOf("staged"));
  folder->PutFile("FILE", BytesOf("kept"));
  folder->PutFolder("FOLDER");
  // FROM is the source both times, because the first rename fails and leaves FROM in place.
  for (const char* taken : {"FILE", "FOLDER"}) {
    SCOPED_TRACE(taken);
    const Status renamed = System().Rename("FROM", taken);
    EXPECT_FALSE(renamed.ok());
    // name_taken marks the taken name apart from the error number, which is the same kAccessDenied
    // that other refusals give.
    EXPECT_TRUE(renamed.error().name_taken);
    EXPECT_EQ(renamed.error().number, error::kAccessDenied);
  }
  EXPECT_EQ(folder->Contents("FROM"), BytesOf("staged"));
  EXPECT_EQ(folder->Contents("FILE"), BytesOf("kept"));
  EXPECT_THAT(folder->Names(), ElementsAre("FILE", "FOLDER", "FROM"));
}

TEST_P(FileSystemContract, RenameNeverReplacesALink) {
  folder->PutFile("FROM", BytesOf("staged"));
  if (const auto why_not = folder->PutLink("DANGLING", "NOWHERE")) GTEST_SKIP() << *why_not;
  // A dangling link is a taken name: the rename must not follow it to make NOWHERE.
  const Status renamed = System().Rename("FROM", "DANGLING");
  EXPECT_TRUE(renamed.error().name_taken);
  EXPECT_THAT(folder->Names(), ElementsAre("DANGLING", "FROM"));
  EXPECT_FALSE(folder->Has("NOWHERE"));
}

TEST_P(FileSystemContract, RenameOfAMissingFileIsNotFound) {
  const Status renamed = System().Rename("MISSING", "TO");
  EXPECT_EQ(renamed.error().number, error::kFileNotFound);
  // A missing source is not a taken name.
  EXPECT_FALSE(renamed.error().name_taken);
  EXPECT_THAT(folder->Names(), IsEmpty());
}

TEST_P(FileSystemContract, RemoveTakesAFileAwayAndNothingElse) {
  folder->PutFile("FILE", BytesOf("f"));
  folder->PutFolder("FOLDER");
  EXPECT_TRUE(System().Remove("FILE").ok());
  // Removing the same name again gives kFileNotFound. A folder is refused with kAccessDenied and
  // stays in place.
  EXPECT_EQ(System().Remove("FILE").error().number, error::kFileNotFound);
  EXPECT_EQ(System().Remove("FOLDER").error().number, error::kAccessDenied);
  EXPECT_THAT(folder->Names(), ElementsAre("FOLDER"));
}

TEST_P(FileSystemContract, RemoveOfALinkLeavesWhatItPointsTo) {
  folder->PutFile("REAL", BytesOf("real"));
  if (const auto why_not = folder->PutLink("TO.REAL", "REAL")) GTEST_SKIP() << *why_not;
  // Remove takes away the link itself; REAL and its bytes stay.
  EXPECT_TRUE(System().Remove("TO.REAL").ok());
  EXPECT_THAT(folder->Names(), ElementsAre("REAL"));
  EXPECT_EQ(folder->Contents("REAL"), BytesOf("real"));
}

// --- The claim on the folder -----------------------------------------------

TEST_P(FileSystemContract, AClaimIsRefusedWithSeventyWhileAnotherIsHeld) {
  // A claim is a FileHandle like any other, and Close is what gives it up. Until then, a second
  // ClaimFolder in the same run fails with kWriteProtectedOrLocked.
  const Result<FileHandle> first = System().ClaimFolder();
  ASSERT_TRUE(first.ok()) << "error " << first.error().number;
  const Result<FileHandle> second = System().ClaimFolder();
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.error().number, error::kWriteProtectedOrLocked);
  EXPECT_THAT(folder->Names(), IsEmpty()) << "a claim makes nothing on the disk";

  EXPECT_TRUE(System().Close(*first).ok());
  const Result<FileHandle> after = System().ClaimFolder();
  ASSERT_TRUE(after.ok()) << "error " << after.error().number;
  EXPECT_TRUE(System().Close(*after).ok());
  EXPECT_THAT(folder->Names(), IsEmpty());
}

// A file's claim holds whatever handle reaches the file, and outlives the
// handle it was taken through.
TEST_P(FileSystemContract, AFilesClaimIsRefusedWithSeventyWhileHeld) {
  folder->PutFile("DATA", BytesOf("d"));
  const FileHandle first = Open("DATA");
  // The claim is taken through first, and first is closed at once. The claim still refuses second,
  // a separate ReadOnly open of the same file, until the claim's own handle is closed.
  const Result<FileHandle> claim = System().ClaimFile(first);
  ASSERT_TRUE(claim.ok()) << "error " << claim.error().number;
  EXPECT_TRUE(System().Close(first).ok());
  const FileHandle second = Open("DATA", ChannelAccess::ReadOnly);
  EXPECT_EQ(System().ClaimFile(second).error().number, error::kWriteProtectedOrLocked);
  EXPECT_TRUE(System().Close(*claim).ok());
  const Result<FileHandle> after = System().ClaimFile(second);
  ASSERT_TRUE(after.ok()) << "error " << after.error().number;
  EXPECT_TRUE(System().Close(*after).ok());
  EXPECT_TRUE(System().Close(second).ok());
}

// A folder claim blocks only other claims: while it is held, the same file system still opens,
// reads, writes, syncs, creates, renames and removes.
TEST_P(FileSystemContract, AClaimHindersNoRequestOfItsOwnRun) {
  folder->PutFile("DATA", BytesOf("data"));
  const Result<FileHandle> claim = System().ClaimFolder();
  ASSERT_TRUE(claim.ok()) << "error " << claim.error().number;
  const FileHandle file = Open("DATA");
  EXPECT_EQ(ReadAt(file, 4, 0), BytesOf("data"));
  EXPECT_TRUE(System().WriteAt(file, BytesOf("DA"), 0).ok());
  EXPECT_TRUE(System().Sync(file).ok());
  EXPECT_TRUE(System().Close(file).ok());
  const Result<FileHandle> made = System().CreateExclusive("STAGED");
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(System().Close(*made).ok());
  EXPECT_TRUE(System().Rename("STAGED", "FINAL").ok());
  EXPECT_TRUE(System().SyncFolder("FINAL").ok());
  EXPECT_TRUE(System().Remove("FINAL").ok());
  // FINAL is removed, so only DATA is left to list.
  EXPECT_THAT(*System().ListFolder(), ElementsAre("DATA"));
  EXPECT_TRUE(System().Close(*claim).ok());
  // The write of DA over "data" is checked after the claim is closed, giving "DAta".
  EXPECT_EQ(folder->Contents("DATA"), BytesOf("DAta"));
}

// The last argument names each run by its kind, so each test's name ends in InMemory or RealFiles.
INSTANTIATE_TEST_SUITE_P(FileSystems, FileSystemContract,
                         ::testing::Values(FileSystemKind{"InMemory", &NewMemoryFolderUnderTest},
                                           FileSystemKind{"RealFiles", &NewRealFolderUnderTest}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::testing
