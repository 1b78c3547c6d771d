// The standard handles made safe on Windows, before anything else. A
// process may be started without them (a null handle, INVALID_HANDLE_VALUE)
// or, through STARTF_USESTDHANDLES, with a value that is no handle of its
// own at all. Such a value is the trap: the system hands out handle values
// again, so the run's claim or the archive could be opened under it, and the
// screen meant for standard output, written to that value, would go into the
// game's files. Each handle that is not a usable one is replaced by the null
// device: a missing standard output then means plain lines into nothing, a
// missing standard error no line, a missing standard input no key.
#include <windows.h>

#include <initializer_list>

#include "services/console/console_platform.h"

namespace tileswap::console {

namespace {

// Whether `handle` is one this process holds. GetFileType tells a handle of
// an unknown type (no error) from no handle (an error).
bool IsUsable(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  SetLastError(NO_ERROR);
  return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

}  // namespace

void SecureStandardStreams() {
  for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (IsUsable(GetStdHandle(stream))) continue;
    // The handle it stood for, if any, was never this process's to close.
    const HANDLE null_device =
        CreateFileW(L"NUL", stream == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) SetStdHandle(stream, null_device);
  }
}

}  // namespace tileswap::console
