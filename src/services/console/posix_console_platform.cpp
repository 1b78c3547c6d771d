// The console on a Unix system: a colour terminal through ANSI sequences
// when standard output is a terminal, plain lines otherwise; keys from
// standard input, in raw mode when it is a terminal; the stop request from
// the signals a user sends to stop a program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "services/console/ansi_display.h"
#include "services/console/byte_sink.h"
#include "services/console/console_platform.h"
#include "services/console/key_decoder.h"
#include "services/console/plain_display.h"

namespace tileswap::console {

namespace {

constexpr int kColumns = 80;
constexpr int kRowsWithoutTerminal = 25;
// How long the rest of an escape sequence may take to arrive before the Esc
// that began it counts as the Esc key.
constexpr long kSequenceGapNanoseconds = 50'000'000;

// The signals by which a user asks a running program to stop.
constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Set by the signal handler, which does nothing else, and read by the
// console between its steps.
std::atomic<bool> stop_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RecordStopRequest(int) {
  stop_pending.store(true);
}

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kStopSignals)
    sigaddset(&set, signal_number);
  return set;
}

// Standard output, written with write() so that nothing is buffered.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(written));
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd ready{fd_, POLLOUT, 0};
        ::poll(&ready, 1, -1);
      } else {
        // A closed pipe or a hung-up terminal: the screen is lost, the run
        // (and its files) go on.
        return;
      }
    }
  }

 private:
  int fd_;
};

enum class WaitResult { Readable, QuietMoment, Interrupted, Stopped };

// Waits until `fd` is readable, the moment `gap_nanoseconds` (if any) has
// passed, or a stop signal arrives. The stop signals are blocked from the
// test of the flag until the wait itself, which unblocks them atomically, so
// a signal in between cannot be missed.
WaitResult WaitReadable(int fd, const std::atomic<bool>& stop,
                        std::optional<long> gap_nanoseconds) {
  const sigset_t stop_signals = StopSignalSet();
  sigset_t outside;
  pthread_sigmask(SIG_BLOCK, &stop_signals, &outside);
  if (stop.load()) {
    pthread_sigmask(SIG_SETMASK, &outside, nullptr);
    return WaitResult::Stopped;
  }
  sigset_t during = outside;
  for (int signal_number : kStopSignals)
    sigdelset(&during, signal_number);
  timespec gap{0, gap_nanoseconds.value_or(0)};
  timespec* timeout = gap_nanoseconds ? &gap : nullptr;
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
  pollfd ready{fd, POLLIN, 0};
  const int outcome = ::ppoll(&ready, 1, timeout, &during);
#else
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(fd, &readable);
  const int outcome = ::pselect(fd + 1, &readable, nullptr, nullptr, timeout, &during);
#endif
  const int wait_error = errno;
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  if (outcome < 0) return wait_error == EINTR ? WaitResult::Interrupted : WaitResult::Readable;
  // A hang-up or a closed descriptor counts as readable: the read then
  // finds the end of the input.
  return outcome == 0 ? WaitResult::QuietMoment : WaitResult::Readable;
}

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}

  std::optional<unsigned char> WaitForKey(const std::atomic<bool>& stop) override {
    for (;;) {
      if (auto key = decoder_.NextKey()) return key;
      // At the end of the input every wait is answered at once, so that a
      // scripted run never hangs.
      if (input_ended_) return 0;
      std::optional<long> gap;
      if (decoder_.MidSequence()) gap = kSequenceGapNanoseconds;
      switch (WaitReadable(fd_, stop, gap)) {
        case WaitResult::Stopped:
        case WaitResult::Interrupted:
          return std::nullopt;
        case WaitResult::QuietMoment:
          decoder_.EndOfBurst();
          break;
        case WaitResult::Readable:
          if (auto byte = ReadByte()) {
            // Off a terminal there are no key sequences: a byte is a key.
            if (!terminal_) return byte;
            decoder_.Feed(*byte);
          }
          break;
      }
    }
  }

  void DiscardWaiting() override {
    if (terminal_) ::tcflush(fd_, TCIFLUSH);
    decoder_.Clear();
  }

 private:
  // One byte at a time, so that the bytes after the key taken stay in the
  // input for whoever reads it next. Nothing when the read was interrupted
  // or the input ended (a closed pipe, the end of a file, a hung-up
  // terminal, a read error).
  std::optional<unsigned char> ReadByte() {
    unsigned char byte = 0;
    const ssize_t count = ::read(fd_, &byte, 1);
    if (count == 1) return byte;
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      return std::nullopt;
    }
    decoder_.EndOfBurst();
    input_ended_ = true;
    return std::nullopt;
  }

  int fd_;
  bool terminal_;
  bool input_ended_ = false;
  KeyDecoder decoder_;
};

