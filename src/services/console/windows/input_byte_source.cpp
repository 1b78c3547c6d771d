#include "services/console/windows/input_byte_source.h"

namespace tileswap::console {

namespace {

// How often a wait on a pipe looks for bytes: a pipe cannot be waited on
// together with the stop request's event.
constexpr std::chrono::milliseconds kPipePoll{20};

}  // namespace

InputByteSource::InputByteSource(HANDLE input, HANDLE stop_wake)
    : input_(input), stop_wake_(stop_wake) {
  if (input_ == nullptr || input_ == INVALID_HANDLE_VALUE) {
    missing_ = true;
  } else {
    is_pipe_ = GetFileType(input_) == FILE_TYPE_PIPE;
  }
}

ByteSource::Wait InputByteSource::WaitReadable(const std::atomic<bool>& stop_pending,
                                               std::optional<std::chrono::milliseconds> gap) {
  std::chrono::milliseconds waited{0};
  for (;;) {
    if (stop_pending.load()) return Wait::Stopped;
    // A file is always readable, and so is a missing input: the read finds
    // the end.
    if (missing_ || !is_pipe_) return Wait::Readable;
    DWORD available = 0;
    // A pipe whose writer is gone fails the peek: the read finds the end.
    if (!PeekNamedPipe(input_, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return Wait::Readable;
    }
    if (gap && waited >= *gap) return Wait::QuietMoment;
    if (WaitForSingleObject(stop_wake_, static_cast<DWORD>(kPipePoll.count())) == WAIT_OBJECT_0) {
      return Wait::Interrupted;
    }
    waited += kPipePoll;
  }
}

ByteSource::Read InputByteSource::ReadByte() {
  unsigned char byte = 0;
  DWORD count = 0;
  if (!missing_ && ReadFile(input_, &byte, 1, &count, nullptr) && count == 1) {
    return {Read::Kind::Byte, byte};
  }
  // The end of a file, a closed pipe or a read error.
  return {Read::Kind::Ended};
}

}  // namespace tileswap::console
