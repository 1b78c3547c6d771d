// The channel model on a folder in memory: which requests reach the system,
// in which order, and the error numbers the channels raise themselves.
#include "services/files/file_channels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "support/failure_of.h"
#include "support/fault_injector.h"
#include "support/memory_folder.h"
#include "support/request_recorder.h"
#include "support/test_bytes.h"

namespace tileswap::files {
namespace {

using testing::BytesOf;
using ::testing::ElementsAre;
using testing::FailureOf;
using ::testing::IsEmpty;
using testing::PagedBytes;

// Every failure a test checks must carry this call site; IsFailure rejects any other location, so
// a failure raised by a setup call marked kSetup would not match.
constexpr CallSite kHere{77};
constexpr CallSite kSetup{1};
// The time every file written by Put starts with; a test that finds it unchanged after a close
// knows that the close set no stamp.
constexpr std::time_t kPutStamp = 800'000'000;

// Byte i holds i modulo 256, since the cast keeps the low eight bits: Counting(300)[256] is 0.
// Within any 256 bytes each value appears once, so a read from the wrong offset shows.
std::vector<std::byte> Counting(std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::byte>(i);
  return bytes;
}

// Matches only a present failure with both the expected error number and the location kHere; an
// empty optional, meaning the call succeeded, never matches.
MATCHER_P(IsFailure, number, "") {
  return arg && arg->error_number == number && arg->location == kHere;
}

// The channels over a folder in memory, faults injected beneath a record of
// every request, so that failing requests are recorded too.
class FileChannelsTest : public ::testing::Test {
 protected:
  // Every file put here starts with kPutStamp as its modified time, which the stamp checks compare
  // against.
  void Put(const std::string& name, const std::vector<std::byte>& bytes) {
    folder.PutFile(name, PagedBytes(bytes), kPutStamp);
  }
  std::vector<std::byte> Contents(const std::string& name) const {
    return folder.Bytes(name).All();
  }
  // Fails the next requests of the kind `call` with these numbers, in turn.
  void Refuse(SystemCall call, const std::vector<int>& numbers) {
    // The injector counts requests of each kind from 1 over the whole test, and starting from
    // system.Count(call) makes the refusals hit the next requests: with 2 opens made and numbers
    // {75, 70}, opens 3 and 4 are refused with 75 and then 70.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      faults.FailAt(call, system.Count(call) + static_cast<int>(i) + 1, {numbers[i]});
    }
  }

  // Each member is built over the one before it, and members are initialized in declaration order,
  // so this order must stay: folder, injector over it, recorder over the injector, channels over
  // the recorder.
  testing::MemoryFolder folder;
  testing::FaultInjector faults{folder};
  testing::RequestRecorder system{faults};
  FileChannels channels{system};
};

// --- Open: the access fallback --------------------------------------------

struct FallbackCase {
  const char* name;
  // The numbers for the first open tries in turn, one per try.
  std::vector<int> refusals;
  std::optional<ChannelAccess> granted;  // empty: the open fails
  // The number the failed open must carry; used only when granted is empty.
  int failure = 0;
};

class AccessFallbackTest : public FileChannelsTest,
                           public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(AccessFallbackTest, TriesReadWriteThenWriteOnlyThenReadOnly) {
  const FallbackCase& c = GetParam();
  Put("DUKE3D.GRP", BytesOf("archive"));
  Refuse(SystemCall::Open, c.refusals);

  // FailureOf runs the call and gives its failure, or an empty optional when the call succeeded.
  const auto failure = FailureOf([&] { channels.Open("DUKE3D.GRP", 2, kHere); });

  const std::vector<std::string> all_tries = {
      "open DUKE3D.GRP ReadWrite", "open DUKE3D.GRP WriteOnly", "open DUKE3D.GRP ReadOnly"};
  // The last try is the access granted, when one is.
  const std::size_t tries = c.granted ? c.refusals.size() + 1 : 3;
  EXPECT_EQ(system.Log(SystemCall::Open),
            std::vector<std::string>(all_tries.begin(), all_tries.begin() + tries));
  // The file exists, so no refusal leads to a creation.
  EXPECT_THAT(system.Log(SystemCall::Create), IsEmpty());
  if (c.granted) {
    EXPECT_FALSE(failure.has_value());
    // A granted open holds exactly one handle in the folder and a failed one holds none, so
    // refused tries leave nothing open.
    EXPECT_EQ(folder.OpenHandles(), 1u);
    EXPECT_EQ(channels.OpenCount(), 1u);
  } else {
    EXPECT_THAT(failure, IsFailure(c.failure)) << "the number of the last refusal";
    EXPECT_EQ(channels.OpenCount(), 0u);
    EXPECT_EQ(folder.OpenHandles(), 0u);
  }
}

// AllRefused meets 70, 72 and then 67 and must fail with 67, the last. AllDenied shows that three
// equal refusals fail with that number.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AccessFallbackTest,
    ::testing::Values(FallbackCase{"NoneRefused", {}, ChannelAccess::ReadWrite},
                      FallbackCase{"ReadWriteRefused", {75}, ChannelAccess::WriteOnly},
                      FallbackCase{"TwoRefused", {75, 70}, ChannelAccess::ReadOnly},
                      FallbackCase{"AllRefused", {70, 72, 67}, std::nullopt, 67},
                      FallbackCase{"AllDenied", {75, 75, 75}, std::nullopt, 75}),
    [](const auto& info) { return std::string(info.param.name); });

// NEW.DAT is missing, so the ReadWrite open fails and a create follows; the name is upper-cased in
// both requests.
TEST_F(FileChannelsTest, MissingFileIsCreatedEmptyUnderTheUpperCaseName) {
  channels.Open("new.dat", 1, kHere);
  EXPECT_EQ(system.Log(SystemCall::Open), std::vector<std::string>{"open NEW.DAT ReadWrite"});
  EXPECT_EQ(system.Log(SystemCall::Create), std::vector<std::string>{"create NEW.DAT"});

  channels.Close(1, kHere);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"NEW.DAT"});
  EXPECT_EQ(folder.Bytes("NEW.DAT").Size(), 0u);
  EXPECT_THAT(system.Log(SystemCall::SetModified), IsEmpty())
      << "a file never written keeps its time";
}

TEST_F(FileChannelsTest, FailedCreationEndsTheOpenWithItsNumberAndNoOtherAccess) {
  Refuse(SystemCall::Create, {70});
  EXPECT_THAT(FailureOf([&] { channels.Open("TILESWAP.DA2", 2, kHere); }), IsFailure(70));
  // The open before the create is logged only once: a missing file gets no WriteOnly or ReadOnly
  // tries, and the open raises the creation's refusal number.
  EXPECT_EQ(system.Log(SystemCall::Open).size(), 1u);
  EXPECT_EQ(channels.OpenCount(), 0u);
}

