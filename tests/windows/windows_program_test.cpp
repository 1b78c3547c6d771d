// The built tileswap.exe as a user runs it: drawing its screen into a real
// console screen buffer, patching files with its output going to a file,
// leaving the console alone when its output goes to a file, and stopped by
// a control event while it waits for its key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "child_program.h"
#include "console_buffer.h"
#include "front/program_flow.h"
#include "real_files.h"
#include "services/console/cp437.h"
#include "services/console/text_console.h"
#include "support/recording_display.h"
#include "support/scratch_folder.h"
#include "support/scripted_keyboard.h"

namespace tileswap::testing {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

constexpr std::size_t kRegionStart = 16'252'928;
constexpr std::size_t kRegionLength = 266'240;

// The screen that a run of "?" ends with, built by the console model.
console::Screen ExpectedUsageScreen(int rows) {
  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  keyboard.Type(3);
  std::atomic<bool> stop{false};
  console::TextConsole console(80, rows, display, keyboard, stop);
  front::ShowTitle(console);
  front::ShowUsage(console);
  front::ShowClosing(console);
  return console.Cells();
}

TEST(WindowsProgramTest, UsageScreenIsDrawnIntoTheConsoleCellByCell) {
  ScratchFolder folder;
  ScreenBuffer buffer;
  ConsoleInput input;
  const KeysAsTyped keys_as_typed;
  FlushConsoleInputBuffer(input.Handle());
  // Ctrl+C is an ordinary key: it ends the key wait like any other.
  input.Type({KeyDown(VK_CONTROL, 0, LEFT_CTRL_PRESSED), KeyDown('C', 3, LEFT_CTRL_PRESSED)});

  ChildProgram child(L"?", folder.Path(), input.Handle(), buffer.Handle());
  EXPECT_EQ(child.Wait(), 0u);

  const console::Screen expected = ExpectedUsageScreen(buffer.WindowRows());
  for (int row = 1; row <= expected.Rows(); ++row) {
    const auto cells = buffer.Row(row - 1, 80);
    for (int column = 1; column <= 80; ++column) {
      const console::Cell& cell = expected.At(row, column);
      const CHAR_INFO& shown = cells[static_cast<std::size_t>(column - 1)];
      ASSERT_EQ(shown.Char.UnicodeChar, console::Cp437CodePoint(cell.character))
          << "row " << row << ", column " << column;
      ASSERT_EQ(shown.Attributes, cell.attribute) << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(buffer.Row(0, 80)[0].Attributes, 0x4E);
  EXPECT_EQ(buffer.Row(1, 80)[68].Attributes, 0x0A);
  EXPECT_EQ(buffer.RowText(14), L"Press a key...");
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer.Info();
  EXPECT_EQ(info.dwCursorPosition.Y, 15) << "later output goes on below the screen's text";
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_TRUE(buffer.CursorInfo().bVisible);
}

TEST(WindowsProgramTest, KeysTypedBeyondTheOneTakenAreThrownAwayAtTheEnd) {
  ScratchFolder folder;
  ScreenBuffer buffer;
  ConsoleInput input;
  const KeysAsTyped keys_as_typed;
  FlushConsoleInputBuffer(input.Handle());
  // A key, then a pasted command: none of it may reach the shell.
  std::vector<KEY_EVENT_RECORD> keys = {KeyDown('K', L'k')};
  for (const wchar_t character : std::wstring(L"del *.grp")) {
    keys.push_back(KeyDown(0, character));
  }
  keys.push_back(KeyDown(VK_RETURN, L'\r'));
  input.Type(keys);

  ChildProgram child(L"?", folder.Path(), input.Handle(), buffer.Handle());
  EXPECT_EQ(child.Wait(), 0u);
  EXPECT_EQ(input.EventsWaiting(), 0u);
}

// A pipe whose reading end a child inherits.
struct InputPipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  InputPipe() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    CreatePipe(&read, &write, &inheritable, 0);
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  }
  ~InputPipe() {
    CloseHandle(read);
    if (write != nullptr) CloseHandle(write);
  }
  void CloseWriter() {
    CloseHandle(write);
    write = nullptr;
  }
};

std::filesystem::path OutputPath(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string(name) + "-" + std::to_string(GetCurrentProcessId()) + ".txt");
}

