// The channels on the real files of a fresh folder under Windows: names in
// any case, hidden and system files, access, positions beyond the end, time
// stamps and the staged file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "real_files.h"
#include "services/files/file_channels.h"
#include "support/failure_of.h"
#include "support/scratch_folder.h"

namespace tileswap::files {
namespace {

using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using namespace ::tileswap::testing;

constexpr CallSite kHere{77};
constexpr std::int32_t kRegionStart = 16'252'928;
constexpr std::time_t kOldTime = 631'152'000;  // 1990-01-01
constexpr std::time_t kFrozenStamp = 829'999'830;

class WindowsFilesTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::unique_ptr<FileSystem> system = NewPlatformFileSystem();
  FileChannels channels{*system};
};

// --- Names ------------------------------------------------------------------

class WindowsNameTest : public WindowsFilesTest,
                        public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowsNameTest, FindsTheFileInAnyCaseAndCreatesNoOther) {
  const std::string spelling = GetParam();
  WriteWholeFile(spelling, BytesOf(spelling));
  const auto before = FolderNames();

  EXPECT_TRUE(channels.FileExists("DUKE3D.GRP"));
  EXPECT_TRUE(channels.FileExists("duke3d.grp"));
  channels.Open("DUKE3D.GRP", 2, kHere);
  EXPECT_EQ(channels.Read(2, 100, kHere), BytesOf(spelling));
  channels.Write(2, BytesOf("X"), kHere);
  channels.Close(2, kHere);
  EXPECT_EQ(FolderNames(), before) << "the file keeps its name; no second one appears";
  EXPECT_EQ(ReadWholeFile(spelling), BytesOf(spelling + "X"));
}

INSTANTIATE_TEST_SUITE_P(Spellings, WindowsNameTest,
                         ::testing::Values("DUKE3D.GRP", "duke3d.grp", "Duke3D.Grp"));

TEST_F(WindowsFilesTest, MissingFileIsCreatedEmptyUnderTheUpperCaseName) {
  EXPECT_FALSE(channels.FileExists("tileswap.da2"));
  channels.Open("tileswap.da2", 2, kHere);
  channels.Close(2, kHere);
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("TILESWAP.DA2"));
  EXPECT_THAT(ReadWholeFile("TILESWAP.DA2"), IsEmpty());
  EXPECT_TRUE(channels.FileExists("tileswap.da2"));
  EXPECT_EQ(GetFileAttributesW(L"TILESWAP.DA2") &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            0u);
}

// --- What counts as a file ----------------------------------------------------

