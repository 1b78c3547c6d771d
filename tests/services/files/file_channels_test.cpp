// The channel model on a folder in memory: which requests reach the system,
// in which order, and the error numbers the channels raise themselves.
#include "services/files/file_channels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "fake_file_system.h"

namespace tileswap::files {
namespace {

using ::testing::ElementsAre;
using testing::FakeFileSystem;
using ::testing::IsEmpty;

constexpr CallSite kHere{77};
constexpr CallSite kSetup{1};

std::vector<std::byte> BytesOf(std::string_view text) {
  std::vector<std::byte> bytes;
  for (char letter : text)
    bytes.push_back(static_cast<std::byte>(letter));
  return bytes;
}

std::vector<std::byte> Counting(std::size_t size) {
  std::vector<std::byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::byte>(i);
  return bytes;
}

// The failure that `action` raised, if any.
std::optional<ServiceFailure> FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ServiceFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

MATCHER_P(IsFailure, number, "") {
  return arg && arg->error_number == number && arg->location == kHere;
}

class FileChannelsTest : public ::testing::Test {
 protected:
  FakeFileSystem system;
  FileChannels channels{system};
};

// --- Open: the access fallback --------------------------------------------

struct FallbackCase {
  const char* name;
  std::deque<int> refusals;
  std::optional<ChannelAccess> granted;  // empty: the open fails
  int failure = 0;
};

class AccessFallbackTest : public FileChannelsTest,
                           public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(AccessFallbackTest, TriesReadWriteThenWriteOnlyThenReadOnly) {
  const FallbackCase& c = GetParam();
  system.Put("DUKE3D.GRP", BytesOf("archive"));
  system.refusals["open"] = c.refusals;

  const auto failure = FailureOf([&] { channels.Open("DUKE3D.GRP", 2, kHere); });

  const std::vector<std::string> all_tries = {
      "open DUKE3D.GRP ReadWrite", "open DUKE3D.GRP WriteOnly", "open DUKE3D.GRP ReadOnly"};
  const std::size_t tries = c.granted ? c.refusals.size() + 1 : 3;
  EXPECT_EQ(system.Requests("open"),
            std::vector<std::string>(all_tries.begin(), all_tries.begin() + tries));
  EXPECT_THAT(system.Requests("create"), IsEmpty());
  if (c.granted) {
    EXPECT_FALSE(failure.has_value());
    ASSERT_EQ(system.open_access.size(), 1u);
    EXPECT_EQ(system.open_access.begin()->second, *c.granted);
    EXPECT_EQ(channels.OpenCount(), 1u);
  } else {
    EXPECT_THAT(failure, IsFailure(c.failure)) << "the number of the last refusal";
    EXPECT_EQ(channels.OpenCount(), 0u);
    EXPECT_THAT(system.open_access, IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AccessFallbackTest,
    ::testing::Values(FallbackCase{"NoneRefused", {}, ChannelAccess::ReadWrite},
                      FallbackCase{"ReadWriteRefused", {75}, ChannelAccess::WriteOnly},
                      FallbackCase{"TwoRefused", {75, 70}, ChannelAccess::ReadOnly},
                      FallbackCase{"AllRefused", {70, 72, 67}, std::nullopt, 67},
                      FallbackCase{"AllDenied", {75, 75, 75}, std::nullopt, 75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileChannelsTest, MissingFileIsCreatedEmptyUnderTheUpperCaseName) {
  channels.Open("new.dat", 1, kHere);
  EXPECT_EQ(system.Requests("open"), std::vector<std::string>{"open NEW.DAT ReadWrite"});
  EXPECT_EQ(system.Requests("create"), std::vector<std::string>{"create NEW.DAT"});
  ASSERT_EQ(system.open_access.size(), 1u);
  EXPECT_EQ(system.open_access.begin()->second, ChannelAccess::ReadWrite);

  channels.Close(1, kHere);
  ASSERT_EQ(system.entries.size(), 1u);
  EXPECT_THAT(system.entries.at("NEW.DAT").bytes, IsEmpty());
  EXPECT_THAT(system.Requests("stamp"), IsEmpty()) << "a file never written keeps its time";
}

TEST_F(FileChannelsTest, FailedCreationEndsTheOpenWithItsNumberAndNoOtherAccess) {
  system.refusals["create"] = {70};
  EXPECT_THAT(FailureOf([&] { channels.Open("TILESWAP.DA2", 2, kHere); }), IsFailure(70));
  EXPECT_EQ(system.Requests("open").size(), 1u);
  EXPECT_EQ(channels.OpenCount(), 0u);
}

TEST_F(FileChannelsTest, NameLongerThan255IsCut) {
  channels.Open(std::string(300, 'a'), 1, kHere);
  EXPECT_EQ(system.Requests("create"), std::vector<std::string>{"create " + std::string(255, 'A')});
}

// --- Names matched without regard to case ---------------------------------

struct NameCase {
  const char* name;
  std::vector<std::pair<std::string, bool>> entries;  // name, is an ordinary file
  std::string asked;
  std::optional<std::string> found;
};

class NameMatchingTest : public FileChannelsTest, public ::testing::WithParamInterface<NameCase> {
 protected:
  void SetUp() override {
    for (const auto& [name, ordinary] : GetParam().entries) {
      system.Put(name, BytesOf(name));
      system.entries[name].ordinary = ordinary;
    }
  }
};

TEST_P(NameMatchingTest, FileExistsAndOpenPickTheSameEntry) {
  const NameCase& c = GetParam();
  EXPECT_EQ(channels.FileExists(c.asked), c.found.has_value());
  if (!c.found) return;

  channels.Open(c.asked, 1, kHere);
  EXPECT_EQ(system.Requests("open"), std::vector<std::string>{"open " + *c.found + " ReadWrite"});
  EXPECT_THAT(system.Requests("create"), IsEmpty()) << "no second file beside it";
  EXPECT_EQ(channels.Read(1, 100, kHere), BytesOf(*c.found));
}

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

TEST_F(FileChannelsTest, FolderThatCannotBeListedIsNoAnswerAndNoNewFile) {
  system.Put("duke3d.grp", BytesOf("archive"));
  system.refusals["list"] = {72, 72};
  EXPECT_FALSE(channels.FileExists("DUKE3D.GRP"));
  EXPECT_THAT(FailureOf([&] { channels.Open("DUKE3D.GRP", 1, kHere); }), IsFailure(72));
  EXPECT_THAT(system.Requests("create"), IsEmpty());
}

// --- Failures the channels find themselves --------------------------------

struct OwnErrorCase {
  const char* name;
  std::function<void(FileChannels&)> action;
  int number;
};

class OwnErrorTest : public FileChannelsTest, public ::testing::WithParamInterface<OwnErrorCase> {};

TEST_P(OwnErrorTest, RaisesBeforeAskingTheSystem) {
  system.Put("DATA", Counting(10));
  channels.Open("DATA", 1, kSetup);
  const std::size_t requests_before = system.log.size();

  EXPECT_THAT(FailureOf([&] { GetParam().action(channels); }), IsFailure(GetParam().number));
  EXPECT_THAT(system.LogFrom(requests_before), IsEmpty());
  EXPECT_EQ(channels.OpenCount(), 1u) << "the open channel is left as it was";
}

const std::vector<std::byte> kSomeBytes = BytesOf("abc");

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

TEST_F(FileChannelsTest, EachReadAndWriteIsOneRequestAtThePosition) {
  const std::vector<std::byte> data = Counting(100);
  system.Put("DATA", data);
  channels.Open("DATA", 1, kHere);
  channels.Seek(1, 10, kHere);
  EXPECT_EQ(channels.Read(1, 5, kHere),
            std::vector<std::byte>(data.begin() + 10, data.begin() + 15));
  EXPECT_EQ(channels.Read(1, 32750, kHere).size(), 85u) << "what is left, no failure";
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  EXPECT_THAT(system.Requests("read"),
              ElementsAre("read 5 at 10", "read 32750 at 15", "read 1024 at 100"));

  channels.Open("OUT", 2, kHere);
  channels.Write(2, BytesOf("abc"), kHere);
  channels.Write(2, BytesOf("de"), kHere);
  EXPECT_THAT(system.Requests("write"), ElementsAre("write 3 at 0", "write 2 at 3"));
  EXPECT_EQ(system.entries.at("OUT").bytes, BytesOf("abcde"));
}

TEST_F(FileChannelsTest, ShortWriteKeepsItsBytesAdvancesAndRaisesDiskFull) {
  channels.Open("OUT", 2, kHere);
  system.room = 600;
  EXPECT_THAT(FailureOf([&] { channels.Write(2, Counting(1024), kHere); }), IsFailure(61));
  EXPECT_EQ(system.entries.at("OUT").bytes, Counting(600));

  system.room.reset();
  channels.Write(2, BytesOf("x"), kHere);
  EXPECT_THAT(system.Requests("write"), ElementsAre("write 1024 at 0", "write 1 at 600"));
  channels.EndRun();
  EXPECT_TRUE(system.entries.at("OUT").stamped_now) << "a cut-short file takes the time of its end";
}

TEST_F(FileChannelsTest, WriteOnReadOnlyChannelIsDeniedWithoutARequest) {
  system.Put("DUKE3D.GRP", BytesOf("archive"));
  system.refusals["open"] = {75, 75};
  channels.Open("DUKE3D.GRP", 2, kHere);

  EXPECT_THAT(FailureOf([&] { channels.Write(2, BytesOf("x"), kHere); }), IsFailure(75));
  EXPECT_THAT(system.Requests("write"), IsEmpty());
  EXPECT_EQ(channels.Read(2, 100, kHere), BytesOf("archive")) << "reading still works";
  channels.Close(2, kHere);
  EXPECT_THAT(system.Requests("stamp"), IsEmpty()) << "nothing was written: the time stays";
}

TEST_F(FileChannelsTest, ReadOnWriteOnlyChannelIsDeniedWithoutARequest) {
  system.Put("DATA", BytesOf("data"));
  system.refusals["open"] = {75};
  channels.Open("DATA", 1, kHere);
  EXPECT_THAT(FailureOf([&] { channels.Read(1, 4, kHere); }), IsFailure(75));
  EXPECT_THAT(system.Requests("read"), IsEmpty());
}

TEST_F(FileChannelsTest, EmptyWriteChangesNothingAndDoesNotCountAsWritten) {
  system.Put("DATA", BytesOf("data"));
  channels.Open("DATA", 2, kHere);
  channels.Seek(2, 2, kHere);
  channels.Write(2, {}, kHere);
  channels.Seek(2, 1000, kHere);
  channels.Write(2, {}, kHere);
  channels.Close(2, kHere);
  EXPECT_EQ(system.entries.at("DATA").bytes, BytesOf("data"));
  EXPECT_THAT(system.Requests("write"), ElementsAre("write 0 at 2", "write 0 at 1000"))
      << "each Write is one request, an empty one too";
  EXPECT_THAT(system.Requests("stamp"), IsEmpty());
}

// --- Close and its time stamp ---------------------------------------------

struct CloseCase {
  const char* name;
  bool write;
  std::optional<std::time_t> stamp;
  std::vector<std::string> requests;
};

class CloseTest : public FileChannelsTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseTest, StampsOnlyWhatWasWrittenOrGivenAStamp) {
  const CloseCase& c = GetParam();
  system.Put("DATA", BytesOf("data"));
  channels.Open("DATA", 2, kHere);  // handle 3
  if (c.write) channels.Write(2, BytesOf("x"), kHere);
  const std::size_t before = system.log.size();

  channels.Close(2, kHere, c.stamp);
  EXPECT_EQ(system.LogFrom(before), c.requests);
  EXPECT_EQ(channels.OpenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Channels, CloseTest,
    ::testing::Values(
        CloseCase{
            "WrittenTakesTheTimeOfClose", true, std::nullopt, {"stamp 3 now", "sync 3", "close 3"}},
        CloseCase{
            "WrittenTakesTheStamp", true, 829'999'830, {"stamp 3 829999830", "sync 3", "close 3"}},
        CloseCase{"UnwrittenTakesTheStamp",
                  false,
                  829'999'830,
                  {"stamp 3 829999830", "sync 3", "close 3"}},
        CloseCase{"UnwrittenKeepsItsTime", false, std::nullopt, {"close 3"}}),
    [](const auto& info) { return std::string(info.param.name); });

class CloseFailureTest : public FileChannelsTest,
                         public ::testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(CloseFailureTest, RaisesAndFreesTheChannelAndTheHandle) {
  const auto& [kind, number] = GetParam();
  channels.Open("OUT", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  system.refusals[kind] = {number};

  EXPECT_THAT(FailureOf([&] { channels.Close(2, kHere); }), IsFailure(number));
  EXPECT_EQ(channels.OpenCount(), 0u);
  EXPECT_THAT(system.open_access, IsEmpty());
  const std::size_t before = system.log.size();
  channels.Close(2, kHere);
  EXPECT_THAT(system.LogFrom(before), IsEmpty()) << "closing it again does nothing";
}

INSTANTIATE_TEST_SUITE_P(Requests, CloseFailureTest,
                         ::testing::Values(std::pair{"stamp", 72}, std::pair{"sync", 71},
                                           std::pair{"close", 57}),
                         [](const auto& info) { return std::string(info.param.first); });

TEST_F(FileChannelsTest, CloseOfAChannelNotOpenDoesNothing) {
  EXPECT_FALSE(FailureOf([&] { channels.Close(1, kHere); }).has_value());
  EXPECT_THAT(system.log, IsEmpty());
}

TEST_F(FileChannelsTest, EndRunClosesEveryChannelPassingFailuresOver) {
  system.Put("SOURCE", BytesOf("source"));
  channels.Open("SOURCE", 1, kHere);
  channels.Open("TARGET", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  system.refusals["close"] = {72};  // the first close, channel 1's

  channels.EndRun();
  EXPECT_EQ(channels.OpenCount(), 0u);
  EXPECT_THAT(system.open_access, IsEmpty());
  EXPECT_THAT(system.Requests("close"), ElementsAre("close 3", "close 4"));
  EXPECT_FALSE(system.entries.at("SOURCE").modified || system.entries.at("SOURCE").stamped_now);
  EXPECT_TRUE(system.entries.at("TARGET").stamped_now);
  EXPECT_THAT(system.Requests("sync"), ElementsAre("sync 4"));
}

// --- The staged file --------------------------------------------------------

class StagedFileTest : public FileChannelsTest {
 protected:
  static constexpr const char* kTemporary = "TILESWAP.DA2.partial";
};

TEST_F(StagedFileTest, OpenReplacesALeftoverByAFreshExclusiveFile) {
  system.Put(kTemporary, BytesOf("left by a killed run"));
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  EXPECT_THAT(system.log,
              ElementsAre("remove TILESWAP.DA2.partial", "create TILESWAP.DA2.partial"));
  EXPECT_THAT(system.entries.at(kTemporary).bytes, IsEmpty());
  EXPECT_FALSE(channels.FileExists("TILESWAP.DA2"));
}

TEST_F(StagedFileTest, OpenWithoutLeftoverCreatesIt) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  EXPECT_THAT(system.Requests("create"), ElementsAre("create TILESWAP.DA2.partial"));
}

TEST_F(StagedFileTest, LeftoverThatCannotBeRemovedEndsTheOpen) {
  system.refusals["remove"] = {70};
  EXPECT_THAT(FailureOf([&] { channels.OpenStaged("TILESWAP.DA2", 2, kHere); }), IsFailure(70));
  EXPECT_THAT(system.Requests("create"), IsEmpty());
  EXPECT_EQ(channels.OpenCount(), 0u);
}

TEST_F(StagedFileTest, CloseSyncsClosesThenRenamesAndSyncsTheFolder) {
  channels.OpenStaged("tileswap.da2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  const std::size_t before = system.log.size();
  channels.Close(2, kHere);

  // The final name is looked up before the rename, which never replaces.
  EXPECT_THAT(system.LogFrom(before),
              ElementsAre("stamp 3 now", "sync 3", "close 3", "probe TILESWAP.DA2", "list",
                          "rename TILESWAP.DA2.partial TILESWAP.DA2", "sync_folder"));
  EXPECT_EQ(system.entries.at("TILESWAP.DA2").bytes, BytesOf("saved"));
  EXPECT_EQ(system.entries.size(), 1u);
}

TEST_F(StagedFileTest, EmptyStagedFileStillTakesTheTimeOfItsClose) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Close(2, kHere);
  EXPECT_TRUE(system.entries.at("TILESWAP.DA2").stamped_now);
}

class StagedCloseFailureTest : public StagedFileTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(StagedCloseFailureTest, RemovesTheTemporaryFileAndRaises) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  system.refusals[GetParam()] = {72};

  EXPECT_THAT(FailureOf([&] { channels.Close(2, kHere); }), IsFailure(72));
  EXPECT_THAT(system.entries, IsEmpty()) << "neither the backup nor its temporary file";
  EXPECT_THAT(system.open_access, IsEmpty());
  EXPECT_THAT(system.Requests("sync_folder"), IsEmpty());
  EXPECT_EQ(channels.OpenCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, StagedCloseFailureTest,
                         ::testing::Values("stamp", "sync", "close", "rename"));

TEST_F(StagedFileTest, FolderSyncFailureRaisesWithTheCompleteFileInPlace) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("saved"), kHere);
  system.refusals["sync_folder"] = {72};
  EXPECT_THAT(FailureOf([&] { channels.Close(2, kHere); }), IsFailure(72));
  EXPECT_EQ(system.entries.at("TILESWAP.DA2").bytes, BytesOf("saved"));
}

TEST_F(StagedFileTest, EndRunRemovesItAndNeverRenames) {
  system.Put("DUKE3D.GRP", BytesOf("archive"));
  channels.Open("DUKE3D.GRP", 1, kHere);
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, BytesOf("half a backup"), kHere);
  channels.EndRun();

  EXPECT_THAT(system.Requests("rename"), IsEmpty());
  EXPECT_THAT(system.Requests("remove"),
              ElementsAre("remove TILESWAP.DA2.partial", "remove TILESWAP.DA2.partial"));
  EXPECT_EQ(system.entries.size(), 1u);
  EXPECT_TRUE(system.entries.contains("DUKE3D.GRP"));
  EXPECT_THAT(system.open_access, IsEmpty());
}

}  // namespace
}  // namespace tileswap::files
