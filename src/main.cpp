// tileswap: exchanges the trooper bitmaps in the game archive for the
// replacement bitmaps of TILESWAP.DA1, and puts the saved ones back.
#include <cstdio>
#include <string>

#include "front/command_selection.h"
#include "front/program_flow.h"
#include "services/console/console_platform.h"
#include "services/console/text_console.h"
#include "services/files/file_channels.h"
#include "services/files/file_system.h"

namespace {

// The run on the console; the console platform is gone when it returns.
int RunOnConsole(int argc, char** argv, std::string& error_line) {
  using namespace tileswap;
  const auto platform = console::ConsolePlatform::Start();
  try {
    const auto file_system = files::NewPlatformFileSystem();
    files::FileChannels files(*file_system);
    console::TextConsole console(platform->Columns(), platform->Rows(), platform->GetDisplay(),
                                 platform->GetKeyboard(), platform->StopPending());
    return static_cast<int>(
        front::Run(console, files, front::CommandTailFrom(argc, argv), error_line));
  } catch (...) {
    // Only running out of memory gets here; the terminal is still given back.
    return static_cast<int>(front::ExitStatus::Fatal);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error_line;
  const int status = RunOnConsole(argc, argv, error_line);
  // After the terminal is given back, so the line stands below the screen.
  if (!error_line.empty()) std::fprintf(stderr, "%s\n", error_line.c_str());
  return status;
}