TEST(WindowsProgramTest, PlainRunAddsTheImpsAndEndsAtTheEndOfItsInput) {
  ScratchFolder folder;
  const Bytes archive = PatternBytes(kRegionStart + kRegionLength + 99, 3);
  const Bytes imps = PatternBytes(kRegionLength, 11);
  WriteWholeFile("DUKE3D.GRP", archive);
  WriteWholeFile("TILESWAP.DA1", imps);
  const std::filesystem::path output_path = OutputPath("tileswap-plain");
  {
    OutputFile output(output_path);
    InputPipe input;
    input.CloseWriter();  // no key at all: the end of the input is the key

    ChildProgram child(L"a", folder.Path(), input.read, output.Handle());
    EXPECT_EQ(child.Wait(), 0u);
    const std::string text = output.Contents();
    EXPECT_THAT(text, HasSubstr("The IMPS have been added!\r\n"));
    EXPECT_THAT(text, EndsWith("Press a key...\r\n"));
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "plain lines only";
    // Windows text: every line ends with CR LF, none with LF alone.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', end + 1))
      ASSERT_TRUE(end > 0 && text[end - 1] == '\r') << "a line feed alone at " << end;
  }
  std::filesystem::remove(output_path);

  Bytes expected = archive;
  std::copy(imps.begin(), imps.end(), expected.begin() + kRegionStart);
  EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), expected);
  EXPECT_EQ(ReadWholeFile("TILESWAP.DA2"),
            Bytes(archive.begin() + kRegionStart, archive.begin() + kRegionStart + kRegionLength));
  const auto modified = ModifiedTicks("DUKE3D.GRP");
  ASSERT_TRUE(modified.has_value());
  EXPECT_EQ(LocalText(TimeOfTicks(*modified)), "1996-04-19 13:30:30");
}

// A read-only archive: the screen's report as ever on standard output, and
// on standard error the line with the file, the write and the system's own
// words for the refusal.
TEST(WindowsProgramTest, ReadOnlyArchiveLeavesTheLineOnStandardErrorOnly) {
  ScratchFolder folder;
  if (!ReadOnlyFilesAreEnforced()) {
    if (ReadOnlyTestsRequired()) FAIL() << "read-only files are writable here";
    GTEST_SKIP() << "read-only files are writable here";
  }
  WriteWholeFile("DUKE3D.GRP", PatternBytes(kRegionStart + kRegionLength, 3));
  WriteWholeFile("TILESWAP.DA1", PatternBytes(kRegionLength, 11));
  ASSERT_TRUE(AddAttributes("DUKE3D.GRP", FILE_ATTRIBUTE_READONLY));
  const std::filesystem::path output_path = OutputPath("tileswap-refused");
  const std::filesystem::path error_path = OutputPath("tileswap-refused-errors");
  {
    OutputFile output(output_path);
    OutputFile errors(error_path);
    InputPipe input;
    input.CloseWriter();
    ChildProgram child(L"a", folder.Path(), input.read, output.Handle(), errors.Handle());
    EXPECT_EQ(child.Wait(), 3u);
    EXPECT_THAT(output.Contents(), EndsWith("\nError 75 at pgm-ctr: 203\r\n"));
    EXPECT_EQ(output.Contents().find("tileswap:"), std::string::npos);

    std::string line = errors.Contents();
    ASSERT_THAT(line, EndsWith("\r\n"));
    line.resize(line.size() - 2);
    const std::string start = "tileswap: error 75 (access denied) writing DUKE3D.GRP: ";
    ASSERT_EQ(line.substr(0, start.size()), start) << line;
    // The system's words for a refused access, as one line of plain text.
    const std::string words = line.substr(start.size());
    EXPECT_FALSE(words.empty());
    EXPECT_EQ(words.find_first_of("\r\n"), std::string::npos) << words;
    char system_words[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_ACCESS_DENIED, 0, system_words, sizeof system_words, nullptr);
    EXPECT_EQ(std::string(system_words).rfind(words, 0), 0u)
        << "\"" << words << "\" against \"" << system_words << "\"";
  }
  SetFileAttributesW(L"DUKE3D.GRP", FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove(output_path);
  std::filesystem::remove(error_path);
}

// One run at a time in a folder: a first add that waits for its key (on a
// console, where a key is awaited) holds its claim, so a restore started
// meanwhile ends at once with 70 and touches nothing; once the first is
// killed, the claim is gone with it.
TEST(WindowsProgramTest, ASecondRunMeanwhileEndsWithSeventyAndAKilledRunBlocksNothing) {
  ScratchFolder folder;
  const Bytes archive = PatternBytes(kRegionStart + kRegionLength + 99, 3);
  WriteWholeFile("DUKE3D.GRP", archive);
  WriteWholeFile("TILESWAP.DA1", PatternBytes(kRegionLength, 11));
  const std::filesystem::path second_path = OutputPath("tileswap-second");
  const std::filesystem::path third_path = OutputPath("tileswap-third");
  {
    ScreenBuffer buffer;
    ConsoleInput keys;  // never a key: the first run waits, holding its claim
    FlushConsoleInputBuffer(keys.Handle());
    std::optional<ChildProgram> first;
    first.emplace(L"a", folder.Path(), keys.Handle(), buffer.Handle());
    auto waits_for_its_key = [&buffer] {
      for (int row = 0; row < buffer.WindowRows(); ++row) {
        if (buffer.RowText(row) == L"Press a key...") return true;
      }
      return false;
    };
    while (first->Running() && !waits_for_its_key())
      Sleep(20);
    ASSERT_TRUE(first->Running());
    const Bytes added = ReadWholeFile("DUKE3D.GRP");

    {
      OutputFile second_output(second_path);
      InputPipe input;
      input.CloseWriter();
      ChildProgram second(L"r", folder.Path(), input.read, second_output.Handle());
      EXPECT_EQ(second.Wait(), 3u);
      EXPECT_THAT(second_output.Contents(), HasSubstr("Error 70 at pgm-ctr: 400"));
    }
    EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), added) << "the second run touched nothing";

    first.reset();  // killed while it holds the claim
    {
      OutputFile third_output(third_path);
      InputPipe input;
      input.CloseWriter();
      ChildProgram third(L"r", folder.Path(), input.read, third_output.Handle());
      EXPECT_EQ(third.Wait(), 0u) << third_output.Contents();
    }
    EXPECT_EQ(ReadWholeFile("DUKE3D.GRP"), archive);
  }
  for (const auto& path : {second_path, third_path})
    std::filesystem::remove(path);
}

