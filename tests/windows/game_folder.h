// A game folder on real files for the built program's runs: an archive and
// a data file of the region's size, the bytes the folder must hold after an
// add, and the pieces a run is started with (a closed input, an output file).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>

#include "patch/patch_region.h"
#include "support/test_bytes.h"

namespace tileswap::testing {

struct GameFiles {
  Bytes archive = PatternBytes(patch::kRegionStart + patch::kRegionLength + 99, 3);
  Bytes imps = PatternBytes(patch::kRegionLength, 11);

  // The region as the archive holds it before any add: the backup's bytes.
  Bytes Troopers() const {
    return Slice(archive, patch::kRegionStart, patch::kRegionStart + patch::kRegionLength);
  }
  // The archive after an add.
  Bytes Added() const {
    Bytes added = archive;
    std::copy(imps.begin(), imps.end(), added.begin() + patch::kRegionStart);
    return added;
  }
  // DUKE3D.GRP and TILESWAP.DA1 in `folder`, as before the first add.
  void Put(const std::filesystem::path& folder) const {
    WriteWholeFile(folder / "DUKE3D.GRP", archive);
    WriteWholeFile(folder / "TILESWAP.DA1", imps);
  }
  // The three files as an add leaves them, for a restore.
  void PutAdded(const std::filesystem::path& folder) const {
    WriteWholeFile(folder / "DUKE3D.GRP", Added());
    WriteWholeFile(folder / "TILESWAP.DA1", imps);
    WriteWholeFile(folder / "TILESWAP.DA2", Troopers());
  }
};

// A pipe whose reading end a child inherits, its writing end closed at once:
// a standard input at its end, so that a run waits for no key.
class ClosedInput {
 public:
  ClosedInput() {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE write = nullptr;
    CreatePipe(&read_, &write, &inheritable, 0);
    CloseHandle(write);
  }
  ~ClosedInput() { CloseHandle(read_); }
  ClosedInput(const ClosedInput&) = delete;
  ClosedInput& operator=(const ClosedInput&) = delete;

  HANDLE Handle() const { return read_; }

 private:
  HANDLE read_ = nullptr;
};

// A path for a child's output file, outside any game folder, unique to this
// test process and `name`.
inline std::filesystem::path OutputPathFor(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         (name + "-" + std::to_string(GetCurrentProcessId()) + ".txt");
}

}  // namespace tileswap::testing
