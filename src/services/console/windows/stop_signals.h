// The stop request on Windows: Ctrl+Break (and a control event from another
// program, or the console closing) reaches the console control handler,
// which sets the stop flag for the run and wakes a key wait; the handler is
// removed at the end.
#pragma once

#include <windows.h>

#include <atomic>

namespace tileswap::console {

class StopSignals {
 public:
  // Clears the flag and installs the handler.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Set by the handler, which runs on a thread of its own.
  std::atomic<bool>& StopPending();
  // The event that ends a key wait: set with the flag.
  HANDLE Wake() const;
};

}  // namespace tileswap::console