// The control events reach every process of the console, the test's too.
std::atomic<bool> test_saw_the_event{false};
BOOL WINAPI NoteControlEvent(DWORD) {
  test_saw_the_event.store(true);
  return TRUE;
}

TEST(WindowsProgramTest, StopRequestWhileWaitingForTheKeyEndsTheRunWith130) {
  ScratchFolder folder;
  ScreenBuffer buffer;
  ConsoleInput input;
  FlushConsoleInputBuffer(input.Handle());
  ChildProgram child(L"?", folder.Path(), input.Handle(), buffer.Handle());
  // The control handler was set up before anything was shown; the pause
  // between looks decides nothing.
  while (child.Running() && buffer.RowText(14) != L"Press a key...")
    Sleep(20);
  ASSERT_TRUE(child.Running());

  SetConsoleCtrlHandler(NoteControlEvent, TRUE);
  // Wine cannot send Ctrl+Break; the control event that it can send
  // reaches the same handler.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_EQ(child.Wait(), 130u);
  while (!test_saw_the_event.load())
    Sleep(20);
  SetConsoleCtrlHandler(NoteControlEvent, FALSE);
}

TEST(WindowsProgramTest, OutputToAFileLeavesTheConsoleInputAloneAndWaitsForNoKey) {
  ScratchFolder folder;
  ConsoleInput input;
  FlushConsoleInputBuffer(input.Handle());
  input.Type({KeyDown('X', 'x'), KeyUp('X', 'x')});
  DWORD mode_before = 0;
  ASSERT_TRUE(GetConsoleMode(input.Handle(), &mode_before));
  const std::filesystem::path output_path = OutputPath("tileswap-console-input");
  {
    OutputFile output(output_path);
    ChildProgram child(L"?", folder.Path(), input.Handle(), output.Handle());
    EXPECT_EQ(child.Wait(), 0u);
    EXPECT_THAT(output.Contents(), EndsWith("Press a key...\r\n"));
  }
  std::filesystem::remove(output_path);
  EXPECT_EQ(input.EventsWaiting(), 2u) << "the key typed before the run was read";
  DWORD mode_after = 0;
  ASSERT_TRUE(GetConsoleMode(input.Handle(), &mode_after));
  EXPECT_EQ(mode_after, mode_before);
}

}  // namespace
}  // namespace tileswap::testing
