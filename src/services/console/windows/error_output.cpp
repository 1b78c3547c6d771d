// The line for standard error on Windows. The line is UTF-8 (the system's
// words in it come so from FormatMessageW): a console gets it as UTF-16, so
// that every character shows as the system wrote it, whatever the console's
// code page; a file or a pipe gets it in the console's code page (the OEM
// code page when the process has no console), as the command-line tools
// write theirs. It ends with CR LF, as Windows text does.
#include <windows.h>

#include <algorithm>
#include <string>

#include "services/console/console_platform.h"
#include "services/console/windows/output_sink.h"

namespace tileswap::console {

namespace {

std::wstring Utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// `text` in the code page `code_page`; a character it lacks becomes its
// stand-in ("?").
std::string InCodePage(std::wstring_view text, UINT code_page) {
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

void WriteToConsole(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace

void WriteErrorLine(std::string_view line) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  const std::wstring text = Utf16(line) + L"\r\n";
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    WriteToConsole(error, text);
    return;
  }
  const UINT console_code_page = GetConsoleOutputCP();
  WriteWhole(error, InCodePage(text, console_code_page != 0 ? console_code_page : GetOEMCP()));
}

}  // namespace tileswap::console
