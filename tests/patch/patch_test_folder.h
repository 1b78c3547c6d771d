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
#include "support/memory_file_system.h"
#include "support/recording_display.h"
#include "support/screen_text.h"
#include "support/scripted_keyboard.h"

namespace tileswap::patch {

using Bytes = std::vector<std::byte>;

// The sizes of the full game's archive and of a complete data file.
inline constexpr std::size_t kFullArchiveSize = 26'524'524;
inline constexpr std::size_t kRegionEnd = kRegionStart + kRegionLength;

using testing::FrozenLocalInstant;

inline Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
  to = std::min(to, bytes.size());
  from = std::min(from, to);
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

class PatchFolder {
 public:
  testing::RecordingDisplay display;
  testing::ScriptedKeyboard keyboard;
  std::atomic<bool> stop{false};
  console::TextConsole console{80, 25, display, keyboard, stop};
  testing::MemoryFileSystem folder;
  files::FileChannels files{folder};

  void Put(const std::string& name, Bytes bytes, std::time_t modified = 800'000'000) {
    folder.entries[name] = testing::MemoryFile{std::move(bytes), modified, false, true};
  }
  const Bytes& Get(const std::string& name) { return folder.entries.at(name).bytes; }
  bool Has(const std::string& name) const { return folder.entries.contains(name); }
  std::vector<std::string> Lines() const { return testing::ScreenRows(console.Cells()); }
};

}  // namespace tileswap::patch
