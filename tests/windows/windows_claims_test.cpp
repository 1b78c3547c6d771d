// The names of the claims on Windows: the same for a folder or a file
// however it is reached (another spelling, the long form of its path, a
// hard link), different for any two, and within a mutex name's limit; and
// a file's claim refused while another holds it through another link.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "real_files.h"
#include "services/files/file_system.h"
#include "services/files/windows/claim_names.h"
#include "support/scratch_folder.h"

namespace tileswap::files {
namespace {

using namespace ::tileswap::testing;

// Both edges of the byte range are refused (all zero and all 0xFF), while one non-zero byte
// anywhere makes a number, whether it is the lowest byte or byte 15 at the top of the 16.
TEST(WindowsClaimNamesTest, OnlyANumberThatTellsFilesApartIsOne) {
  FileNumber number{};
  EXPECT_FALSE(IsFileNumber(number)) << "0: an SMB server's number for every file";
  number.fill(0xFF);
  EXPECT_FALSE(IsFileNumber(number)) << "-1: no number";
  number[0] = 0x2A;
  EXPECT_TRUE(IsFileNumber(number));
  number.fill(0);
  number[15] = 1;
  EXPECT_TRUE(IsFileNumber(number)) << "a number above 64 bits, as ReFS gives";
}

// Each of the four names differs from the first in one input only: which 8-byte half holds the 7,
// the volume (1 or 2), or the kind ("file" or "folder"). Every pair must still differ.
TEST(WindowsClaimNamesTest, NumbersNameEachFileOfEachVolumeApart) {
  FileNumber low{};
  low[0] = 7;
  FileNumber high{};
  high[8] = 7;  // the same low 64 bits as another file's
  const std::wstring names[] = {
      ClaimNameForNumber(L"file", 1, low), ClaimNameForNumber(L"file", 1, high),
      ClaimNameForNumber(L"file", 2, low), ClaimNameForNumber(L"folder", 1, low)};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_LT(names[i].size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_EQ(names[i].rfind(L"Global\\", 0), 0u);
    // Index 7 is just past "Global\", so this search skips the namespace's own backslash and finds
    // any that the rest of the name holds.
    EXPECT_EQ(names[i].find(L'\\', 7), std::wstring::npos) << "no backslash after the namespace";
    for (std::size_t j = i + 1; j < std::size(names); ++j)
      EXPECT_NE(names[i], names[j]);
  }
}

// The same folder spelt in another case on both volume and path must give one name, while one more
// character, another volume or another kind must each give another.
TEST(WindowsClaimNamesTest, PathsNameAFolderWithoutRegardToCaseAndNoOtherOne) {
  const std::wstring games = L"\\\\?\\Volume{5a}\\Games\\Duke3D";
  EXPECT_EQ(ClaimNameForPath(L"folder", games),
            ClaimNameForPath(L"folder", L"\\\\?\\VOLUME{5A}\\GAMES\\duke3d"));
  EXPECT_NE(ClaimNameForPath(L"folder", games),
            ClaimNameForPath(L"folder", L"\\\\?\\Volume{5a}\\Games\\Duke3D2"));
  EXPECT_NE(ClaimNameForPath(L"folder", games),
            ClaimNameForPath(L"folder", L"\\\\?\\Volume{5b}\\Games\\Duke3D"));
  EXPECT_NE(ClaimNameForPath(L"folder", games), ClaimNameForPath(L"file", games));
  // A path of over a thousand characters cannot fit whole in a name under MAX_PATH, yet the name
  // must still tell it apart from the same path with one character more at its end.
  const std::wstring deep = L"\\\\?\\UNC\\server\\share\\" + std::wstring(1000, L'x');
  const std::wstring name = ClaimNameForPath(L"folder", deep);
  EXPECT_LT(name.size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_EQ(name.find(L'\\', 7), std::wstring::npos);
  EXPECT_NE(name, ClaimNameForPath(L"folder", deep + L"y"));
}

// A handle for the name's claim, closed at its end.
class Opened {
 public:
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well as a file. Read-attributes access
  // with full sharing keeps this open from clashing with the test's other opens of the same entry.
  // A failed open leaves INVALID_HANDLE_VALUE, which the tests assert on and the destructor skips.
  explicit Opened(const std::wstring& name)
      : handle_(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
  ~Opened() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  HANDLE Handle() const { return handle_; }

 private:
  HANDLE handle_;
};

// The path in upper case gives a second spelling of the same folder, since the file system matches
// names without regard to case.
std::wstring Upper(std::wstring text) {
  for (wchar_t& character : text)
    character = static_cast<wchar_t>(towupper(character));
  return text;
}

TEST(WindowsClaimNamesTest, AFolderHasOneNameHoweverItsPathIsSpelt) {
  TemporaryFolder folder;
  TemporaryFolder other;
  const std::wstring path = folder.Path().wstring();
  // The three spellings are the path as given, the path in upper case, and the path behind the
  // long-path prefix "\\?\".
  const std::wstring spellings[] = {path, Upper(path), L"\\\\?\\" + path};
  const Opened first(spellings[0]);
  ASSERT_NE(first.Handle(), INVALID_HANDLE_VALUE);
  const Opened elsewhere(other.Path().wstring());
  // Both ways of naming must hold the same rules: ClaimNameOf and PathClaimNameOf are each checked
  // over every spelling and against the other folder.
  for (const auto name_of : {&ClaimNameOf, &PathClaimNameOf}) {
    const std::wstring name = name_of(first.Handle(), L"folder");
    ASSERT_FALSE(name.empty());
    for (const std::wstring& spelling : spellings) {
      SCOPED_TRACE(::testing::PrintToString(spelling));
      const Opened again(spelling);
      ASSERT_NE(again.Handle(), INVALID_HANDLE_VALUE);
      EXPECT_EQ(name_of(again.Handle(), L"folder"), name);
    }
    EXPECT_NE(name_of(elsewhere.Handle(), L"folder"), name);
  }
}

TEST(WindowsClaimNamesTest, AFileHasOneNameThroughEveryHardLink) {
  ScratchFolder folder;
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  WriteWholeFile("OTHER.GRP", BytesOf("archive"));
  ASSERT_TRUE(std::filesystem::create_directory("SECOND"));
  if (!CreateHardLinkW(L"SECOND\\DUKE3D.GRP", L"DUKE3D.GRP", nullptr)) {
    GTEST_SKIP() << "no hard links here (error " << GetLastError() << ")";
  }
  const Opened file(L"DUKE3D.GRP");
  // The link is opened in lower case, so the folder, the spelling and the link all differ from the
  // first open.
  const Opened linked(L"second\\duke3d.grp");
  const Opened other(L"OTHER.GRP");
  EXPECT_EQ(ClaimNameOf(linked.Handle(), L"file"), ClaimNameOf(file.Handle(), L"file"));
  // OTHER.GRP holds the same bytes as DUKE3D.GRP, so the names must differ by which file it is,
  // not by what it holds.
  EXPECT_NE(ClaimNameOf(other.Handle(), L"file"), ClaimNameOf(file.Handle(), L"file"));
}

TEST(WindowsClaimNamesTest, AFileClaimedThroughOneLinkIsRefusedThroughTheOtherUntilGivenBack) {
  ScratchFolder folder;
  WriteWholeFile("DUKE3D.GRP", BytesOf("archive"));
  ASSERT_TRUE(std::filesystem::create_directory("SECOND"));
  if (!CreateHardLinkW(L"SECOND\\DUKE3D.GRP", L"DUKE3D.GRP", nullptr)) {
    GTEST_SKIP() << "no hard links here (error " << GetLastError() << ")";
  }
  // Two separate file systems stand for two holders, so the second one's claim cannot be met by
  // anything the first one keeps.
  const auto first_system = NewPlatformFileSystem();
  const auto second_system = NewPlatformFileSystem();
  const auto file = first_system->OpenExisting("DUKE3D.GRP", ChannelAccess::ReadWrite);
  const auto linked = second_system->OpenExisting("SECOND\\DUKE3D.GRP", ChannelAccess::ReadWrite);
  ASSERT_TRUE(file.ok() && linked.ok());

  const auto claim = first_system->ClaimFile(*file);
  ASSERT_TRUE(claim.ok());
  const auto refused = second_system->ClaimFile(*linked);
  ASSERT_FALSE(refused.ok());
  // 70 is the number that the error table gives to sharing and lock violations.
  EXPECT_EQ(refused.error().number, 70);
  EXPECT_TRUE(first_system->Close(*file).ok()) << "the claim outlives the file's handle";
  EXPECT_FALSE(second_system->ClaimFile(*linked).ok());

  // Only closing the claim itself gives the file back, and after that the claim through the other
  // link succeeds.
  EXPECT_TRUE(first_system->Close(*claim).ok());
  const auto granted = second_system->ClaimFile(*linked);
  EXPECT_TRUE(granted.ok());
  if (granted.ok()) {
    EXPECT_TRUE(second_system->Close(*granted).ok());
  }
  EXPECT_TRUE(second_system->Close(*linked).ok());
}

}  // namespace
}  // namespace tileswap::files
