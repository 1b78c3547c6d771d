// The program in-process, for tests that run it whole or in parts: the
// console model on a recording display with a scripted keyboard and the stop
// flag, and the file channels over a file system of the test's choosing or
// over a folder in memory of the rig's own.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "front/program_flow.h"
#include "services/console/text_console.h"
#include "services/files/file_channels.h"
#include "support/fault_injector.h"
#include "support/memory_folder.h"
#include "support/recording_display.h"
#include "support/request_recorder.h"
#include "support/screen_text.h"
#include "support/scripted_keyboard.h"

namespace tileswap::testing {

// An 80x25 console model that remembers what it was told to show. Its
// keyboard holds no key until the test types one.
class ModelConsole {
 public:
  ModelConsole() = default;
  ModelConsole(const ModelConsole&) = delete;
  ModelConsole& operator=(const ModelConsole&) = delete;

  // The rows up to the last that holds text, each without trailing blanks.
  std::vector<std::string> Lines() const { return ScreenRows(console.Cells()); }

  RecordingDisplay display;
  ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  console::TextConsole console{80, 25, display, keyboard, stop};
};

// The console model and the file channels over `system`.
class ModelRun : public ModelConsole {
 public:
  explicit ModelRun(files::FileSystem& system) : files(system) {}

  // The whole run for the command tail, as the program makes it.
  front::ExitStatus Run(std::string_view tail) { return front::Run(console, files, tail); }
  // The same, keeping the line for standard error that a failure leaves.
  front::ExitStatus Run(std::string_view tail, std::string& error_line) {
    return front::Run(console, files, tail, error_line);
  }

  files::FileChannels files;
};

// A file system's requests, faults injected beneath the record of them, so
// that the requests that fail are recorded too. A run is given `requests`.
class WatchedFolder {
 public:
  explicit WatchedFolder(files::FileSystem& system) : faults(system), requests(faults) {}
  WatchedFolder(const WatchedFolder&) = delete;
  WatchedFolder& operator=(const WatchedFolder&) = delete;

  FaultInjector faults;
  RequestRecorder requests;
};

// The rig's own folder, a base of its own so that it stands before the
// channels are made over it.
struct OwnMemoryFolder {
  MemoryFolder folder;
};

// A run over a folder in memory of its own, watched: `folder`, `faults`,
// `requests`, the console model and `files`, all at hand.
class MemoryFolderRun : public OwnMemoryFolder, public WatchedFolder, public ModelRun {
 public:
  MemoryFolderRun() : WatchedFolder(folder), ModelRun(requests) {}
};

}  // namespace tileswap::testing
