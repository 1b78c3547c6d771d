// The translation from a POSIX errno into the program's error number. The
// kind of call matters for a full disk: only a call that puts data on the
// disk reports it as a full disk (61); anywhere else it is a refusal (75).
#pragma once

namespace tileswap::files {

// The system calls behind the file system seam.
enum class SystemCall {
  ListFolder,
  Probe,
  Open,
  Create,
  Read,
  Write,
  SetModified,
  Sync,
  Close,
  Rename,
  Remove,
  SyncFolder,
};

// Whether a failing `call` can mean that data did not fit on the disk.
bool WritesData(SystemCall call);

// The program's error number (1 to 255) for `errno_value` from `call`.
int ErrorNumberFor(int errno_value, SystemCall call);

}  // namespace tileswap::files
