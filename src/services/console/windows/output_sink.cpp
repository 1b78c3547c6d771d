#include "services/console/windows/output_sink.h"

#include <string>

namespace tileswap::console {

namespace {

// Every line feed of the display's lines as CR LF, Windows' line end.
std::string WithWindowsLineEnds(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 8);
  for (const char byte : bytes) {
    if (byte == '\n') text += '\r';
    text += byte;
  }
  return text;
}

}  // namespace

void OutputSink::Write(std::string_view bytes) {
  const std::string text = WithWindowsLineEnds(bytes);
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(output_, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    rest.remove_prefix(written);
  }
}

}  // namespace tileswap::console
