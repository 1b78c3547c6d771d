// A game folder on disk for runs of the real program: files with known
// bytes and times, and what the program left in them.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "end_to_end/run_support.h"
#include "support/expected_screens.h"
#include "support/test_bytes.h"

namespace tileswap::end_to_end {

using testing::Bytes;
using testing::PatternBytes;
using testing::Slice;

// The full game's archive size, and where the region lies in it.
inline constexpr std::size_t kArchiveSize = 26'524'524;
inline constexpr std::size_t kRegionStart = 16'252'928;
inline constexpr std::size_t kRegionLength = 266'240;
inline constexpr std::size_t kRegionEnd = kRegionStart + kRegionLength;

// `archive` with `region` written at the region's start (growing it if needed).
Bytes WithRegion(Bytes archive, const Bytes& region);

class GameFolder {
 public:
  // A new temporary folder, removed with everything in it at the end.
  GameFolder();
  // The folder `existing`, made elsewhere (on a file system mounted for the
  // test), left where it is at the end.
  explicit GameFolder(std::filesystem::path existing);

  const std::filesystem::path& Path() const { return path_; }

  void Write(const std::string& name, const Bytes& bytes);
  Bytes Read(const std::string& name) const;
  bool Has(const std::string& name) const;
  // The folder's entry names, sorted.
  std::vector<std::string> Names() const;
  std::time_t Modified(const std::string& name) const;
  void SetTimes(const std::string& name, std::time_t when);

  // Runs the program in plain mode with standard input at its end.
  PipedRun Run(const std::vector<std::string>& arguments,
               const std::vector<std::string>& launcher = {}) const;

 private:
  std::optional<TemporaryFolder> owned_;
  std::filesystem::path path_;
};

// The plain output of a run: every row, the one that scrolled off included.
std::string PlainScreen(const std::vector<std::string>& rows);

// Whether a file holds the bytes expected; when not, where it differs
// first, without printing megabytes.
::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected);

}  // namespace tileswap::end_to_end
