// tileswap: exchanges the trooper bitmaps in the game archive for the
// replacement bitmaps of TILESWAP.DA1, and puts the saved ones back.
#include <memory>
#include <new>
#include <string>

#include "front/command_selection.h"
#include "front/error_line.h"
#include "front/program_flow.h"
#include "services/console/console_platform.h"
#include "services/console/text_console.h"
#include "services/files/file_channels.h"
#include "services/files/file_system.h"

namespace {

using namespace tileswap;

// How the run on the console ended.
struct Ending {
  front::ExitStatus status = front::ExitStatus::Fatal;
  int stop_signal = 0;  // the signal of a stop request, where one ended it
};

// The run on the console; the console platform is gone when it returns.
// `no_memory` is the line for a run that could not even begin, made
// beforehand: it is swapped in, as nothing may be left to copy it with.
Ending RunOnConsole(int argc, char** argv, std::string& error_line, std::string& no_memory) {
  std::unique_ptr<console::ConsolePlatform> platform;
  try {
    platform = console::ConsolePlatform::Start();
  } catch (...) {
    // What was taken of the terminal was given back on the way out.
    error_line.swap(no_memory);
    return {};
  }
  Ending ending;
  try {
    const auto file_system = files::NewPlatformFileSystem();
    files::FileChannels files(*file_system);
    console::TextConsole console(platform->Columns(), platform->Rows(), platform->GetDisplay(),
                                 platform->GetKeyboard(), platform->StopPending());
    ending.status = front::Run(console, files, front::CommandTailFrom(argc, argv), error_line);
  } catch (...) {
    // Only running out of memory before the run began gets here; nothing
    // was touched yet, and the terminal is still given back.
    error_line.swap(no_memory);
  }
  ending.stop_signal = platform->StopSignal();
  return ending;
}

}  // namespace

int main(int argc, char** argv) {
  console::SecureStandardStreams();
  // Made while memory is there, for a run that finds none.
  std::string no_memory;
  try {
    no_memory = front::ErrorLine(ServiceFailure{error::kOutOfMemory, CallSite{0}});
  } catch (...) {
    // None at the very start: the run will find none either, and says so
    // by its status alone.
  }
  std::string error_line;
  const Ending ending = RunOnConsole(argc, argv, error_line, no_memory);
  // After the terminal is given back, so the line stands below the screen.
  if (!error_line.empty()) console::WriteErrorLine(error_line);
  if (ending.status == front::ExitStatus::Stopped) console::ExitAsStopped(ending.stop_signal);
  return static_cast<int>(ending.status);
}
