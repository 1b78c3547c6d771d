// The translation from a Windows error code (GetLastError) into the
// program's error number. Codes 1 to 33 are the old DOS codes, which the
// program's table lists one by one; the later codes are sorted into the same
// kinds. As on any system, a full disk is 61 only where data was being put
// on the disk; anywhere else it is a refusal (75).
#pragma once

#include <cstdint>

namespace tileswap::files {

// The requests behind the file system seam, as far as their failures differ.
enum class WindowsCall {
  ListFolder,
  Open,
  Create,
  Read,
  Write,
  SetModified,
  Flush,
  Close,
  Rename,
  Remove,
};

// The program's error number (1 to 255) for `code` from `call`.
int ErrorNumberForWindowsCode(std::uint32_t code, WindowsCall call);

}  // namespace tileswap::files
