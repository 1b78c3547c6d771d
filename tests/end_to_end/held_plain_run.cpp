#include "end_to_end/held_plain_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/child_process.h"

namespace tileswap::end_to_end {

namespace {

const std::string kStrace = "/usr/bin/strace";
// What strace logs once the program has stopped at the injected signal.
constexpr std::string_view kStoppedLine = "--- stopped by SIGSTOP ---";

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::optional<std::string> HeldPlainRun::WhyUnavailable() {
  if (std::system((kStrace + " -f -qq -o /dev/null /bin/true >/dev/null 2>&1").c_str()) != 0) {
    return kStrace + " is missing or may not trace here (ptrace forbidden)";
  }
  return std::nullopt;
}

HeldPlainRun::HeldPlainRun(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, PlainInput input,
                           const std::string& read_from, int stop_at_read,
                           const std::vector<std::string>& launcher) {
  const std::string log = (trace_folder_.Path() / "trace").string();
  // The path as strace resolves it, so that it has nothing to say about it.
  const std::string counted = std::filesystem::canonical(folder / read_from).string();
  const std::string injection =
      "inject=pread64:signal=SIGSTOP:when=" + std::to_string(stop_at_read);
  // The leak checker of a sanitized build cannot work in a traced process.
  std::vector<std::string> texts = {"/usr/bin/env", "ASAN_OPTIONS=detect_leaks=0",
                                    kStrace,        "-qq",
                                    "-o",           log,
                                    "-P",           counted,
                                    "-e",           "trace=pread64",
                                    "-e",           injection,
                                    "--",           kProgram.string()};
  texts.insert(texts.end() - 1, launcher.begin(), launcher.end());
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& text : texts)
    argv.push_back(text.data());
  argv.push_back(nullptr);
  const std::string folder_text = folder.string();

  int slave = -1;
  if (input == PlainInput::Terminal) {
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    if (::tcgetattr(slave, &settings_before_) != 0) Fail("tcgetattr");
  }
  int output_pipe[2];
  if (::pipe(output_pipe) != 0) Fail("pipe");
  child_ = ::fork();
  if (child_ < 0) Fail("fork");
  if (child_ == 0) {
    ::setsid();
    if (input == PlainInput::Terminal) {
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
    } else {
      ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
    }
    ::dup2(output_pipe[1], STDOUT_FILENO);
    ::dup2(output_pipe[1], STDERR_FILENO);
    testing::StartInChild(folder_text.c_str(), argv.data());
  }
  if (slave >= 0) ::close(slave);
  ::close(output_pipe[1]);
  output_ = output_pipe[0];
}

HeldPlainRun::~HeldPlainRun() {
  if (!reaped_) {
    ::kill(-child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(output_);
  if (master_ >= 0) ::close(master_);
}

std::optional<std::string> HeldPlainRun::OutputWhenStopped() {
  const std::filesystem::path log = trace_folder_.Path() / "trace";
  // strace writes the line once the stop has taken effect; the pause
  // between looks only spares the processor, it decides nothing.
  while (ReadText(log).find(kStoppedLine) == std::string::npos) {
    if (Ended()) return std::nullopt;
    ReadWhatIsThere();
    ::usleep(2000);
  }
  ReadWhatIsThere();
  return run_.output;
}

void HeldPlainRun::Continue() {
  if (::kill(-child_, SIGCONT) != 0) Fail("kill");
}

PipedRun HeldPlainRun::Finish() {
  const int flags = ::fcntl(output_, F_GETFL);
  ::fcntl(output_, F_SETFL, flags & ~O_NONBLOCK);
  testing::ReadToEnd(output_, run_.output);
  if (!reaped_) {
    run_.status = testing::WaitForChild(child_);
    reaped_ = true;
  }
  return run_;
}

termios HeldPlainRun::SettingsNow() const {
  termios settings{};
  if (master_ < 0 || ::tcgetattr(master_, &settings) != 0) Fail("tcgetattr");
  return settings;
}

void HeldPlainRun::ReadWhatIsThere() {
  char buffer[4096];
  const int flags = ::fcntl(output_, F_GETFL);
  ::fcntl(output_, F_SETFL, flags | O_NONBLOCK);
  for (;;) {
    const ssize_t count = ::read(output_, buffer, sizeof buffer);
    if (count > 0) {
      run_.output.append(buffer, static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    break;
  }
  ::fcntl(output_, F_SETFL, flags);
}

bool HeldPlainRun::Ended() {
  if (reaped_) return true;
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) != child_) return false;
  reaped_ = true;
  run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return true;
}

}  // namespace tileswap::end_to_end
