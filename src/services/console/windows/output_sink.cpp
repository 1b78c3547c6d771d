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

void WriteWhole(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void OutputSink::Write(std::string_view bytes) {
  WriteWhole(output_, WithWindowsLineEnds(bytes));
}

}  // namespace tileswap::console
