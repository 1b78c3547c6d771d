/*
 * Runs the program under strace, with a pseudo-terminal or /dev/null as its input and one pipe for
 * its output and error, so a test can look at it while strace holds it stopped. The constructor
 * forks. OutputWhenStopped polls strace's log for the stop line while draining the pipe, Continue
 * resumes the process group, and Finish reads the rest of the output and reaps the child. run_
 * collects output across these calls. reaped_ is shared by Ended, Finish and the destructor so
 * that the child is waited for once and is killed only while unreaped.
 */
#include "end_to_end/held_plain_run.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/child_process.h"

namespace tileswap::end_to_end {

using testing::FailHarness;

namespace {

// What strace logs once the program has stopped at the injected signal.
constexpr std::string_view kStoppedLine = "--- stopped by SIGSTOP ---";

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

HeldPlainRun::HeldPlainRun(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder, PlainInput input,
                           const std::string& read_from, int stop_at_read,
                           const std::vector<std::string>& launcher) {
  const std::string log = (trace_folder_.Path() / "trace").string();
  // The path as strace resolves it, so that it has nothing to say about it.
  const std::string counted = std::filesystem::canonical(folder / read_from).string();
  // With stop_at_read 3 this is "when=3": SIGSTOP at the third pread64 of that file.
  const std::string injection =
      "inject=pread64:signal=SIGSTOP:when=" + std::to_string(stop_at_read);
  // strace runs the caller's launcher, which runs the program.
  std::vector<std::string> launchers =
      UnderStrace({"-qq", "-o", log, "-P", counted, "-e", "trace=pread64", "-e", injection});
  launchers.insert(launchers.end(), launcher.begin(), launcher.end());
  const testing::ExecStrings argv(ProgramCommand(launchers, arguments));
  const std::string folder_text = folder.string();

  // slave stays -1 for PlainInput::Nothing, which skips the close below.
  int slave = -1;
  if (input == PlainInput::Terminal) {
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) FailHarness("openpty");
    if (::tcgetattr(slave, &settings_before_) != 0) FailHarness("tcgetattr");
  }
  int output_pipe[2];
  if (::pipe(output_pipe) != 0) FailHarness("pipe");
  child_ = ::fork();
  if (child_ < 0) FailHarness("fork");
  // setsid makes the child a session leader, which TIOCSCTTY needs, and makes -child_ name its
  // whole process group for Continue.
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
    testing::StartInChild(folder_text.c_str(), argv.Data());
  }
  // The parent drops its copies of the slave and the write end so that reading the pipe can see
  // its end once the run's side closes.
  if (slave >= 0) ::close(slave);
  ::close(output_pipe[1]);
  output_ = output_pipe[0];
}

HeldPlainRun::~HeldPlainRun() {
  // Once reaped, the pid may belong to another process, so it is killed only before then.
  if (!reaped_) testing::KillChild(child_, true);
  ::close(output_);
  if (master_ >= 0) ::close(master_);
}

std::optional<std::string> HeldPlainRun::OutputWhenStopped() {
  const std::filesystem::path log = trace_folder_.Path() / "trace";
  // strace writes the line once the stop has taken effect; the pause
  // between looks only spares the processor, it decides nothing.
  while (ReadText(log).find(kStoppedLine) == std::string::npos) {
    // If the run ends before the stop, Ended records its status and no output is given.
    if (Ended()) return std::nullopt;
    // Draining each round keeps a full pipe from blocking the program's writes before it reaches
    // the stopped read.
    testing::ReadWhatIsThere(output_, run_.output);
    ::usleep(2000);
  }
  // One last read collects what was written just before the stop.
  testing::ReadWhatIsThere(output_, run_.output);
  return run_.output;
}

void HeldPlainRun::Continue() {
  // A negative pid signals the whole group led by strace, so the program is reached too.
  if (::kill(-child_, SIGCONT) != 0) FailHarness("kill");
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
  // This always fails for PlainInput::Nothing, where master_ stays -1.
  if (master_ < 0 || ::tcgetattr(master_, &settings) != 0) FailHarness("tcgetattr");
  return settings;
}

bool HeldPlainRun::Ended() {
  if (reaped_) return true;
  // An empty result means the child is still running.
  const std::optional<int> status = testing::EndedChild(child_);
  if (!status) return false;
  reaped_ = true;
  run_.status = *status;
  return true;
}

}  // namespace tileswap::end_to_end
