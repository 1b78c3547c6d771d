// What the end-to-end tests share: the built program, a fresh empty folder
// for each run, the screens the program shows, and runs through pipes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/expected_screens.h"
#include "support/scratch_folder.h"

namespace tileswap::end_to_end {

inline const std::filesystem::path kProgram = TILESWAP_BINARY;

// A new empty folder under the system's temporary folder, removed with
// everything in it at the end.
using testing::TemporaryFolder;

// The rows from row 8 for the usage text, alone or after "Unknown command";
// testing::ScreenWith puts the title and the introduction above them.
std::vector<std::string> UsageRows(bool unknown_command);
// The rows from row 8 for an operation's own lines followed by the closing.
std::vector<std::string> OperationRows(const std::vector<std::string>& lines);

// The last line of a run's output, the line ends after it passed over.
std::string LastLine(std::string output);

// A launcher that runs the program as the unprivileged user nobody: root,
// which the tests may run as, ignores the modes of files and folders.
inline const std::vector<std::string> kAsNobody = {"/usr/bin/setpriv", "--reuid=65534",
                                                   "--regid=65534", "--clear-groups", "--"};

// The program's command line: `launcher` (a full path and its arguments,
// run with the program's for its own), the program, `arguments`.
std::vector<std::string> ProgramCommand(const std::vector<std::string>& launcher,
                                        const std::vector<std::string>& arguments);

inline const std::string kStrace = "/usr/bin/strace";
// Why strace cannot trace a program here (it is missing, or ptrace is
// forbidden), if it cannot.
std::optional<std::string> WhyStraceCannotTrace();
// A launcher that runs the program under strace with `options`, the leak
// checker of a sanitized build switched off: it cannot work in a traced
// process.
std::vector<std::string> UnderStrace(const std::vector<std::string>& options);

// A program run with its standard output and its standard error two
// pipes of their own.
struct PipedRun {
  std::string output;
  std::string errors;  // what arrived on standard error
  int status = -1;     // exit status, or minus the signal that ended it
};

// A running program whose standard output is a pipe; its standard input is
// /dev/null, or a pipe that holds `input` and then ends, or (with
// `keep_input_open`) a pipe that never ends. A `launcher` (a full path and
// its arguments) runs the program for it, e.g. to run it as another user.
class PipedProgram {
 public:
  PipedProgram(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
               std::optional<std::string> input, bool keep_input_open = false,
               const std::vector<std::string>& launcher = {});
  ~PipedProgram();
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Reads until the output holds `text`; false when the output ended first.
  bool WaitForOutput(std::string_view text);
  void Signal(int signal_number);
  // The process started: the program, or its launcher.
  pid_t Id() const { return child_; }
  // Reads the rest of the output and of standard error, and waits for the
  // exit.
  PipedRun Finish();

 private:
  bool ReadSome();

  pid_t child_ = -1;
  int output_ = -1;
  int errors_ = -1;
  int input_ = -1;
  bool output_ended_ = false;
  bool reaped_ = false;
  PipedRun run_;
};

}  // namespace tileswap::end_to_end
