// A game folder in memory with the console model, for running the add and
// restore operations in-process and checking every byte and line.
#pragma once

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include "patch/operations.h"
#include "patch/patch_region.h"
#include "support/expected_screens.h"
#include "support/fault_injector.h"
#include "support/memory_folder.h"
#include "support/recording_display.h"
#include "support/request_recorder.h"
#include "support/screen_text.h"
#include "support/scripted_keyboard.h"
#include "support/test_bytes.h"

namespace tileswap::patch {

using files::SystemCall;
using testing::Bytes;
using testing::PatternBytes;
using testing::Slice;

// The sizes of the full game's archive and of a complete data file.
inline constexpr std::size_t kFullArchiveSize = 26'524'524;
inline constexpr std::size_t kRegionEnd = kRegionStart + kRegionLength;
// The stamp of the files put there before an operation.
inline constexpr std::time_t kPutStamp = 800'000'000;

using testing::FrozenLocalInstant;

// The console model, and the channels over a folder in memory with faults
// injected beneath a record of every request.
class PatchFolder {
 public:
  testing::RecordingDisplay display;
  testing::ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  console::TextConsole console{80, 25, display, keyboard, stop};
  testing::MemoryFolder folder;
  testing::FaultInjector faults{folder};
  testing::RequestRecorder requests{faults};
  files::FileChannels files{requests};

  void Put(const std::string& name, const Bytes& bytes, std::time_t modified = kPutStamp) {
    folder.PutFile(name, testing::PagedBytes(bytes), modified);
  }
  Bytes Get(const std::string& name) const { return folder.Bytes(name).All(); }
  bool Has(const std::string& name) const { return folder.Has(name); }
  std::vector<std::string> Lines() const { return testing::ScreenRows(console.Cells()); }
  // The write requests that went to the file `name`.
  std::vector<testing::Request> WritesTo(const std::string& name) const {
    std::vector<testing::Request> writes;
    for (const testing::Request& request : requests.Requests()) {
      if (request.call == SystemCall::Write && request.name == name) writes.push_back(request);
    }
    return writes;
  }
};

}  // namespace tileswap::patch
