/*
 * Runs and collects child processes for tests. StartInChild resets signals and descriptors,
 * changes folder and execs, and never returns. WaitForChild, EndedChild and KillChild reap the
 * child. The read helpers drain a descriptor such as its output pipe.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace tileswap::testing {

namespace {

// A normal exit gives the exit code, and death by a signal gives its number negated: SIGKILL (9)
// gives -9.
int StatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
}

}  // namespace

// Reads errno, so it must be called before anything else can change it.
void FailHarness(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// pointers_ points into texts_'s own strings, ending in nullptr as execve requires for argv and
// envp.
ExecStrings::ExecStrings(std::vector<std::string> texts) : texts_(std::move(texts)) {
  for (std::string& text : texts_)
    pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

void StartInChild(const char* folder, char* const* argv, char* const* envp) {
  // Ignored dispositions and the signal mask survive execve, so both are reset to give the new
  // program a default start.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::signal(signal_number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  ::closefrom(3);
  // Exit codes 126 and 127 tell a failed chdir from a failed execve, as shells do.
  if (::chdir(folder) != 0) _exit(126);
  ::execve(argv[0], argv, envp != nullptr ? envp : environ);
  _exit(127);
}

int WaitForChild(pid_t child) {
  int status = 0;
  // Retries only when interrupted; any other failure throws.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) FailHarness("waitpid");
  }
  return StatusOf(status);
}

std::optional<int> EndedChild(pid_t child) {
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child runs and -1 on error; both give nullopt.
  if (::waitpid(child, &status, WNOHANG) != child) return std::nullopt;
  return StatusOf(status);
}

void KillChild(pid_t child, bool whole_group) {
  ::kill(whole_group ? -child : child, SIGKILL);
  int status = 0;
  // Reaps the killed child so no zombie remains; errors other than EINTR end the loop silently.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Appends at most 4096 bytes and returns their count; 0 stands for end of file, an error, or no
// data on a nonblocking descriptor.
std::size_t ReadOnce(int descriptor, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count > 0) {
      into.append(buffer, static_cast<std::size_t>(count));
      return static_cast<std::size_t>(count);
    }
    if (count < 0 && errno == EINTR) continue;
    return 0;
  }
}

void ReadToEnd(int descriptor, std::string& into) {
  while (ReadOnce(descriptor, into) > 0) {
  }
}

// Nonblocking for a moment, so ReadToEnd stops when the pipe is empty instead of waiting for a
// writer; the old flags are then restored.
void ReadWhatIsThere(int descriptor, std::string& into) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  ReadToEnd(descriptor, into);
  ::fcntl(descriptor, F_SETFL, flags);
}

}  // namespace tileswap::testing
