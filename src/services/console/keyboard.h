// Where the console's keys come from.
#pragma once

#include <atomic>
#include <optional>

namespace tileswap::console {

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Waits for the next key and gives its character (0 for a key without
  // one). Gives nothing, promptly, when `stop_pending` is or becomes true
  // while it waits; it may also give nothing for no reason, and the caller
  // then asks again. At the end of a non-interactive input it gives a key.
  virtual std::optional<unsigned char> WaitForKey(const std::atomic<bool>& stop_pending) = 0;

  // Throws away every key typed ahead.
  virtual void DiscardWaiting() = 0;
};

// The keyboard of a run whose output goes into a pipe or a file: nobody
// watches a screen that asks for a key, so the key is there at once and
// nothing is read.
class NoKeyboard final : public Keyboard {
 public:
  std::optional<unsigned char> WaitForKey(const std::atomic<bool>&) override { return 0; }
  void DiscardWaiting() override {}
};

}  // namespace tileswap::console
