// The line for standard error as Windows gets it: on a console as UTF-16,
// every character as it came, into a file in the console's code page; CR LF
// at its end either way. The line is UTF-8, as the system's words are
// carried in it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "console_buffer.h"
#include "services/console/console_platform.h"
#include "support/scratch_folder.h"
#include "support/test_bytes.h"

namespace tileswap::testing {
namespace {

// A French system's words for a refused access, in UTF-8.
constexpr char kLine[] =
    "tileswap: error 75 (access denied) writing DUKE3D.GRP: Acc\xC3\xA8s refus\xC3\xA9";

// Standard error is `handle` for as long as it lives.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(HANDLE handle) : saved_(GetStdHandle(STD_ERROR_HANDLE)) {
    SetStdHandle(STD_ERROR_HANDLE, handle);
  }
  ~StandardErrorAs() { SetStdHandle(STD_ERROR_HANDLE, saved_); }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  HANDLE saved_;
};

// The console's output code page for as long as it lives.
class ConsoleCodePage {
 public:
  explicit ConsoleCodePage(UINT code_page) : saved_(GetConsoleOutputCP()) {
    set_ = SetConsoleOutputCP(code_page) != 0;
  }
  ~ConsoleCodePage() { SetConsoleOutputCP(saved_); }
  ConsoleCodePage(const ConsoleCodePage&) = delete;
  ConsoleCodePage& operator=(const ConsoleCodePage&) = delete;
  bool Set() const { return set_; }

 private:
  UINT saved_;
  bool set_ = false;
};

TEST(WindowsErrorLineTest, OnAConsoleEveryCharacterShowsAsItCame) {
  ScreenBuffer buffer;
  {
    const ConsoleCodePage ascii_page(437);  // the console's page matters not
    const StandardErrorAs error(buffer.Handle());
    console::WriteErrorLine(kLine);
  }
  EXPECT_EQ(buffer.RowText(0),
            L"tileswap: error 75 (access denied) writing DUKE3D.GRP: Acc\u00E8s refus\u00E9");
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer.Info();
  EXPECT_EQ(info.dwCursorPosition.X, 0) << "the line is ended";
  EXPECT_EQ(info.dwCursorPosition.Y, 1);
}

TEST(WindowsErrorLineTest, IntoAFileInTheConsolesCodePageWithCrLf) {
  const struct {
    UINT code_page;
    const char* words;
  } cases[] = {
      {850, "Acc\x8As refus\x82"},   // a French console's OEM page
      {1252, "Acc\xE8s refus\xE9"},  // the ANSI page
      {437, "Acc\x8As refus\x82"},   // the American OEM page has both letters too
      {65001, "Acc\xC3\xA8s refus\xC3\xA9"},
  };
  ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    const ConsoleCodePage page(c.code_page);
    ASSERT_TRUE(page.Set());
    const HANDLE file = CreateFileW(L"ERRORS.TXT", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
      const StandardErrorAs error(file);
      console::WriteErrorLine(kLine);
    }
    CloseHandle(file);
    EXPECT_EQ(ReadWholeFile("ERRORS.TXT"),
              BytesOf(std::string("tileswap: error 75 (access denied) writing DUKE3D.GRP: ") +
                      c.words + "\r\n"));
  }
}

TEST(WindowsErrorLineTest, ACharacterTheCodePageLacksBecomesAQuestionMark) {
  ScratchFolder folder;
  const ConsoleCodePage page(437);
  ASSERT_TRUE(page.Set());
  const HANDLE file = CreateFileW(L"ERRORS.TXT", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    const StandardErrorAs error(file);
    console::WriteErrorLine("tileswap: \xE2\x82\xAC");  // the euro sign
  }
  CloseHandle(file);
  EXPECT_EQ(ReadWholeFile("ERRORS.TXT"), BytesOf("tileswap: ?\r\n"));
}

}  // namespace
}  // namespace tileswap::testing
