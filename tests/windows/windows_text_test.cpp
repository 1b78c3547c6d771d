// The system's own words in the line for standard error, as a French
// Windows gives them (this program runs with LC_ALL=fr_FR.UTF-8, which
// Wine takes for the user's language): "Accès refusé" shows on a console
// as it is, and goes into a file in the console's code page, with CR LF.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "child_program.h"
#include "console_buffer.h"
#include "game_folder.h"
#include "real_files.h"
#include "support/scratch_folder.h"

namespace tileswap::testing {
namespace {

constexpr wchar_t kLineStart[] = L"tileswap: error 75 (access denied) writing DUKE3D.GRP: ";

// The system's words for a refused access as the program gives them: one
// line, no line end, no full stop.
std::wstring AccessDeniedWords() {
  wchar_t words[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 ERROR_ACCESS_DENIED, 0, words, 512, nullptr);
  std::wstring text = words;
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  return text;
}

bool IsAscii(std::wstring_view text) {
  for (const wchar_t character : text)
    if (character >= 0x80) return false;
  return true;
}

class WindowsTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ReadOnlyFilesAreEnforced()) {
      if (ReadOnlyTestsRequired()) FAIL() << "read-only files are writable here";
      GTEST_SKIP() << "read-only files are writable here";
    }
    words_ = AccessDeniedWords();
    if (IsAscii(words_)) GTEST_SKIP() << "Wine gives no French system messages here";
    // A read-only archive and a backup already made: the add's first write
    // to the archive is refused.
    game_.Put(folder_.Path());
    WriteWholeFile("TILESWAP.DA2", game_.Troopers());
    ASSERT_TRUE(AddAttributes("DUKE3D.GRP", FILE_ATTRIBUTE_READONLY));
  }
  void TearDown() override { SetFileAttributesW(L"DUKE3D.GRP", FILE_ATTRIBUTE_NORMAL); }

  // Runs the add with standard error `error`; its screen goes to a file.
  void RunAdd(HANDLE error) {
    OutputFile output(OutputPathFor("tileswap-text-screen"));
    ClosedInput input;
    ChildProgram child(L"a", folder_.Path(), input.Handle(), output.Handle(), error);
    EXPECT_EQ(child.Wait(), 3u);
  }

  ScratchFolder folder_;
  GameFiles game_;
  std::wstring words_;
};

TEST_F(WindowsTextTest, OnAConsoleTheSystemsWordsShowAsTheSystemWroteThem) {
  ScreenBuffer buffer;
  RunAdd(buffer.Handle());
  EXPECT_EQ(buffer.RowText(0), kLineStart + words_);
  EXPECT_EQ(buffer.Info().dwCursorPosition.Y, 1) << "the line is ended";
}

TEST_F(WindowsTextTest, IntoAFileTheLineIsInTheConsolesCodePageWithCrLf) {
  std::string expected;
  {
    OutputFile errors(OutputPathFor("tileswap-text-errors"));
    RunAdd(errors.Handle());
    const std::wstring line = kLineStart + words_ + L"\r\n";
    const UINT code_page = GetConsoleOutputCP();
    expected.resize(line.size() * 4);
    expected.resize(static_cast<std::size_t>(
        WideCharToMultiByte(code_page, 0, line.data(), static_cast<int>(line.size()),
                            expected.data(), static_cast<int>(expected.size()), nullptr, nullptr)));
    EXPECT_EQ(errors.Contents(), expected) << "code page " << code_page;
  }
  EXPECT_EQ(expected.find('?'), std::string::npos) << "the console's page shows every letter";
}

}  // namespace
}  // namespace tileswap::testing
