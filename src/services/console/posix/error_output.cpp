// The line for standard error on a Unix system: its bytes as they are (the
// system's words come in the locale's own encoding) and a line feed.
#include <cstdio>

#include "services/console/console_platform.h"

namespace tileswap::console {

void WriteErrorLine(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace tileswap::console