// The 300 letters are cut to 255 before the name reaches the system, and they are upper-cased as
// well.
TEST_F(FileChannelsTest, NameLongerThan255IsCut) {
  channels.Open(std::string(300, 'a'), 1, kHere);
  EXPECT_EQ(system.Log(SystemCall::Create),
            std::vector<std::string>{"create " + std::string(255, 'A')});
}

// --- Names matched without regard to case ---------------------------------

struct NameCase {
  const char* name;
  std::vector<std::pair<std::string, bool>> entries;  // name, is an ordinary file
  std::string asked;
  // The spelling the system must be asked to open; nullopt when no ordinary file has that name in
  // any case.
  std::optional<std::string> found;
};

class NameMatchingTest : public FileChannelsTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  void SetUp() override {
    // Each file holds its own name as its bytes, so the read after the open tells which spelling
    // was opened.
    for (const auto& [name, ordinary] : GetParam().entries) {
      if (ordinary) {
        Put(name, BytesOf(name));
      } else {
        folder.PutDirectory(name);
      }
    }
  }
};

TEST_P(NameMatchingTest, FileExistsAndOpenPickTheSameEntry) {
  const NameCase& c = GetParam();
  // FileExists and Open must agree on whether any entry qualifies.
  EXPECT_EQ(channels.FileExists(c.asked), c.found.has_value());
  if (!c.found) return;

  channels.Open(c.asked, 1, kHere);
  // The open goes straight to the chosen spelling with ReadWrite; the asked spelling is not tried
  // first when it differs.
  EXPECT_EQ(system.Log(SystemCall::Open),
            std::vector<std::string>{"open " + *c.found + " ReadWrite"});
  EXPECT_THAT(system.Log(SystemCall::Create), IsEmpty()) << "no second file beside it";
  EXPECT_EQ(channels.Read(1, 100, kHere), BytesOf(*c.found));
}

