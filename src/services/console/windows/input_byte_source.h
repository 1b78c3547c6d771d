// Standard input on Windows as bytes, when it is a pipe or a file rather
// than the console. A wait ends early when the stop request's event is set.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "services/console/byte_source.h"

namespace tileswap::console {

// The bytes of a pipe or a file.
class InputByteSource final : public ByteSource {
 public:
  // `input` may be missing (INVALID_HANDLE_VALUE or null): no input at all.
  // `stop_wake` is set whenever a stop is requested.
  InputByteSource(HANDLE input, HANDLE stop_wake);

  Wait WaitReadable(const std::atomic<bool>& stop_pending,
                    std::optional<std::chrono::milliseconds> gap) override;
  Read ReadByte() override;
  // A pipe or a file keeps its bytes.
  void DiscardWaiting() override {}

 private:
  HANDLE input_;
  HANDLE stop_wake_;
  bool missing_ = false;
  bool is_pipe_ = false;
};

}  // namespace tileswap::console