struct EntryCase {
  const char* name;
  DWORD attributes;  // 0: a folder
  bool counts_as_file;
  friend void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsEntryTest : public WindowsFilesTest,
                         public ::testing::WithParamInterface<EntryCase> {};

TEST_P(WindowsEntryTest, OnlyVisibleOrdinaryFilesAreThere) {
  const EntryCase& c = GetParam();
  for (const char* spelling : {"DUKE3D.GRP", "duke3d.grp"}) {
    SCOPED_TRACE(spelling);
    ScratchFolder own;
    if (c.attributes == 0) {
      ASSERT_TRUE(std::filesystem::create_directory(spelling));
    } else {
      WriteWholeFile(spelling, BytesOf("archive"));
      ASSERT_TRUE(AddAttributes(spelling, c.attributes));
    }
    EXPECT_EQ(channels.FileExists("DUKE3D.GRP"), c.counts_as_file);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WindowsEntryTest,
                         ::testing::Values(EntryCase{"Hidden", FILE_ATTRIBUTE_HIDDEN, false},
                                           EntryCase{"System", FILE_ATTRIBUTE_SYSTEM, false},
                                           EntryCase{"Folder", 0, false},
                                           EntryCase{"ReadOnly", FILE_ATTRIBUTE_READONLY, true},
                                           EntryCase{"Archive", FILE_ATTRIBUTE_ARCHIVE, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsFilesTest, FolderOfTheNameIsRefusedWith75) {
  ASSERT_TRUE(std::filesystem::create_directory("DUKE3D.GRP"));
  const auto failure = FailureOf([&] { channels.Open("DUKE3D.GRP", 1, kHere); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error_number, 75);
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("DUKE3D.GRP"));
}

// --- Access -------------------------------------------------------------------

TEST_F(WindowsFilesTest, ReadOnlyFileOpensReadOnlyAndTheFirstWriteIsDenied) {
  if (!ReadOnlyFilesAreEnforced()) {
    if (ReadOnlyTestsRequired()) FAIL() << "read-only files are writable here";
    GTEST_SKIP() << "read-only files are writable here (run without root's privileges)";
  }
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  ASSERT_TRUE(SetModified("DUKE3D.GRP", kOldTime));
  ASSERT_TRUE(AddAttributes("DUKE3D.GRP", FILE_ATTRIBUTE_READONLY));
  const auto stamp_before = ModifiedTicks("DUKE3D.GRP");

  EXPECT_TRUE(channels.FileExists("DUKE3D.GRP"));
  channels.Open("DUKE3D.GRP", 2, kHere);
  EXPECT_EQ(channels.Read(2, 100, kHere), BytesOf("archive"));
  const auto failure = FailureOf([&] { channels.Write(2, BytesOf("x"), kHere); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error_number, 75);
  channels.EndRun();

  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), BytesOf("archive"));
  EXPECT_EQ(ModifiedTicks("DUKE3D.GRP"), stamp_before) << "nothing written, the stamp stays";
}

// --- Positions and lengths ---------------------------------------------------

TEST_F(WindowsFilesTest, SeekBeyondTheEndReadsNothingAndAWriteThereLengthens) {
  const Bytes start = PatternBytes(10);
  WriteWholeFile("DUKE3D.GRP", start);
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Seek(2, kRegionStart, kHere);
  EXPECT_THAT(channels.Read(2, 1024, kHere), IsEmpty());
  EXPECT_EQ(std::filesystem::file_size("DUKE3D.GRP"), 10u) << "seeking and reading change nothing";

  channels.Seek(2, kRegionStart, kHere);
  channels.Write(2, PatternBytes(1024), kHere);
  // An empty write far behind the end neither lengthens nor changes the file.
  channels.Seek(2, kRegionStart + 50'000, kHere);
  channels.Write(2, {}, kHere);
  channels.Seek(2, 0, kHere);
  EXPECT_EQ(channels.Read(2, 10, kHere), start);
  channels.Seek(2, kRegionStart - 2, kHere);
  const Bytes pattern = PatternBytes(2);
  EXPECT_EQ(channels.Read(2, 4, kHere), (Bytes{{}, {}, pattern[0], pattern[1]}));
  channels.Close(2, kHere);
  EXPECT_EQ(std::filesystem::file_size("DUKE3D.GRP"), std::uintmax_t{kRegionStart + 1024});
}

TEST_F(WindowsFilesTest, ReadNearTheEndGivesWhatIsLeftThenNothingAndKeepsTheStamp) {
  const Bytes data = PatternBytes(1124);
  WriteWholeFile("TILESWAP.DA1", data);
  ASSERT_TRUE(SetModified("TILESWAP.DA1", kOldTime));

  channels.Open("TILESWAP.DA1", 1, kHere);
  EXPECT_EQ(channels.Read(1, 1024, kHere), Bytes(data.begin(), data.begin() + 1024));
  EXPECT_EQ(channels.Read(1, 1024, kHere), Bytes(data.begin() + 1024, data.end()));
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  channels.Close(1, kHere);

  EXPECT_EQ(ReadWholeFile("TILESWAP.DA1"), data) << "an open never shortens";
  const auto modified = ModifiedTicks("TILESWAP.DA1");
  ASSERT_TRUE(modified.has_value());
  EXPECT_EQ(TimeOfTicks(*modified), kOldTime) << "a file only read keeps its stamp";
}

// --- Time stamps ---------------------------------------------------------------

TEST_F(WindowsFilesTest, WrittenFileTakesTheTimeOfItsClose) {
  WriteWholeFile("DUKE3D.GRP", PatternBytes(100));
  ASSERT_TRUE(SetModified("DUKE3D.GRP", kOldTime));
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  const std::time_t before_close = std::time(nullptr);
  channels.Close(2, kHere);
  const std::time_t after_close = std::time(nullptr);

  const auto modified = ModifiedTicks("DUKE3D.GRP");
  ASSERT_TRUE(modified.has_value());
  // A second either way for the file system's coarser clock.
  EXPECT_GE(TimeOfTicks(*modified), before_close - 1);
  EXPECT_LE(TimeOfTicks(*modified), after_close + 1);
}

TEST_F(WindowsFilesTest, CloseWithAStampGivesExactlyThatTime) {
  WriteWholeFile("DUKE3D.GRP", PatternBytes(100));
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  channels.Close(2, kHere, kFrozenStamp);

  const auto modified = ModifiedTicks("DUKE3D.GRP");
  ASSERT_TRUE(modified.has_value());
  EXPECT_EQ(TimeOfTicks(*modified), kFrozenStamp);
  EXPECT_EQ(*modified % kTicksPerSecond, 0u) << "no fraction of a second";
}

// --- The staged file -----------------------------------------------------------

TEST_F(WindowsFilesTest, StagedFileAppearsUnderItsNameOnlyAtItsClose) {
  WriteWholeFile("TILESWAP.DA2.partial", PatternBytes(9000, 5));  // a killed run's leftover
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, PatternBytes(3000), kHere);
  EXPECT_FALSE(channels.FileExists("TILESWAP.DA2"));
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("TILESWAP.DA2.partial"));

  channels.Close(2, kHere);
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("TILESWAP.DA2"));
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), PatternBytes(3000));
}

TEST_F(WindowsFilesTest, StagedFileCutShortIsRemovedAtTheEndOfTheRun) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, PatternBytes(3000), kHere);
  channels.EndRun();
  EXPECT_THAT(FolderNames(), IsEmpty());
}

}  // namespace
}  // namespace tileswap::files
