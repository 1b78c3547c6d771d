/*
 * Helpers the end-to-end tests share: the screen rows they expect, a check and a launcher for
 * strace, and PipedProgram, which runs the built program with its output and standard error on
 * pipes. The constructor forks; the child redirects its standard streams and starts the program in
 * the folder, while the parent keeps the read ends and writes any input. WaitForOutput and Finish
 * both go through ReadSome, which adds to the same stored output, and Finish then reads standard
 * error and waits for the exit; the destructor ends a child that was never waited for.
 */
#include "end_to_end/run_support.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "support/child_process.h"
#include "support/expected_screens.h"

namespace tileswap::end_to_end {

using testing::FailHarness;

std::vector<std::string> UsageRows(bool unknown_command) {
  std::vector<std::string> rows;
  if (unknown_command) rows.push_back("Unknown command");
  rows.insert(rows.end(), testing::UsageLines().begin(), testing::UsageLines().end());
  return testing::WithClosing(rows);
}

std::vector<std::string> OperationRows(const std::vector<std::string>& lines) {
  return testing::WithClosing(lines);
}

// Trailing line ends are removed first, so "a\nb\n\n" gives "b"; with no line end left, rfind
// gives npos, npos + 1 wraps to 0 and the whole text is returned.
std::string LastLine(std::string output) {
  while (!output.empty() && output.back() == '\n')
    output.pop_back();
  return output.substr(output.rfind('\n') + 1);
}

std::optional<std::string> WhyStraceCannotTrace() {
  // Traces /bin/true, so a nonzero status means strace itself is missing or may not attach.
  if (std::system((kStrace + " -f -qq -o /dev/null /bin/true >/dev/null 2>&1").c_str()) != 0) {
    return kStrace + " is missing or may not trace here (ptrace forbidden)";
  }
  return std::nullopt;
}

std::vector<std::string> ProgramCommand(const std::vector<std::string>& launcher,
                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> command = launcher;
  command.push_back(kProgram.string());
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

std::vector<std::string> UnderStrace(const std::vector<std::string>& options) {
  // env sets the variable for strace, which the traced program inherits; the closing "--" stops
  // strace from taking the program's path as an option of its own.
  std::vector<std::string> launcher = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0", kStrace};
  launcher.insert(launcher.end(), options.begin(), options.end());
  launcher.push_back("--");
  return launcher;
}

PipedProgram::PipedProgram(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, std::optional<std::string> input,
                           bool keep_input_open, const std::vector<std::string>& launcher) {
  const testing::ExecStrings argv(ProgramCommand(launcher, arguments));
  const std::string folder_text = folder.string();

  int output_pipe[2];
  if (::pipe(output_pipe) != 0) FailHarness("pipe");
  int error_pipe[2];
  if (::pipe(error_pipe) != 0) FailHarness("pipe");
  int input_pipe[2] = {-1, -1};
  if (input && ::pipe(input_pipe) != 0) FailHarness("pipe");
  child_ = ::fork();
  if (child_ < 0) FailHarness("fork");
  if (child_ == 0) {
    // Without input, standard input is /dev/null so any read of it ends at once.
    const int stdin_source = input ? input_pipe[0] : ::open("/dev/null", O_RDONLY);
    ::dup2(stdin_source, STDIN_FILENO);
    ::dup2(output_pipe[1], STDOUT_FILENO);
    ::dup2(error_pipe[1], STDERR_FILENO);
    // The program's own session: no controlling terminal to find.
    ::setsid();
    testing::StartInChild(folder_text.c_str(), argv.Data());
  }
  ::close(output_pipe[1]);
  output_ = output_pipe[0];
  ::close(error_pipe[1]);
  errors_ = error_pipe[0];
  if (input) {
    ::close(input_pipe[0]);
    input_ = input_pipe[1];
    if (!input->empty() && ::write(input_, input->data(), input->size()) < 0) FailHarness("write");
    // Left open, the child's reads of standard input wait rather than end.
    if (!keep_input_open) {
      ::close(input_);
      input_ = -1;
    }
  }
}

PipedProgram::~PipedProgram() {
  // Runs only when Finish never waited, so the child is not left running.
  if (!reaped_) testing::KillChild(child_);
  if (input_ >= 0) ::close(input_);
  ::close(output_);
  ::close(errors_);
}

bool PipedProgram::WaitForOutput(std::string_view text) {
  // The whole stored output is searched after each read, so text that arrived split over two reads
  // is still found.
  while (run_.output.find(text) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

void PipedProgram::Signal(int signal_number) {
  if (::kill(child_, signal_number) != 0) FailHarness("kill");
}

PipedRun PipedProgram::Finish() {
  while (ReadSome()) {
  }
  // Standard error holds a line at most: its pipe never fills while the
  // output is read first.
  testing::ReadToEnd(errors_, run_.errors);
  // Finish may be called again; the status kept from the first wait is returned.
  if (!reaped_) {
    run_.status = testing::WaitForChild(child_);
    reaped_ = true;
  }
  return run_;
}

bool PipedProgram::ReadSome() {
  if (output_ended_) return false;
  if (testing::ReadOnce(output_, run_.output) > 0) return true;
  // Once a read returns nothing, later calls return false without reading again.
  output_ended_ = true;
  return false;
}

}  // namespace tileswap::end_to_end
