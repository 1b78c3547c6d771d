// The channels on the real files of a fresh folder under Windows: names in
// any case, hidden and system files, folders, read-only files and the
// attributes of a created file.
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

using ::testing::UnorderedElementsAre;
using namespace ::tileswap::testing;

// Every channel call in this file passes this one call site; the failures checked below compare
// only their error number.
constexpr CallSite kHere{77};
constexpr std::time_t kOldTime = 631'152'000;  // 1990-01-01

// Members are built in declaration order: channels takes a reference to *system in its
// initializer, so system must stay declared above it or a null pointer would be dereferenced.
class WindowsFilesTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  std::unique_ptr<FileSystem> system = NewPlatformFileSystem();
  FileChannels channels{*system};
};

// --- Names ------------------------------------------------------------------

class WindowsNameTest : public WindowsFilesTest,
                        public ::testing::WithParamInterface<const char*> {};

// The file's content is its own spelling, so the read shows which file the upper-case name
// reached, and the folder listing shows that the write added no second file beside it.
TEST_P(WindowsNameTest, FindsTheFileInAnyCaseAndCreatesNoOther) {
  const std::string spelling = GetParam();
  WriteWholeFile(spelling, BytesOf(spelling));
  const auto before = FolderNames();

  EXPECT_TRUE(channels.FileExists("DUKE3D.GRP"));
  EXPECT_TRUE(channels.FileExists("duke3d.grp"));
  // Channel 2 is opened by the upper-case name whatever case the file has on disk.
  channels.Open("DUKE3D.GRP", 2, kHere);
  EXPECT_EQ(channels.Read(2, 100, kHere), BytesOf(spelling));
  // The read asked for 100 bytes and took all 10, so this write lands at the end: "Duke3D.Grp"
  // becomes "Duke3D.GrpX".
  channels.Write(2, BytesOf("X"), kHere);
  channels.Close(2, kHere);
  EXPECT_EQ(FolderNames(), before) << "the file keeps its name; no second one appears";
  EXPECT_EQ(ReadWholeFile(spelling), BytesOf(spelling + "X"));
}

INSTANTIATE_TEST_SUITE_P(Spellings, WindowsNameTest,
                         ::testing::Values("DUKE3D.GRP", "duke3d.grp", "Duke3D.Grp"));

TEST_F(WindowsFilesTest, ACreatedFileIsNeitherReadOnlyNorHiddenNorSystem) {
  channels.Open("tileswap.da2", 2, kHere);
  channels.Close(2, kHere);
  // The name lookup on Windows ignores case, so the upper-case name finds the file whatever case
  // Open gave it; a missing file gives INVALID_FILE_ATTRIBUTES, whose masked bits are not zero, so
  // this also fails if Open created nothing.
  EXPECT_EQ(GetFileAttributesW(L"TILESWAP.DA2") &
                (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
            0u);
}

// --- What counts as a file ----------------------------------------------------

struct EntryCase {
  // Printed by PrintTo and used by the name generator of the suite, so it must stay a valid test
  // name.
  const char* name;
  DWORD attributes;  // 0: a folder
  // The answer FileExists must give for the upper-case name.
  bool counts_as_file;
  friend void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }
};

class WindowsEntryTest : public WindowsFilesTest,
                         public ::testing::WithParamInterface<EntryCase> {};

// Each kind is made twice, once in upper and once in lower case, while FileExists always asks in
// upper case.
TEST_P(WindowsEntryTest, OnlyVisibleOrdinaryFilesAreThere) {
  const EntryCase& c = GetParam();
  for (const char* spelling : {"DUKE3D.GRP", "duke3d.grp"}) {
    SCOPED_TRACE(spelling);
    // Declared inside the loop, so it is made and destroyed once for each spelling.
    ScratchFolder own;
    if (c.attributes == 0) {
      ASSERT_TRUE(std::filesystem::create_directory(spelling));
    } else {
      WriteWholeFile(spelling, BytesOf("archive"));
      // Attributes are added to those the written file already has; a failure here stops the case
      // before FileExists is asked.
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

// A folder with the archive's name makes Open fail with 75, and the folder stays the only entry,
// with no file made beside it.
TEST_F(WindowsFilesTest, FolderOfTheNameIsRefusedWith75) {
  ASSERT_TRUE(std::filesystem::create_directory("DUKE3D.GRP"));
  // FailureOf runs the call and gives a value only when it failed.
  const auto failure = FailureOf([&] { channels.Open("DUKE3D.GRP", 1, kHere); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error_number, 75);
  EXPECT_THAT(FolderNames(), UnorderedElementsAre("DUKE3D.GRP"));
}

// --- Access -------------------------------------------------------------------

TEST_F(WindowsFilesTest, ReadOnlyFileOpensReadOnlyAndTheFirstWriteIsDenied) {
  // Where read-only files can be written this test skips, unless ReadOnlyTestsRequired turns that
  // into a failure.
  if (!ReadOnlyFilesAreEnforced()) {
    if (ReadOnlyTestsRequired()) FAIL() << "read-only files are writable here";
    GTEST_SKIP() << "read-only files are writable here (run without root's privileges)";
  }
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  // An old stamp makes any rewrite by the refused write show up as a changed stamp.
  ASSERT_TRUE(SetModified("DUKE3D.GRP", kOldTime));
  ASSERT_TRUE(AddAttributes("DUKE3D.GRP", FILE_ATTRIBUTE_READONLY));
  const auto stamp_before = ModifiedTicks("DUKE3D.GRP");

  EXPECT_TRUE(channels.FileExists("DUKE3D.GRP"));
  channels.Open("DUKE3D.GRP", 2, kHere);
  EXPECT_EQ(channels.Read(2, 100, kHere), BytesOf("archive"));
  const auto failure = FailureOf([&] { channels.Write(2, BytesOf("x"), kHere); });
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->error_number, 75);
  // The run is ended with channel 2 still open, not closed first.
  channels.EndRun();

  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), BytesOf("archive"));
  EXPECT_EQ(ModifiedTicks("DUKE3D.GRP"), stamp_before) << "nothing written, the stamp stays";
}

}  // namespace
}  // namespace tileswap::files
