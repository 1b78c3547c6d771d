// Where a display's bytes go: the terminal or pipe in the program, a string
// in tests.
#pragma once

#include <string_view>

namespace tileswap::console {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Hands all of `bytes` on before it returns; a failure is the sink's own
  // business (the run goes on without its screen).
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace tileswap::console
