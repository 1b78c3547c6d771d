// A stop request ends the real program by the very signal that asked for
// it, once the terminal is given back, so that the shell that started it
// sees how it ended (and a script can stop when its user stops it): 128
// and the signal's number, as for any program a signal ends. Ctrl+\ asks
// for a core file by default; a user's stop request writes none.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "end_to_end/run_support.h"
#include "support/pty_terminal.h"

namespace tileswap::end_to_end {
namespace {

using testing::PtyTerminal;

struct StopCase {
  const char* name;
  int signal_number;
  int shell_status;
};

void PrintTo(const StopCase& test, std::ostream* out) {
  *out << test.name;
}

// The first child of `parent`: the program its shell started.
pid_t ChildOf(pid_t parent) {
  const std::string id = std::to_string(parent);
  std::ifstream children("/proc/" + id + "/task/" + id + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// Where the system writes a core file: a name in the crashing program's
// folder, or nothing when it hands the core to a program of its own.
std::optional<std::string> CoreFileName() {
  std::ifstream pattern("/proc/sys/kernel/core_pattern");
  std::string name;
  if (!std::getline(pattern, name) || name.empty() || name[0] == '|' ||
      name.find('/') != std::string::npos) {
    return std::nullopt;
  }
  return name.substr(0, name.find('%'));
}

class StopStatus : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopStatus, TheShellSeesTheSignalAndNoCoreIsWritten) {
  const StopCase& test = GetParam();
  TemporaryFolder folder;
  // The shell allows core files, so that one would be written if the
  // program left it to the signal's default.
  PtyTerminal terminal(
      "/bin/sh", {"-c", "ulimit -c unlimited; \"$0\"; echo \"[status $?]\"", kProgram.string()},
      folder.Path());
  ASSERT_TRUE(terminal.WaitForText("Press a key..."));
  const pid_t program = ChildOf(terminal.Pid());
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, test.signal_number), 0);
  const std::string status = "[status " + std::to_string(test.shell_status) + "]";
  EXPECT_TRUE(terminal.WaitForText(status)) << terminal.Screen().ScreenText();
  EXPECT_EQ(terminal.WaitForExit(), 0);

  const auto core = CoreFileName();
  if (!core) {
    GTEST_SKIP() << "the system hands core files to a program of its own (core_pattern), "
                    "so none would be seen in the folder";
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(*core))
        << "a core file was written: " << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, StopStatus,
                         ::testing::Values(StopCase{"Interrupt", SIGINT, 130},
                                           StopCase{"Terminate", SIGTERM, 143},
                                           StopCase{"HangUp", SIGHUP, 129},
                                           StopCase{"Quit", SIGQUIT, 131}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tileswap::end_to_end
