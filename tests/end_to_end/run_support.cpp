#include "end_to_end/run_support.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/child_process.h"
#include "support/expected_screens.h"

namespace tileswap::end_to_end {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

std::vector<std::string> ScreenRows(const std::vector<std::string>& from_row_8) {
  return testing::ScreenWith(from_row_8);
}

std::vector<std::string> UsageRows(bool unknown_command) {
  std::vector<std::string> rows;
  if (unknown_command) rows.push_back("Unknown command");
  rows.insert(rows.end(), testing::UsageLines().begin(), testing::UsageLines().end());
  return testing::WithClosing(rows);
}

std::vector<std::string> OperationRows(const std::vector<std::string>& lines) {
  return testing::WithClosing(lines);
}

PipedProgram::PipedProgram(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, std::optional<std::string> input,
                           bool keep_input_open, const std::vector<std::string>& launcher) {
  std::vector<std::string> texts = launcher;
  texts.push_back(kProgram.string());
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string folder_text = folder.string();

  int output_pipe[2];
  if (::pipe(output_pipe) != 0) Fail("pipe");
  int error_pipe[2];
  if (::pipe(error_pipe) != 0) Fail("pipe");
  int input_pipe[2] = {-1, -1};
  if (input && ::pipe(input_pipe) != 0) Fail("pipe");
  child_ = ::fork();
  if (child_ < 0) Fail("fork");
  if (child_ == 0) {
    const int stdin_source = input ? input_pipe[0] : ::open("/dev/null", O_RDONLY);
    ::dup2(stdin_source, STDIN_FILENO);
    ::dup2(output_pipe[1], STDOUT_FILENO);
    ::dup2(error_pipe[1], STDERR_FILENO);
    // The program's own session: no controlling terminal to find.
    ::setsid();
    testing::StartInChild(folder_text.c_str(), argv.data());
  }
  ::close(output_pipe[1]);
  output_ = output_pipe[0];
  ::close(error_pipe[1]);
  errors_ = error_pipe[0];
  if (input) {
    ::close(input_pipe[0]);
    input_ = input_pipe[1];
    if (!input->empty() && ::write(input_, input->data(), input->size()) < 0) Fail("write");
    if (!keep_input_open) {
      ::close(input_);
      input_ = -1;
    }
  }
}

PipedProgram::~PipedProgram() {
  if (!reaped_) {
    ::kill(child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (input_ >= 0) ::close(input_);
  ::close(output_);
  ::close(errors_);
}

bool PipedProgram::WaitForOutput(std::string_view text) {
  while (run_.output.find(text) == std::string::npos) {
    if (!ReadSome()) return false;
  }
  return true;
}

void PipedProgram::Signal(int signal_number) {
  if (::kill(child_, signal_number) != 0) Fail("kill");
}

PipedRun PipedProgram::Finish() {
  while (ReadSome()) {
  }
  // Standard error holds a line at most: its pipe never fills while the
  // output is read first.
  testing::ReadToEnd(errors_, run_.errors);
  if (!reaped_) {
    run_.status = testing::WaitForChild(child_);
    reaped_ = true;
  }
  return run_;
}

bool PipedProgram::ReadSome() {
  if (output_ended_) return false;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count > 0) {
      run_.output.append(buffer, static_cast<std::size_t>(count));
      return true;
    }
    if (count < 0 && errno == EINTR) continue;
    output_ended_ = true;
    return false;
  }
}

}  // namespace tileswap::end_to_end
