// The standard streams made safe on a Unix system, as careful programs do
// first: a descriptor 0, 1 or 2 that the run was started without would be
// the next file opened (the folder's claim, the archive), and the screen
// meant for standard output would be written into it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "services/console/console_platform.h"

namespace tileswap::console {

void SecureStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one that is missing, as the ones
    // below it are checked already.
    const int null = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != stream) {
      ::dup2(null, stream);
      ::close(null);
    }
  }
}

}  // namespace tileswap::console