// The terminal settings of standard input, raw for the run.
class RawKeyboardMode {
 public:
  explicit RawKeyboardMode(int fd) : fd_(fd) {
    if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
    active_ = true;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    // Signals stay on for Ctrl+\ (the stop request); Ctrl+C and Ctrl+Z
    // become ordinary keys, as do Ctrl+S and Ctrl+Q without flow control.
    raw.c_cc[VINTR] = _POSIX_VDISABLE;
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
    raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps the keys typed before the start.
    ::tcsetattr(fd_, TCSANOW, &raw);
  }

  ~RawKeyboardMode() {
    if (active_) ::tcsetattr(fd_, TCSADRAIN, &saved_);
  }

  RawKeyboardMode(const RawKeyboardMode&) = delete;
  RawKeyboardMode& operator=(const RawKeyboardMode&) = delete;

  bool Active() const {
    return active_;
  }

 private:
  int fd_;
  bool active_ = false;
  termios saved_{};
};

// The stop signals' handlers and an ignored SIGPIPE for the run.
class StopSignals {
 public:
  StopSignals() {
    stop_pending.store(false);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      sigaction(kStopSignals[i], nullptr, &saved_[i]);
      // A signal ignored from the start stays ignored: under nohup a hang-up
      // must not stop the run, nor an interrupt a background job.
      if (saved_[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RecordStopRequest;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;  // file reads and writes go on undisturbed
      sigaction(kStopSignals[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
    const sigset_t stop_signals = StopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &stop_signals, &saved_mask_);
  }

  ~StopSignals() {
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      sigaction(kStopSignals[i], &saved_[i], nullptr);
    }
  }

  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::array<struct sigaction, kStopSignals.size()> saved_{};
  struct sigaction saved_pipe_ {};
  sigset_t saved_mask_{};
};

// Whether the tty sends a carriage return with each line feed written.
bool LineFeedReturns(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  return (settings.c_oflag & OPOST) != 0 && (settings.c_oflag & ONLCR) != 0;
}

int TerminalRows(const winsize& size) {
  return size.ws_row > 0 ? size.ws_row : kRowsWithoutTerminal;
}

class PosixConsolePlatform final : public ConsolePlatform {
 public:
  PosixConsolePlatform()
      : raw_mode_(STDIN_FILENO), keyboard_(STDIN_FILENO, raw_mode_.Active()), sink_(STDOUT_FILENO) {
    winsize size{};
    if (::isatty(STDOUT_FILENO)) {
      if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = winsize{};
      rows_ = TerminalRows(size);
      const int width = size.ws_col > 0 ? size.ws_col : kColumns;
      ansi_.emplace(sink_, width, LineFeedReturns(STDOUT_FILENO));
    } else {
      plain_.emplace(sink_);
    }
  }

  ~PosixConsolePlatform() override {
    // After an unexpected failure the display was never finished: the
    // terminal still gets its colours and cursor (or the pipe its lines).
    if (ansi_) ansi_->Abandon();
    if (plain_) plain_->Abandon();
  }

  int Columns() const override { return kColumns; }
  int Rows() const override { return rows_; }
  Display& GetDisplay() override {
    if (ansi_) return *ansi_;
    return *plain_;
  }
  Keyboard& GetKeyboard() override { return keyboard_; }
  std::atomic<bool>& StopPending() override { return stop_pending; }

 private:
  // Declared first, given back last: the handlers stay until the terminal
  // is restored.
  StopSignals signals_;
  RawKeyboardMode raw_mode_;
  PosixKeyboard keyboard_;
  DescriptorSink sink_;
  int rows_ = kRowsWithoutTerminal;
  std::optional<AnsiDisplay> ansi_;
  std::optional<PlainDisplay> plain_;
};

}  // namespace

std::unique_ptr<ConsolePlatform> ConsolePlatform::Start() {
  return std::make_unique<PosixConsolePlatform>();
}

}  // namespace tileswap::console
