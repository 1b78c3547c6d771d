// The built tileswap.exe as a user runs it: drawing its screen into a real
// console screen buffer, patching files with its output going to a file,
// and stopped by a control event while it waits for its key.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>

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
    EXPECT_THAT(text, HasSubstr("The IMPS have been added!\n"));
    EXPECT_THAT(text, EndsWith("Press a key...\n"));
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "plain lines only";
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

// One run at a time in a folder: a first add that waits for its key holds
// its claim, so a restore started meanwhile ends at once with 70 and touches
// nothing; once the first is killed, the claim is gone with it.
TEST(WindowsProgramTest, ASecondRunMeanwhileEndsWithSeventyAndAKilledRunBlocksNothing) {
  ScratchFolder folder;
  const Bytes archive = PatternBytes(kRegionStart + kRegionLength + 99, 3);
  WriteWholeFile("DUKE3D.GRP", archive);
  WriteWholeFile("TILESWAP.DA1", PatternBytes(kRegionLength, 11));
  const std::filesystem::path first_path = OutputPath("tileswap-first");
  const std::filesystem::path second_path = OutputPath("tileswap-second");
  const std::filesystem::path third_path = OutputPath("tileswap-third");
  {
    OutputFile first_output(first_path);
    InputPipe silent;  // never a key: the first run waits, holding its claim
    std::optional<ChildProgram> first;
    first.emplace(L"a", folder.Path(), silent.read, first_output.Handle());
    while (first->Running() && first_output.Contents().find("Press a key...") == std::string::npos)
      Sleep(20);
    ASSERT_TRUE(first->Running()) << first_output.Contents();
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
  for (const auto& path : {first_path, second_path, third_path})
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
  ConsoleInput input;
  FlushConsoleInputBuffer(input.Handle());
  const std::filesystem::path output_path = OutputPath("tileswap-stop");
  {
    OutputFile output(output_path);
    ChildProgram child(L"?", folder.Path(), input.Handle(), output.Handle());
    // The plain lines go out as the key wait starts, and the control
    // handler was set up before anything was shown.
    while (child.Running() && output.Contents().find("Press a key...") == std::string::npos)
      Sleep(20);
    ASSERT_TRUE(child.Running()) << output.Contents();

    SetConsoleCtrlHandler(NoteControlEvent, TRUE);
    // Wine cannot send Ctrl+Break; the control event that it can send
    // reaches the same handler.
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    EXPECT_EQ(child.Wait(), 130u);
    while (!test_saw_the_event.load())
      Sleep(20);
    SetConsoleCtrlHandler(NoteControlEvent, FALSE);
  }
  std::filesystem::remove(output_path);
}

}  // namespace
}  // namespace tileswap::testing
