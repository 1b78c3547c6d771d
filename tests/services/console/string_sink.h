// A byte sink that keeps what a display sends, for looking at it afterwards.
#pragma once

#include <string>
#include <string_view>

#include "services/console/byte_sink.h"

namespace tileswap::console {

class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    bytes_ += bytes;
    ++writes_;
  }
  // The bytes since the last Take.
  std::string Take() {
    std::string taken = bytes_.substr(taken_up_to_);
    taken_up_to_ = bytes_.size();
    return taken;
  }
  const std::string& All() const { return bytes_; }
  int Writes() const { return writes_; }

 private:
  std::string bytes_;
  std::size_t taken_up_to_ = 0;
  int writes_ = 0;
};

}  // namespace tileswap::console
