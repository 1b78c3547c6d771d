// A request that another program's hold on a file refused, asked again for
// a moment. A virus scanner or a search indexer opens a new file as soon as
// it appears and holds it briefly, often without sharing its deletion (so
// it cannot be renamed) or with a range locked: the request fails with a
// sharing or a lock violation, and a moment later it would work.
#pragma once

#include <windows.h>

#include <algorithm>

namespace tileswap::files {

// How long a refused request is asked again, from its first refusal.
inline constexpr DWORD kHeldElsewhereWaitMilliseconds = 2000;

// Whether `code` says that another program holds the file: a sharing or a
// lock violation. (A claim held by another run of tileswap is no request to
// the system, and is refused at once.)
inline bool IsHeldElsewhere(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// Runs `request` (which sets the last error when `failed` says its answer is
// a failure) and, while it fails because the file is held elsewhere, again
// after pauses that grow, for up to kHeldElsewhereWaitMilliseconds. Gives
// the last answer, with its last error.
template <typename Request, typename Failed>
auto AskWhileHeldElsewhere(Request request, Failed failed) {
  constexpr DWORD kFirstPause = 10;
  constexpr DWORD kLongestPause = 250;
  auto answer = request();
  if (!failed(answer) || !IsHeldElsewhere(GetLastError())) return answer;
  const ULONGLONG start = GetTickCount64();
  DWORD pause = kFirstPause;
  for (;;) {
    const ULONGLONG waited = GetTickCount64() - start;
    if (waited >= kHeldElsewhereWaitMilliseconds) break;
    Sleep(std::min<DWORD>(pause, kHeldElsewhereWaitMilliseconds - static_cast<DWORD>(waited)));
    pause = std::min(pause * 2, kLongestPause);
    answer = request();
    if (!failed(answer) || !IsHeldElsewhere(GetLastError())) break;
  }
  return answer;
}

// The same for a call that answers whether it succeeded.
template <typename Request>
BOOL AskWhileHeldElsewhere(Request request) {
  return AskWhileHeldElsewhere(request, [](BOOL succeeded) { return !succeeded; });
}

}  // namespace tileswap::files
