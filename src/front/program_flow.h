// The run from start to end: title, the chosen operation or the usage text,
// the closing lines and the key, and the one way out.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "front/version.h"
#include "services/console/text_console.h"
#include "services/files/file_channels.h"

namespace tileswap::front {

// What the exit status tells a caller about the run.
enum class ExitStatus : int {
  Done = 0,            // an add or restore completed, or the usage text was asked for
  FileMissing = 1,     // a file the operation needs is missing
  UnknownCommand = 2,  // the command letter was not understood
  Fatal = 3,           // a service operation failed: the fatal report
  Stopped = 130,       // the user's stop request
};

// The whole run for `command_tail`; ends every way out through EndRun,
// whatever ends it, and throws nothing.
// After a failure `error_line` holds the line for standard error
// (ErrorLine), to be written once the terminal is given back; otherwise it
// is left as it was.
ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail, std::string& error_line);
// The same run, where no one wants the line.
ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail);

void ShowTitle(console::TextConsole& console);
void ShowUsage(console::TextConsole& console);
// The closing lines and the wait for one key.
void ShowClosing(console::TextConsole& console);
// Closes every channel still open, gives back the claims and leaves the
// screen as it stands; what fails on the way is passed over.
void EndRun(console::TextConsole& console, files::FileChannels& files) noexcept;

// The title row, one screen row of 80 characters: the name and a notice in
// columns 1-75, "V" and the version in columns 76-79, a blank in column 80.
namespace title {
inline constexpr std::string_view kText =
    " TILESWAP  - exchanges the trooper bitmaps in DUKE3D.GRP, and back         ";
static_assert(kText.size() == 75);
static_assert(kVersion.size() == 3, "the title row holds \"V\" and three characters of version");

constexpr std::array<char, 80> Assemble() {
  std::array<char, 80> row{};
  auto next = std::copy(kText.begin(), kText.end(), row.begin());
  *next++ = 'V';
  next = std::copy(kVersion.begin(), kVersion.end(), next);
  *next = ' ';
  return row;
}
inline constexpr std::array<char, 80> kRow = Assemble();
}  // namespace title

inline constexpr std::string_view kTitleLine{title::kRow.data(), title::kRow.size()};
static_assert(kTitleLine.size() == 80);

}  // namespace tileswap::front
