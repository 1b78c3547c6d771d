// A game folder in memory with the console model, for running the add and
// restore operations in-process and checking every byte and line.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "patch/operations.h"
#include "patch/patch_region.h"
#include "support/expected_screens.h"
#include "support/model_run.h"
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

// The in-process run over a folder in memory of its own, and the ways the
// operations' tests put files there and look at them.
class PatchFolder : public testing::MemoryFolderRun {
 public:
  void Put(const std::string& name, const Bytes& bytes, std::time_t modified = kPutStamp) {
    folder.PutFile(name, testing::PagedBytes(bytes), modified);
  }
  Bytes Get(const std::string& name) const { return folder.Bytes(name).All(); }
  bool Has(const std::string& name) const { return folder.Has(name); }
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
