// Standard output on Windows as the plain display's byte sink.
#pragma once

#include <windows.h>

#include <string_view>

#include "services/console/byte_sink.h"

namespace tileswap::console {

// Writes all of `bytes` to `file` with WriteFile, request after request,
// until they are written or a request fails or writes nothing.
void WriteWhole(HANDLE file, std::string_view bytes);

// A handle written with WriteFile so that nothing is buffered, each line
// ended with CR LF, as Windows text files are (older editors show a file of
// LF alone as one long line). A closed pipe loses the screen; the run (and
// its files) go on.
class OutputSink final : public ByteSink {
 public:
  explicit OutputSink(HANDLE output) : output_(output) {}
  void Write(std::string_view bytes) override;

 private:
  HANDLE output_;
};

}  // namespace tileswap::console
