// The run from start to end: title, the chosen operation or the usage text,
// the closing lines and the key, and the one way out.
#pragma once

#include <string_view>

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

// The whole run for `command_tail`; ends every way out through EndRun.
ExitStatus Run(console::TextConsole& console, files::FileChannels& files,
               std::string_view command_tail);

void ShowTitle(console::TextConsole& console);
void ShowUsage(console::TextConsole& console);
// The closing lines and the wait for one key.
void ShowClosing(console::TextConsole& console);
// Closes every channel still open and leaves the screen as it stands.
void EndRun(console::TextConsole& console, files::FileChannels& files);

// The title row: exactly one screen row of 80 characters.
inline constexpr std::string_view kTitleLine =
    " TILESWAP  - exchanges the trooper bitmaps in DUKE3D.GRP, and back         V1.1 ";
static_assert(kTitleLine.size() == 80);

}  // namespace tileswap::front
