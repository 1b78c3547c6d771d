// The channels on the real files of a scratch folder, as every platform has
// them: a missing file created, positions beyond the end, time stamps, and
// the staged file. What differs by platform (odd entries, names, read-only
// files, a full disk) is tested beside each platform's file system.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "services/files/file_channels.h"
#include "support/file_times.h"
#include "support/scratch_folder.h"
#include "support/test_bytes.h"

namespace tileswap::files {
namespace {

using testing::Bytes;
using testing::BytesOf;
using ::testing::ElementsAre;
using testing::FolderNames;
using ::testing::IsEmpty;
using testing::ModifiedTime;
using testing::PatternBytes;
using testing::ReadWholeFile;
using testing::WriteWholeFile;

// Passed as the call site of every channel call; the tests in this file check only what lands in
// the files, never where a failure is reported.
constexpr CallSite kHere{77};
// A position far past the end of the 10-byte file, so a write there must leave a long gap that
// reads back as zero bytes.
constexpr std::int32_t kRegionStart = 16'252'928;
constexpr std::time_t kOldTime = 631'152'000;  // 1990-01-01
// Handed to Close as an explicit stamp; the file must then carry exactly this time, to the whole
// second.
constexpr std::time_t kFrozenStamp = 829'999'830;

// Members are built in declaration order and destroyed in reverse, so the scratch folder exists
// before the platform file system and the channels over it, and outlives both.
class FileChannelsOnDiskTest : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
  std::unique_ptr<FileSystem> system = NewPlatformFileSystem();
  FileChannels channels{*system};
};

// The name is asked in lower case but the file is created upper-cased, and FileExists afterwards
// finds it by the lower-case name, so the lookup ignores case while the creation does not keep the
// spelling asked for.
TEST_F(FileChannelsOnDiskTest, MissingFileIsCreatedEmptyUnderTheUpperCaseName) {
  EXPECT_FALSE(channels.FileExists("tileswap.da2"));
  channels.Open("tileswap.da2", 2, kHere);
  channels.Close(2, kHere);
  EXPECT_THAT(FolderNames(), ElementsAre("TILESWAP.DA2"));
  EXPECT_THAT(ReadWholeFile("TILESWAP.DA2"), IsEmpty());
  EXPECT_TRUE(channels.FileExists("tileswap.da2"));
}

// --- Positions and lengths ---------------------------------------------------

TEST_F(FileChannelsOnDiskTest, SeekBeyondTheEndReadsNothingAndAWriteThereLengthens) {
  const Bytes start = PatternBytes(10);
  WriteWholeFile("DUKE3D.GRP", start);
  channels.Open("DUKE3D.GRP", 2, kHere);
  // Reading at the far position gives nothing and must not lengthen the file.
  channels.Seek(2, kRegionStart, kHere);
  EXPECT_THAT(channels.Read(2, 1024, kHere), IsEmpty());
  EXPECT_EQ(std::filesystem::file_size("DUKE3D.GRP"), 10u) << "seeking and reading change nothing";

  const Bytes block = PatternBytes(1024, 2);
  channels.Seek(2, kRegionStart, kHere);
  channels.Write(2, block, kHere);
  channels.Seek(2, 0, kHere);
  EXPECT_EQ(channels.Read(2, 10, kHere), start);
  channels.Seek(2, kRegionStart - 4, kHere);
  // The first four bytes are the gap before the block: value-initialized std::byte, that is zero.
  // The first four bytes written follow them.
  EXPECT_EQ(channels.Read(2, 8, kHere),
            (Bytes{{}, {}, {}, {}, block[0], block[1], block[2], block[3]}));
  // An empty write far behind the end neither lengthens nor changes the file.
  channels.Seek(2, kRegionStart + 50'000, kHere);
  channels.Write(2, {}, kHere);
  channels.Close(2, kHere);
  // The size is kRegionStart + 1024 from the real write; the empty write at kRegionStart + 50'000
  // would have made it larger had it lengthened the file.
  EXPECT_EQ(std::filesystem::file_size("DUKE3D.GRP"), std::uintmax_t{kRegionStart + 1024});
}

TEST_F(FileChannelsOnDiskTest, ReadNearTheEndGivesWhatIsLeftThenNothingAndKeepsTheFile) {
  const Bytes data = PatternBytes(1124);
  // 1124 bytes are one whole 1024-byte block and 100 more, so the second read returns exactly the
  // last 100 and every later read returns nothing.
  WriteWholeFile("TILESWAP.DA1", data);
  testing::SetModifiedTime("TILESWAP.DA1", kOldTime);

  channels.Open("TILESWAP.DA1", 1, kHere);
  EXPECT_EQ(channels.Read(1, 1024, kHere), Bytes(data.begin(), data.begin() + 1024));
  EXPECT_EQ(channels.Read(1, 1024, kHere), Bytes(data.begin() + 1024, data.end()));
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  EXPECT_THAT(channels.Read(1, 1024, kHere), IsEmpty());
  channels.Close(1, kHere);

  EXPECT_EQ(ReadWholeFile("TILESWAP.DA1"), data) << "an open never shortens";
  EXPECT_EQ(ModifiedTime("TILESWAP.DA1"), kOldTime) << "a file only read keeps its time";
}

// --- Time stamps ---------------------------------------------------------------

TEST_F(FileChannelsOnDiskTest, WrittenFileTakesTheTimeOfItsClose) {
  WriteWholeFile("DUKE3D.GRP", PatternBytes(100));
  testing::SetModifiedTime("DUKE3D.GRP", kOldTime);
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  // Taking the clock on both sides of Close shows that the time comes from the close, not from the
  // write before it.
  const std::time_t before_close = std::time(nullptr);
  channels.Close(2, kHere);
  const std::time_t after_close = std::time(nullptr);

  // A second either way for the file system's coarser clock.
  EXPECT_GE(ModifiedTime("DUKE3D.GRP"), before_close - 1);
  EXPECT_LE(ModifiedTime("DUKE3D.GRP"), after_close + 1);
}

TEST_F(FileChannelsOnDiskTest, CloseWithAStampGivesExactlyThatTime) {
  WriteWholeFile("DUKE3D.GRP", PatternBytes(100));
  channels.Open("DUKE3D.GRP", 2, kHere);
  channels.Write(2, BytesOf("x"), kHere);
  channels.Close(2, kHere, kFrozenStamp);
  EXPECT_EQ(ModifiedTime("DUKE3D.GRP"), kFrozenStamp);
  EXPECT_TRUE(testing::ModifiedOnAWholeSecond("DUKE3D.GRP")) << "no fraction of a second";
}

// --- The staged file -----------------------------------------------------------

TEST_F(FileChannelsOnDiskTest, StagedFileAppearsUnderItsNameOnlyAtItsClose) {
  // The leftover is longer than what this run writes, so if it were reused instead of replaced,
  // its last 6000 bytes would show in the final file.
  WriteWholeFile("TILESWAP.DA2.partial", PatternBytes(9000, 5));  // a killed run's leftover
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, PatternBytes(3000), kHere);
  EXPECT_FALSE(channels.FileExists("TILESWAP.DA2"));
  // While the channel is open only the temporary name exists, so the final name never shows a
  // half-written file.
  EXPECT_THAT(FolderNames(), ElementsAre("TILESWAP.DA2.partial"));

  channels.Close(2, kHere);
  EXPECT_THAT(FolderNames(), ElementsAre("TILESWAP.DA2"));
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), PatternBytes(3000));
}

TEST_F(FileChannelsOnDiskTest, StagedFileCutShortIsRemovedAtTheEndOfTheRun) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, PatternBytes(3000), kHere);
  // EndRun without a Close removes the unfinished temporary file and never gives it the final
  // name.
  channels.EndRun();
  EXPECT_THAT(FolderNames(), IsEmpty());
}

TEST_F(FileChannelsOnDiskTest, StagedFileNeverReplacesABackupThatAppearsMeanwhile) {
  channels.OpenStaged("TILESWAP.DA2", 2, kHere);
  channels.Write(2, PatternBytes(3000), kHere);
  // Another run puts a backup under the final name while this staged file is open; Close keeps
  // theirs and drops this run's copy.
  WriteWholeFile("TILESWAP.DA2", BytesOf("another run's"));
  channels.Close(2, kHere);
  EXPECT_THAT(FolderNames(), ElementsAre("TILESWAP.DA2"));
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"), BytesOf("another run's"));
}

}  // namespace
}  // namespace tileswap::files
