// A run of the built program with its standard output and error a pipe,
// held in the middle: strace stops it with SIGSTOP at one of its reads, the
// test looks at what it wrote and at its terminal, and lets it go on.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/run_support.h"

namespace tileswap::end_to_end {

// Where the run's standard input comes from.
enum class PlainInput {
  Terminal,  // a new pseudo-terminal, also its controlling terminal: the
             // run of "tileswap A > log" typed at a shell
  Nothing,   // /dev/null
};

class HeldPlainRun {
 public:
  // Why runs cannot be held here (no strace, or tracing forbidden), if so.
  static std::optional<std::string> WhyUnavailable() { return WhyStraceCannotTrace(); }

  // Starts the program under strace, which stops it at its
  // `stop_at_read`-th pread64 (1-based) of the file `read_from` in `folder`
  // (reads of other files, such as a sanitizer's, do not count). A
  // `launcher` (a full path and its arguments) runs the program for
  // strace, e.g. to run it as another user.
  HeldPlainRun(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
               PlainInput input, const std::string& read_from, int stop_at_read,
               const std::vector<std::string>& launcher = {});
  // Kills the run if it still goes on.
  ~HeldPlainRun();
  HeldPlainRun(const HeldPlainRun&) = delete;
  HeldPlainRun& operator=(const HeldPlainRun&) = delete;

  // Waits until strace reports the program stopped, and gives everything
  // that the program wrote until then; nothing when the run ended first.
  std::optional<std::string> OutputWhenStopped();
  // Lets the stopped program go on.
  void Continue();
  // Reads the rest of the output and waits for the end of the run.
  PipedRun Finish();

  // The terminal's settings before the start and now (PlainInput::Terminal).
  const termios& SettingsBeforeStart() const { return settings_before_; }
  termios SettingsNow() const;

 private:
  bool Ended();

  TemporaryFolder trace_folder_;
  pid_t child_ = -1;  // strace, leader of the run's session and process group
  int output_ = -1;
  int master_ = -1;
  termios settings_before_{};
  bool reaped_ = false;
  PipedRun run_;
};

}  // namespace tileswap::end_to_end