// In SmallestVariantByteWise no entry has the exact spelling, so the byte-wise smallest wins:
// upper-case letters sort before lower-case, and "DUKE3d.GRP" beats "Duke3D.grp" at its second
// byte, 'U' against 'u'. The non-file cases show that a directory never qualifies, not even under
// the exact name.
INSTANTIATE_TEST_SUITE_P(
    Folders, NameMatchingTest,
    ::testing::Values(
        NameCase{"ExactSpellingFirst",
                 {{"duke3d.grp", true}, {"DUKE3D.GRP", true}},
                 "DUKE3D.GRP",
                 "DUKE3D.GRP"},
        NameCase{"LowerCaseEntry", {{"duke3d.grp", true}}, "DUKE3D.GRP", "duke3d.grp"},
        NameCase{"AskedInLowerCase", {{"Duke3d.Grp", true}}, "duke3d.grp", "Duke3d.Grp"},
        NameCase{"SmallestVariantByteWise",
                 {{"duke3d.grp", true}, {"Duke3D.grp", true}, {"DUKE3d.GRP", true}},
                 "DUKE3D.GRP",
                 "DUKE3d.GRP"},
        NameCase{"NonFileOfTheExactNamePassedOver",
                 {{"DUKE3D.GRP", false}, {"duke3d.grp", true}},
                 "DUKE3D.GRP",
                 "duke3d.grp"},
        NameCase{"OnlyNonFiles",
                 {{"DUKE3D.GRP", false}, {"duke3d.grp", false}},
                 "DUKE3D.GRP",
                 std::nullopt},
        NameCase{"SimilarNamesDoNotMatch",
                 {{"DUKE3D.GR", true}, {"DUKE3D.GRP.BAK", true}, {"XDUKE3D.GRP", true}},
                 "DUKE3D.GRP",
                 std::nullopt},
        NameCase{"OnlyAsciiLettersFold", {{"CAF\xE9", true}}, "CAF\xC9", std::nullopt},
        NameCase{"WildCardIsNoName", {{"DUKE3D.GRP", true}}, "DUKE3D.*", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// FileExists takes the first refusal and answers false rather than failing. Open takes the second
// and fails with 72 rather than treating the name as missing and creating a file.
TEST_F(FileChannelsTest, FolderThatCannotBeListedIsNoAnswerAndNoNewFile) {
  Put("duke3d.grp", BytesOf("archive"));
  Refuse(SystemCall::ListFolder, {72, 72});
  EXPECT_FALSE(channels.FileExists("DUKE3D.GRP"));
  EXPECT_THAT(FailureOf([&] { channels.Open("DUKE3D.GRP", 1, kHere); }), IsFailure(72));
  EXPECT_THAT(system.Log(SystemCall::Create), IsEmpty());
}

// --- Failures the channels find themselves --------------------------------

struct OwnErrorCase {
  const char* name;
  std::function<void(FileChannels&)> action;
  int number;
};

class OwnErrorTest : public FileChannelsTest, public ::testing::WithParamInterface<OwnErrorCase> {};

TEST_P(OwnErrorTest, RaisesBeforeAskingTheSystem) {
  Put("DATA", Counting(10));
  channels.Open("DATA", 1, kSetup);
  // The channel was opened under kSetup and the log is cut here, so any request made by the
  // checked call would show in system.Log(requests_before).
  const std::size_t requests_before = system.Requests().size();

  EXPECT_THAT(FailureOf([&] { GetParam().action(channels); }), IsFailure(GetParam().number));
  EXPECT_THAT(system.Log(requests_before), IsEmpty());
  EXPECT_EQ(channels.OpenCount(), 1u) << "the open channel is left as it was";
}

const std::vector<std::byte> kSomeBytes = BytesOf("abc");

// Channel 1 is open and channel 2 is not, so the cases on 2 meet a closed channel and those on 1
// meet an open one. The read limit is 32750 bytes: 32751 is refused here, while a later test reads
// 32750 without failure. Opening a busy channel fails the same way whether staged or not.
INSTANTIATE_TEST_SUITE_P(
    Checks, OwnErrorTest,
    ::testing::Values(
        OwnErrorCase{"EmptyName", [](FileChannels& c) { c.Open("", 2, kHere); }, 64},
        OwnErrorCase{"StarInName", [](FileChannels& c) { c.Open("DUKE*.GRP", 2, kHere); }, 64},
        OwnErrorCase{"QuestionMarkInName", [](FileChannels& c) { c.Open("A?", 2, kHere); }, 64},
        OwnErrorCase{"StagedWildCard", [](FileChannels& c) { c.OpenStaged("*", 2, kHere); }, 64},
        OwnErrorCase{"ChannelOpen", [](FileChannels& c) { c.Open("OTHER", 1, kHere); }, 55},
        OwnErrorCase{"StagedChannelOpen", [](FileChannels& c) { c.OpenStaged("OTHER", 1, kHere); },
                     55},
        OwnErrorCase{"SeekClosed", [](FileChannels& c) { c.Seek(2, 0, kHere); }, 52},
        OwnErrorCase{"SeekNegative", [](FileChannels& c) { c.Seek(1, -1, kHere); }, 63},
        OwnErrorCase{"ReadClosed", [](FileChannels& c) { c.Read(2, 10, kHere); }, 52},
        OwnErrorCase{"ReadAboveLimit", [](FileChannels& c) { c.Read(1, 32751, kHere); }, 15},
        OwnErrorCase{"ReadNegative", [](FileChannels& c) { c.Read(1, -1, kHere); }, 15},
        OwnErrorCase{"WriteClosed", [](FileChannels& c) { c.Write(2, kSomeBytes, kHere); }, 52}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Read and Write ---------------------------------------------------------

// A read that gets fewer bytes than asked asks for the rest, and learns
// from a read of nothing that the file has ended.
TEST_F(FileChannelsTest, EachReadAndWriteIsOneRequestAtThePosition) {
  const std::vector<std::byte> data = Counting(100);
  Put("DATA", data);
  channels.Open("DATA", 1, kHere);
  channels.Seek(1, 10, kHere);
  EXPECT_EQ(channels.Read(1, 5, kHere),
            std::vector<std::byte>(data.begin() + 10, data.begin() + 15));
  // At 15 the system gives the 85 bytes left of 100; the read then asks for the other 32665 at
  // 100, gets nothing and returns the 85. The next read starts at 100 and takes one request.
  EXPECT_EQ(channels.Read(1, 32750, kHere).size(), 85u) << "what is left, no failure";
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  EXPECT_THAT(system.Log(SystemCall::Read),
              ElementsAre("read DATA 5 at 10", "read DATA 32750 at 15", "read DATA 32665 at 100",
                          "read DATA 1024 at 100"));

  // OUT does not exist, so this opens by creating it empty; the writes then land at 0 and at 3,
  // each where the one before ended.
  channels.Open("OUT", 2, kHere);
  channels.Write(2, BytesOf("abc"), kHere);
  channels.Write(2, BytesOf("de"), kHere);
  EXPECT_THAT(system.Log(SystemCall::Write), ElementsAre("write OUT 3 at 0", "write OUT 2 at 3"));
  EXPECT_EQ(Contents("OUT"), BytesOf("abcde"));
}

TEST_F(FileChannelsTest, ShortWriteKeepsItsBytesAdvancesAndRaisesDiskFull) {
  channels.Open("OUT", 2, kHere);
  // With 600 bytes of room, the 1024-byte write puts 600. The channel then asks for the other 424
  // at 600, which puts nothing, and it raises 61. The position has still moved to 600, which is
  // where the next write lands.
  folder.room = 600;
  EXPECT_THAT(FailureOf([&] { channels.Write(2, Counting(1024), kHere); }), IsFailure(61));
  EXPECT_EQ(Contents("OUT"), Counting(600));

  folder.room.reset();
  channels.Write(2, BytesOf("x"), kHere);
  EXPECT_THAT(system.Log(SystemCall::Write),
              ElementsAre("write OUT 1024 at 0", "write OUT 424 at 600", "write OUT 1 at 600"))
      << "the rest of a short write is asked for, and the full disk refuses it";
  // EndRun closes the written channel and stamps it with the folder's clock.
  channels.EndRun();
  EXPECT_EQ(folder.Modified("OUT"), folder.now) << "a cut-short file takes the time of its end";
}

TEST_F(FileChannelsTest, WriteOnReadOnlyChannelIsDeniedWithoutARequest) {
  Put("DUKE3D.GRP", BytesOf("archive"));
  // Two refusals leave ReadOnly as the access granted.
  Refuse(SystemCall::Open, {75, 75});
  channels.Open("DUKE3D.GRP", 2, kHere);

  // The denial carries the number with which the write-capable opens were refused.
  EXPECT_THAT(FailureOf([&] { channels.Write(2, BytesOf("x"), kHere); }), IsFailure(75));
  EXPECT_THAT(system.Log(SystemCall::Write), IsEmpty());
  EXPECT_EQ(channels.Read(2, 100, kHere), BytesOf("archive")) << "reading still works";
  channels.Close(2, kHere);
  EXPECT_THAT(system.Log(SystemCall::SetModified), IsEmpty())
      << "nothing was written: the time stays";
  EXPECT_EQ(folder.Modified("DUKE3D.GRP"), kPutStamp);
}

TEST_F(FileChannelsTest, ReadOnWriteOnlyChannelIsDeniedWithoutARequest) {
  Put("DATA", BytesOf("data"));
  // One refusal leaves WriteOnly, so a read is denied without a request.
  Refuse(SystemCall::Open, {75});
  channels.Open("DATA", 1, kHere);
  EXPECT_THAT(FailureOf([&] { channels.Read(1, 4, kHere); }), IsFailure(75));
  EXPECT_THAT(system.Log(SystemCall::Read), IsEmpty());
}

TEST_F(FileChannelsTest, EmptyWriteChangesNothingAndDoesNotCountAsWritten) {
  Put("DATA", BytesOf("data"));
  channels.Open("DATA", 2, kHere);
  channels.Seek(2, 2, kHere);
  channels.Write(2, {}, kHere);
  // Seeking to 1000 and writing nothing must not lengthen the 4-byte file.
  channels.Seek(2, 1000, kHere);
  channels.Write(2, {}, kHere);
  channels.Close(2, kHere);
  EXPECT_EQ(Contents("DATA"), BytesOf("data"));
  EXPECT_THAT(system.Log(SystemCall::Write),
              ElementsAre("write DATA 0 at 2", "write DATA 0 at 1000"))
      << "each Write is one request, an empty one too";
  // Zero-byte writes do not mark the channel as written, so the close sets no stamp.
  EXPECT_THAT(system.Log(SystemCall::SetModified), IsEmpty());
  EXPECT_EQ(folder.Modified("DATA"), kPutStamp);
}

// --- Close and its time stamp ---------------------------------------------

struct CloseCase {
  const char* name;
  bool write;
  std::optional<std::time_t> stamp;
  // The exact requests Close must make, in order.
  std::vector<std::string> requests;
};

class CloseTest : public FileChannelsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, StampsOnlyWhatWasWrittenOrGivenAStamp) {
  const CloseCase& c = GetParam();
  Put("DATA", BytesOf("data"));
  channels.Open("DATA", 2, kHere);
  if (c.write) channels.Write(2, BytesOf("x"), kHere);
  // The requests made by the open and the write are left out of the checked log.
  const std::size_t before = system.Requests().size();

  channels.Close(2, kHere, c.stamp);
  EXPECT_EQ(system.Log(before), c.requests);
  EXPECT_EQ(channels.OpenCount(), 0u);
}

// A stamp that is given is set and then read back to confirm it. A written file with no stamp gets
// the time of now, with no read-back. A file neither written nor stamped is only closed, with no
// sync.
INSTANTIATE_TEST_SUITE_P(
    Channels, CloseTest,
    ::testing::Values(
        CloseCase{"WrittenTakesTheTimeOfClose",
                  true,
                  std::nullopt,
                  {"stamp DATA now", "sync DATA", "close DATA"}},
        CloseCase{"WrittenTakesTheStamp",
                  true,
                  829'999'830,
                  {"stamp DATA 829999830", "read-stamp DATA", "sync DATA", "close DATA"}},
        CloseCase{"UnwrittenTakesTheStamp",
                  false,
                  829'999'830,
                  {"stamp DATA 829999830", "read-stamp DATA", "sync DATA", "close DATA"}},
        CloseCase{"UnwrittenKeepsItsTime", false, std::nullopt, {"close DATA"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CloseFailureCase {
  SystemCall call;
  int number;
};

class CloseFailureTest : public FileChannelsTest,
                         public ::testing::WithParamInterface<CloseFailureCase> {};

// The stamp, the sync and the close are each refused in turn; whichever fails, the channel is
// freed and the handle released, so a second Close makes no request.
TEST_P(CloseFailureTest, RaisesAndFreesTheChannelAndTheHandle) {
  const auto& [call, number] = GetParam();
  channels.Open("OUT", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  Refuse(call, {number});

  EXPECT_THAT(FailureOf([&] { channels.Close(2, kHere); }), IsFailure(number));
  EXPECT_EQ(channels.OpenCount(), 0u);
  // Even when the stamp or the sync fails, the handle is still closed.
  EXPECT_EQ(folder.OpenHandles(), 0u);
  const std::size_t before = system.Requests().size();
  channels.Close(2, kHere);
  EXPECT_THAT(system.Log(before), IsEmpty()) << "closing it again does nothing";
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseFailureTest,
                         ::testing::Values(CloseFailureCase{SystemCall::SetModified, 72},
                                           CloseFailureCase{SystemCall::Sync, 71},
                                           CloseFailureCase{SystemCall::Close, 57}),
                         [](const auto& info) { return testing::CallName(info.param.call); });

// Closing channel 1 with nothing open raises nothing and asks nothing of the system.
TEST_F(FileChannelsTest, CloseOfAChannelNotOpenDoesNothing) {
  EXPECT_FALSE(FailureOf([&] { channels.Close(1, kHere); }).has_value());
  EXPECT_THAT(system.Requests(), IsEmpty());
}

TEST_F(FileChannelsTest, EndRunClosesEveryChannelPassingFailuresOver) {
  Put("SOURCE", BytesOf("source"));
  channels.Open("SOURCE", 1, kHere);
  channels.Open("TARGET", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  Refuse(SystemCall::Close, {72});  // the first close, channel 1's

  // EndRun closes from the lowest channel up, so the refusal hits SOURCE; it goes on regardless,
  // and TARGET is still stamped, synced and closed.
  channels.EndRun();
  EXPECT_EQ(channels.OpenCount(), 0u);
  EXPECT_EQ(folder.OpenHandles(), 0u);
  EXPECT_THAT(system.Log(SystemCall::Close), ElementsAre("close SOURCE", "close TARGET"));
  // SOURCE was only read and keeps its time; TARGET was written and takes the folder's clock.
  EXPECT_EQ(folder.Modified("SOURCE"), kPutStamp);
  EXPECT_EQ(folder.Modified("TARGET"), folder.now);
  EXPECT_THAT(system.Log(SystemCall::Sync), ElementsAre("sync TARGET"));
}

// --- The staged file --------------------------------------------------------

class StagedFileTest : public FileChannelsTest {
 protected:
  // The staged name is the final name with ".partial" added.
  static constexpr const char* kTemporary = "TILESWAP.DA2.partial";
};

TEST_F(StagedFileTest, OpenReplacesALeftoverByAFreshExclusiveFile) {
  Put(kTemporary, BytesOf("left by a killed run"));
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  // The whole log is these two requests: no listing and no open of the leftover, which is removed
  // and created anew, empty.
  EXPECT_THAT(system.Log(),
              ElementsAre("remove TILESWAP.DA2.partial", "create TILESWAP.DA2.partial"));
  EXPECT_EQ(folder.Bytes(kTemporary).Size(), 0u);
  // A staged file is not seen under its final name until it is closed.
  EXPECT_FALSE(channels.FileExists("TILESWAP.DA2"));
}

TEST_F(StagedFileTest, OpenWithoutLeftoverCreatesIt) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  EXPECT_THAT(system.Log(SystemCall::Create), ElementsAre("create TILESWAP.DA2.partial"));
}

TEST_F(StagedFileTest, LeftoverThatCannotBeRemovedEndsTheOpen) {
  // No leftover exists here, yet the refusal is reached, so OpenStaged asks for the remove whether
  // or not there is a leftover.
  Refuse(SystemCall::Remove, {70});
  EXPECT_THAT(FailureOf([&] { channels.OpenStaged("TILESWAP.DA2", 2, kHere); }), IsFailure(70));
  EXPECT_THAT(system.Log(SystemCall::Create), IsEmpty());
  EXPECT_EQ(channels.OpenCount(), 0u);
}

TEST_F(StagedFileTest, CloseSyncsClosesThenRenamesAndSyncsTheFolder) {
  // Asked in lower case, both the temporary name and the final name are upper-cased.
  channels.OpenStaged("tileswap.da2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  const std::size_t before = system.Requests().size();
  channels.Close(2, kHere);

  // The final name is looked up in any spelling before the rename.
  EXPECT_THAT(system.Log(before),
              ElementsAre("stamp TILESWAP.DA2.partial now", "sync TILESWAP.DA2.partial",
                          "close TILESWAP.DA2.partial", "list",
                          "rename TILESWAP.DA2.partial TILESWAP.DA2", "sync-folder"));
  EXPECT_EQ(Contents("TILESWAP.DA2"), BytesOf("saved"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"TILESWAP.DA2"});
}

TEST_F(StagedFileTest, EmptyStagedFileStillTakesTheTimeOfItsClose) {
  // The clock moves between the open and the close. The empty staged file is stamped with the
  // close's time, 900'000'456, although nothing was written, unlike an opened file, which keeps
  // its time.
  folder.now = 900'000'123;
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  folder.now = 900'000'456;
  channels.Close(2, kHere);
  EXPECT_EQ(folder.Modified("TILESWAP.DA2"), 900'000'456);
}

// A backup under the final name, in another spelling, stays as it was; the
// staged copy goes.
TEST_F(StagedFileTest, CloseKeepsABackupInAnySpelling) {
  // A backup already exists in lower case; the close finds it through the listing, skips the
  // rename and removes the staged copy.
  Put("tileswap.da2", BytesOf("theirs"));
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  channels.Close(2, kHere);
  EXPECT_THAT(system.Log(SystemCall::Rename), IsEmpty());
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"tileswap.da2"});
  EXPECT_EQ(Contents("tileswap.da2"), BytesOf("theirs"));
}

// What takes the final name between the close's look and its rename is
// never replaced: a file is kept as a backup that is there already, an
// entry that is no file fails the close. Either way the staged copy goes.
struct TakenCase {
  const char* name;
  bool file;
  std::optional<int> failure;
};

class StagedNameTakenTest : public StagedFileTest,
                            public ::testing::WithParamInterface<TakenCase> {};

TEST_P(StagedNameTakenTest, IsNeverReplaced) {
  const TakenCase& c = GetParam();
  // The observer sees each request as the recorder takes it. When the Rename comes, it puts a file
  // or a directory under the final name that the close's listing found free.
  system.observer = [&](int, const testing::Request& request) {
    if (request.call != SystemCall::Rename) return;
    if (c.file) {
      Put("TILESWAP.DA2", BytesOf("theirs"));
    } else {
      folder.PutDirectory("TILESWAP.DA2");
    }
  };
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);

  const auto failure = FailureOf([&] { channels.Close(2, kHere); });
  if (c.failure) {
    EXPECT_THAT(failure, IsFailure(*c.failure));
  } else {
    EXPECT_FALSE(failure.has_value());
    EXPECT_EQ(Contents("TILESWAP.DA2"), BytesOf("theirs"));
  }
  // Whichever entry appeared is still there, and of the same kind.
  EXPECT_EQ(folder.IsFile("TILESWAP.DA2"), c.file);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"TILESWAP.DA2"}) << "the staged copy went";
  // No rename took place, so the folder is never synced.
  EXPECT_THAT(system.Log(SystemCall::SyncFolder), IsEmpty());
}

// A file under the name is kept and the close succeeds; a directory makes the close fail with 75.
INSTANTIATE_TEST_SUITE_P(Entries, StagedNameTakenTest,
                         ::testing::Values(TakenCase{"ByAFile", true, std::nullopt},
                                           TakenCase{"ByAFolder", false, 75}),
                         [](const auto& info) { return std::string(info.param.name); });

class StagedCloseFailureTest : public StagedFileTest,
                               public ::testing::WithParamInterface<SystemCall> {};

// Whichever of the stamp, sync, close or rename is refused, the temporary file is removed, no
// backup appears, and the folder is not synced.
TEST_P(StagedCloseFailureTest, RemovesTheTemporaryFileAndRaises) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  Refuse(GetParam(), {72});

  EXPECT_THAT(FailureOf([&] { channels.Close(2, kHere); }), IsFailure(72));
  EXPECT_THAT(folder.Names(), IsEmpty()) << "neither the backup nor its temporary file";
  EXPECT_EQ(folder.OpenHandles(), 0u);
  EXPECT_THAT(system.Log(SystemCall::SyncFolder), IsEmpty());
  EXPECT_EQ(channels.OpenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, StagedCloseFailureTest,
                         ::testing::Values(SystemCall::SetModified, SystemCall::Sync,
                                           SystemCall::Close, SystemCall::Rename),
                         [](const auto& info) { return testing::CallName(info.param); });

// The rename has already happened, so a failed folder sync still raises but leaves the full backup
// under its final name.
TEST_F(StagedFileTest, FolderSyncFailureRaisesWithTheCompleteFileInPlace) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  Refuse(SystemCall::SyncFolder, {72});
  EXPECT_THAT(FailureOf([&] { channels.Close(2, kHere); }), IsFailure(72));
  EXPECT_EQ(Contents("TILESWAP.DA2"), BytesOf("saved"));
}

TEST_F(StagedFileTest, EndRunRemovesItAndNeverRenames) {
  Put("DUKE3D.GRP", BytesOf("archive"));
  channels.Open("DUKE3D.GRP", 1, kHere);
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("half a backup"), kHere);
  channels.EndRun();

  EXPECT_THAT(system.Log(SystemCall::Rename), IsEmpty());
  // The first remove is the one every OpenStaged makes for a leftover; the second is EndRun
  // removing the unfinished copy.
  EXPECT_THAT(system.Log(SystemCall::Remove),
              ElementsAre("remove TILESWAP.DA2.partial", "remove TILESWAP.DA2.partial"));
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"DUKE3D.GRP"});
  EXPECT_EQ(folder.OpenHandles(), 0u);
}

// --- The stamp read back ------------------------------------------------------

constexpr std::time_t kFrozen = 829'999'830;

struct StampCase {
  const char* name;
  // Which stamps the memory folder keeps: every one, only one set by name, or none.
  testing::MemoryFolder::StampsKept kept;
  std::optional<int> refusal;  // the stamp's request fails with this number
  std::vector<std::string> requests;
  std::optional<std::string> failure;  // the system's words of the close's failure
};

class StampReadBackTest : public FileChannelsTest,
                          public ::testing::WithParamInterface<StampCase> {};

TEST_P(StampReadBackTest, ClaimsTheStampOnlyWhenItReadsBack) {
  const StampCase& c = GetParam();
  Put("DUKE3D.GRP", BytesOf("archive"));
  folder.stamps_kept = c.kept;
  channels.Open("DUKE3D.GRP", 2, kHere);
  // The one-byte write at 0 leaves "Xrchive" and makes the channel count as written.
  channels.Write(2, BytesOf("X"), kHere);
  if (c.refusal) Refuse(SystemCall::SetModified, {*c.refusal});
  const std::size_t before = system.Requests().size();

  const auto failure = FailureOf([&] { channels.Close(2, kHere, kFrozen); });
  EXPECT_EQ(system.Log(before), c.requests);
  EXPECT_EQ(folder.OpenHandles(), 0u);
  EXPECT_EQ(Contents("DUKE3D.GRP"), BytesOf("Xrchive"));
  if (!c.failure) {
    EXPECT_FALSE(failure.has_value());
    EXPECT_EQ(folder.Modified("DUKE3D.GRP"), kFrozen);
    return;
  }
  ASSERT_THAT(failure, IsFailure(75)) << "at the close's own call site";
  EXPECT_EQ(failure->detail.system_message, *c.failure);
}

// When the read-back after the stamp on the handle differs, the channel still syncs and closes,
// then sets the stamp by name and reads that back; a second mismatch fails with 75 and the quoted
// message. A refused stamp skips the read-back but still syncs and closes, and it fails with the
// refusal's 75 and no message.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, StampReadBackTest,
    ::testing::Values(
        StampCase{"SetAndReadBack",
                  testing::MemoryFolder::StampsKept::Always,
                  std::nullopt,
                  {"stamp DUKE3D.GRP 829999830", "read-stamp DUKE3D.GRP", "sync DUKE3D.GRP",
                   "close DUKE3D.GRP"},
                  std::nullopt},
        StampCase{"ReadBackWrongThenSetByName",
                  testing::MemoryFolder::StampsKept::ByNameOnly,
                  std::nullopt,
                  {"stamp DUKE3D.GRP 829999830", "read-stamp DUKE3D.GRP", "sync DUKE3D.GRP",
                   "close DUKE3D.GRP", "stamp-by-name DUKE3D.GRP 829999830",
                   "read-stamp-by-name DUKE3D.GRP"},
                  std::nullopt},
        StampCase{"ReadBackWrongTwice",
                  testing::MemoryFolder::StampsKept::Never,
                  std::nullopt,
                  {"stamp DUKE3D.GRP 829999830", "read-stamp DUKE3D.GRP", "sync DUKE3D.GRP",
                   "close DUKE3D.GRP", "stamp-by-name DUKE3D.GRP 829999830",
                   "read-stamp-by-name DUKE3D.GRP"},
                  "the file system did not keep the date"},
        StampCase{"Refused",
                  testing::MemoryFolder::StampsKept::Always,
                  75,
                  {"stamp DUKE3D.GRP 829999830", "sync DUKE3D.GRP", "close DUKE3D.GRP"},
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The stamp by name uses the listed spelling "duke3d.grp", not the asked "DUKE3D.GRP". The channel
// was never written, yet the stamp that is given still applies.
TEST_F(FileChannelsTest, StampIsSetByTheNameTheFolderLists) {
  Put("duke3d.grp", BytesOf("archive"));
  folder.stamps_kept = testing::MemoryFolder::StampsKept::ByNameOnly;
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Close(2, kHere, kFrozen);
  EXPECT_THAT(system.Log(SystemCall::SetModifiedByName),
              ElementsAre("stamp-by-name duke3d.grp 829999830"));
  EXPECT_EQ(folder.Modified("duke3d.grp"), kFrozen);
}

// --- Short answers ---------------------------------------------------------------

struct ShortAnswerCase {
  const char* name;
  // How many of the 1024 bytes asked the first request answers with.
  std::size_t at_most;
};

class ShortAnswerTest : public FileChannelsTest,
                        public ::testing::WithParamInterface<ShortAnswerCase> {};

TEST_P(ShortAnswerTest, ReadAsksForTheRestUntilTheBlockIsWhole) {
  const std::vector<std::byte> data = Counting(4096);
  Put("DATA", data);
  channels.Open("DATA", 1, kHere);
  channels.Seek(1, 1000, kHere);
  // No read has been made since the Put, so ordinal 1 is this channel's first read.
  faults.FailAt(SystemCall::Read, 1, testing::ShortAnswer(GetParam().at_most));

  // With at_most 512, the request at 1000 answers 512 bytes and a second request asks for 512 at
  // 1512, which completes the block.
  EXPECT_EQ(channels.Read(1, 1024, kHere),
            std::vector<std::byte>(data.begin() + 1000, data.begin() + 2024));
  EXPECT_EQ(channels.Read(1, 1024, kHere),
            std::vector<std::byte>(data.begin() + 2024, data.begin() + 3048))
      << "the position is where the whole block ended";
  const std::size_t at_most = GetParam().at_most;
  EXPECT_THAT(system.Log(SystemCall::Read),
              ElementsAre("read DATA 1024 at 1000",
                          "read DATA " + std::to_string(1024 - at_most) + " at " +
                              std::to_string(1000 + at_most),
                          "read DATA 1024 at 2024"))
      << "one more request for the short answer, none else";
}

TEST_P(ShortAnswerTest, WriteAsksToWriteTheRestUntilAllIsWritten) {
  Put("OUT", Counting(10));
  channels.Open("OUT", 2, kHere);
  // Only the first write is short; the rest, at offset at_most, must follow before Write returns.
  faults.FailAt(SystemCall::Write, 1, testing::ShortAnswer(GetParam().at_most));
  const std::vector<std::byte> block = Counting(1024);

  channels.Write(2, block, kHere);
  channels.Write(2, BytesOf("end"), kHere);
  std::vector<std::byte> expected = block;
  for (const std::byte byte : BytesOf("end"))
    expected.push_back(byte);
  // The 1024 written bytes overwrite the 10 put there, and "end" lands right after them, at 1024.
  EXPECT_EQ(Contents("OUT"), expected);
  const std::size_t at_most = GetParam().at_most;
  EXPECT_THAT(
      system.Log(SystemCall::Write),
      ElementsAre("write OUT 1024 at 0",
                  "write OUT " + std::to_string(1024 - at_most) + " at " + std::to_string(at_most),
                  "write OUT 3 at 1024"));
}

// 1 and 1023 are the two extremes of a short answer, and 512 the middle.
INSTANTIATE_TEST_SUITE_P(Answers, ShortAnswerTest,
                         ::testing::Values(ShortAnswerCase{"OneByte", 1},
                                           ShortAnswerCase{"AllButOneByte", 1023},
                                           ShortAnswerCase{"HalfABlock", 512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileChannelsTest, ReadThatStopsShortAtTheEndAsksOnceMoreAndEndsThere) {
  Put("DATA", Counting(1500));
  channels.Open("DATA", 1, kHere);
  EXPECT_EQ(channels.Read(1, 1024, kHere).size(), 1024u);
  // At 1024, 476 of the 1500 bytes are left: the read gets them, asks for the other 548 at 1500,
  // gets nothing and stops.
  EXPECT_EQ(channels.Read(1, 1024, kHere).size(), 476u);
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  EXPECT_THAT(system.Log(SystemCall::Read),
              ElementsAre("read DATA 1024 at 0", "read DATA 1024 at 1024", "read DATA 548 at 1500",
                          "read DATA 1024 at 1500"));
}

// Unlike a short write that made progress, a write that puts nothing gets no second request.
TEST_F(FileChannelsTest, WriteThatPutsNothingWithoutAFailureIsAFullDisk) {
  channels.Open("OUT", 2, kHere);
  // The fault answers the write with 0 bytes and no error number.
  faults.FailAt(SystemCall::Write, 1, testing::ShortAnswer(0));
  EXPECT_THAT(FailureOf([&] { channels.Write(2, Counting(100), kHere); }), IsFailure(61));
  EXPECT_EQ(system.Count(SystemCall::Write), 1) << "no request after one that made no progress";
}

// --- The claim of a file shared with another folder --------------------------------

TEST_F(FileChannelsTest, ClaimedFileIsRefusedToASecondRunUntilTheFirstEnds) {
  Put("DUKE3D.GRP", BytesOf("archive"));
  // A second channel set over the same system acts as a second run.
  FileChannels second{system};
  channels.ClaimOnOpen("DUKE3D.GRP");
  second.ClaimOnOpen("DUKE3D.GRP");

  channels.Open("DUKE3D.GRP", 1, kHere);
  channels.Close(1, kHere);
  // Reopening in the same run, under another spelling and after a close, takes no new claim.
  channels.Open("duke3d.grp", 2, kHere);  // the same run opens it again
  channels.Close(2, kHere);
  EXPECT_EQ(system.Count(SystemCall::ClaimFile), 1) << "claimed once, held to the run's end";

  // The second run's open fails with 70 and the quoted message, and leaves it no channel.
  const auto refused = FailureOf([&] { second.Open("DUKE3D.GRP", 2, kHere); });
  ASSERT_THAT(refused, IsFailure(70));
  EXPECT_EQ(refused->detail.system_message, "another run of tileswap is using it");
  EXPECT_EQ(second.OpenCount(), 0u);
  EXPECT_EQ(folder.OpenHandles(), 1u) << "the first run's claim alone";

  // EndRun releases the claim, after which the second run can open and claim the file.
  channels.EndRun();
  EXPECT_FALSE(folder.FileClaimed("DUKE3D.GRP"));
  second.Open("DUKE3D.GRP", 2, kHere);
  EXPECT_TRUE(folder.FileClaimed("DUKE3D.GRP"));
  second.EndRun();
  EXPECT_EQ(folder.OpenHandles(), 0u);
}

TEST_F(FileChannelsTest, OnlyTheFileNamedIsClaimed) {
  Put("DUKE3D.GRP", BytesOf("archive"));
  Put("TILESWAP.DA1", BytesOf("imps"));
  channels.ClaimOnOpen("DUKE3D.GRP");
  // A file opened while a different name is to be claimed takes no claim.
  channels.Open("TILESWAP.DA1", 1, kHere);
  EXPECT_EQ(system.Count(SystemCall::ClaimFile), 0);
  EXPECT_FALSE(folder.FileClaimed("TILESWAP.DA1"));
}

// --- A case-blind folder --------------------------------------------------------------

// FAT, exFAT and NTFS take any spelling of a name, and some of their
// drivers keep a cache per spelling: every request uses the spelling that
// the folder lists, so that the game reads what was written.
TEST_F(FileChannelsTest, CaseBlindFolderIsAskedByTheSpellingItLists) {
  folder.case_blind = true;
  Put("duke3d.grp", BytesOf("archive"));
  // On a case-blind folder the lower-case entry is found for the upper-case name.
  EXPECT_TRUE(channels.FileExists("DUKE3D.GRP"));
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Close(2, kHere, kFrozen);
  // The open and every probe use the listed spelling "duke3d.grp", never the asked one.
  EXPECT_THAT(system.Log(SystemCall::Open), ElementsAre("open duke3d.grp ReadWrite"));
  EXPECT_THAT(system.Log(SystemCall::Probe), ::testing::Each(::testing::EndsWith("duke3d.grp")));
}

// --- What a failure tells a person ------------------------------------------

// The pieces a case works with.
struct Rig {
  // References to the fixture's members, so that a case's lambda can reach every layer.
  testing::MemoryFolder& folder;
  testing::FaultInjector& faults;
  testing::RequestRecorder& system;
  FileChannels& channels;
  // The next request of the kind `call` fails with `fault`.
  void FailNext(SystemCall call, testing::Fault fault) {
    // The same ordinal rule as Refuse, for a single fault.
    faults.FailAt(call, system.Count(call) + 1, fault);
  }
  // Opens channel 2 and writes one byte under kSetup, so its Close will stamp and sync; a failure
  // here would not match kHere.
  void Written(std::string_view name) {
    channels.Open(name, 2, kSetup);
    channels.Write(2, BytesOf("x"), kSetup);
  }
};

// The file a failure names is the program's name for it (the one asked
// for, upper-cased; the backup's, not its temporary file's, except where
// that is what is removed), and the action is the request that failed. The
// fake folder has no words of its own, so none are reported.
struct DetailCase {
  const char* name;
  std::function<void(Rig&)> fail;
  int number;
  // The file name the failure must report.
  const char* file;
  // The words for the request that failed.
  const char* action;
};

// gtest prints a parameter it cannot otherwise print as raw bytes; this makes a failing case show
// its name instead.
void PrintTo(const DetailCase& test, std::ostream* out) {
  *out << test.name;
}

class FailureDetailTest : public FileChannelsTest,
                          public ::testing::WithParamInterface<DetailCase> {};

TEST_P(FailureDetailTest, NamesTheFileAndWhatWasBeingDone) {
  const DetailCase& test = GetParam();
  // DUKE3D.GRP exists, so an open of it needs no creation.
  Put("DUKE3D.GRP", BytesOf("archive"));
  Rig rig{folder, faults, system, channels};
  const auto failure = FailureOf([&] { test.fail(rig); });
  ASSERT_THAT(failure, IsFailure(test.number));
  EXPECT_EQ(failure->detail.file, test.file);
  EXPECT_EQ(failure->detail.action, test.action);
  EXPECT_EQ(failure->detail.system_message, "");
}

INSTANTIATE_TEST_SUITE_P(
    Requests, FailureDetailTest,
    ::testing::Values(DetailCase{"ListingTheFolder",
                                 [](Rig& r) {
                                   // The name is reported upper-cased, "TILESWAP.DA1", and the
                                   // action is looking for it, since the listing comes before any
                                   // open.
                                   r.FailNext(SystemCall::ListFolder, {72});
                                   r.channels.Open("tileswap.da1", 1, kHere);
                                 },
                                 72, "TILESWAP.DA1", "looking for"},
                      DetailCase{"OpeningInEveryAccess",
                                 [](Rig& r) {
                                   // No open has been made yet, so ordinals 1 to 3 are the three
                                   // access tries.
                                   for (int i = 1; i <= 3; ++i)
                                     r.faults.FailAt(SystemCall::Open, i, {75});
                                   r.channels.Open("duke3d.grp", 1, kHere);
                                 },
                                 75, "DUKE3D.GRP", "opening"},
                      DetailCase{"CreatingAMissingFile",
                                 [](Rig& r) {
                                   r.FailNext(SystemCall::Create, {70});
                                   r.channels.Open("TILESWAP.DA1", 1, kHere);
                                 },
                                 70, "TILESWAP.DA1", "creating"},
                      DetailCase{"CreatingTheBackup",
                                 [](Rig& r) {
                                   r.FailNext(SystemCall::Create, {75});
                                   r.channels.OpenStaged("TILESWAP.DA2", 2, kHere);
                                 },
                                 75, "TILESWAP.DA2", "creating"},
                      DetailCase{"RemovingALeftover",
                                 [](Rig& r) {
                                   r.FailNext(SystemCall::Remove, {70});
                                   r.channels.OpenStaged("TILESWAP.DA2", 2, kHere);
                                 },
                                 70, "TILESWAP.DA2.partial", "removing"},
                      DetailCase{"Reading",
                                 [](Rig& r) {
                                   // Opening under kSetup keeps any failure of the open apart from
                                   // the read under test.
                                   r.channels.Open("DUKE3D.GRP", 1, kSetup);
                                   r.FailNext(SystemCall::Read, {72});
                                   r.channels.Read(1, 4, kHere);
                                 },
                                 72, "DUKE3D.GRP", "reading"},
                      DetailCase{"ReadingAWriteOnlyChannel",
                                 [](Rig& r) {
                                   // One refusal gives a write-only channel; the read is denied
                                   // with that refusal's number, 75, and reported as reading.
                                   r.FailNext(SystemCall::Open, {75});
                                   r.channels.Open("DUKE3D.GRP", 1, kSetup);
                                   r.channels.Read(1, 4, kHere);
                                 },
                                 75, "DUKE3D.GRP", "reading"},
                      DetailCase{"Writing",
                                 [](Rig& r) {
                                   r.channels.Open("DUKE3D.GRP", 2, kSetup);
                                   r.FailNext(SystemCall::Write, {70});
                                   r.channels.Write(2, BytesOf("x"), kHere);
                                 },
                                 70, "DUKE3D.GRP", "writing"},
                      DetailCase{"WritingAReadOnlyChannel",
                                 [](Rig& r) {
                                   // Two refusals of 70 leave read-only access; the later write is
                                   // denied with 70 and reported as writing.
                                   r.faults.FailAt(SystemCall::Open, 1, {70});
                                   r.faults.FailAt(SystemCall::Open, 2, {70});
                                   r.channels.Open("DUKE3D.GRP", 2, kSetup);
                                   r.channels.Write(2, BytesOf("x"), kHere);
                                 },
                                 70, "DUKE3D.GRP", "writing"},
                      DetailCase{"AShortWrite",
                                 [](Rig& r) {
                                   r.channels.Open("DUKE3D.GRP", 2, kSetup);
                                   // The full-disk fault makes the write fail with 61.
                                   r.FailNext(SystemCall::Write, testing::kFullDisk);
                                   r.channels.Write(2, Counting(1024), kHere);
                                 },
                                 61, "DUKE3D.GRP", "writing"},
                      DetailCase{"Stamping",
                                 [](Rig& r) {
                                   r.Written("DUKE3D.GRP");
                                   r.FailNext(SystemCall::SetModified, {72});
                                   r.channels.Close(2, kHere);
                                 },
                                 72, "DUKE3D.GRP", "stamping"},
                      DetailCase{"Syncing",
                                 [](Rig& r) {
                                   r.Written("DUKE3D.GRP");
                                   r.FailNext(SystemCall::Sync, {71});
                                   r.channels.Close(2, kHere);
                                 },
                                 71, "DUKE3D.GRP", "syncing"},
                      DetailCase{"Closing",
                                 [](Rig& r) {
                                   r.Written("DUKE3D.GRP");
                                   r.FailNext(SystemCall::Close, {57});
                                   r.channels.Close(2, kHere);
                                 },
                                 57, "DUKE3D.GRP", "closing"},
                      DetailCase{"SyncingTheBackup",
                                 [](Rig& r) {
                                   // The sync of the temporary file fails, yet the report names
                                   // the backup's final name.
                                   r.channels.OpenStaged("TILESWAP.DA2", 2, kSetup);
                                   r.FailNext(SystemCall::Sync, {72});
                                   r.channels.Close(2, kHere);
                                 },
                                 72, "TILESWAP.DA2", "syncing"},
                      DetailCase{"RenamingTheBackup",
                                 [](Rig& r) {
                                   r.channels.OpenStaged("TILESWAP.DA2", 2, kSetup);
                                   r.FailNext(SystemCall::Rename, {72});
                                   r.channels.Close(2, kHere);
                                 },
                                 72, "TILESWAP.DA2", "renaming"},
                      DetailCase{"RemovingTheCopyBesideABackupThere",
                                 [](Rig& r) {
                                   r.channels.OpenStaged("TILESWAP.DA2", 2, kSetup);
                                   // A file appears under the final name after the open, so the
                                   // close keeps it and removes the staged copy; that removal is
                                   // what fails here.
                                   r.folder.PutFile("TILESWAP.DA2", PagedBytes(BytesOf("theirs")),
                                                    kPutStamp);
                                   r.FailNext(SystemCall::Remove, {72});
                                   r.channels.Close(2, kHere);
                                 },
                                 72, "TILESWAP.DA2.partial", "removing"},
                      DetailCase{"SyncingTheFolder",
                                 [](Rig& r) {
                                   r.channels.OpenStaged("TILESWAP.DA2", 2, kSetup);
                                   // The failed folder sync is reported against the backup's final
                                   // name.
                                   r.FailNext(SystemCall::SyncFolder, {72});
                                   r.channels.Close(2, kHere);
                                 },
                                 72, "TILESWAP.DA2", "syncing the folder of"},
                      DetailCase{"ABadName", [](Rig& r) { r.channels.Open("*.GRP", 1, kHere); }, 64,
                                 "*.GRP", "opening"},
                      DetailCase{"AChannelOpenAlready",
                                 [](Rig& r) {
                                   // The failure for a busy channel names the file asked for,
                                   // upper-cased, not the file already open on that channel.
                                   r.channels.Open("DUKE3D.GRP", 1, kSetup);
                                   r.channels.Open("tileswap.da1", 1, kHere);
                                 },
                                 55, "TILESWAP.DA1", "opening"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::files
