// A keyboard that gives keys from a script, and can raise the stop request
// while the console waits, as a user's signal would.
#pragma once

#include <atomic>
#include <deque>
#include <optional>

#include "services/console/keyboard.h"

namespace tileswap::testing {

class ScriptedKeyboard final : public console::Keyboard {
 public:
  // Keys typed ahead, taken first.
  void Type(unsigned char key) { keys_.push_back(key); }
  // When the script has no key left, the wait is ended by a stop request
  // (set on `flag`) instead of a key.
  void StopWhenIdle(std::atomic<bool>& flag) { stop_flag_ = &flag; }
  // The next `times` waits end without a key, as a signal that is no stop
  // request ends them (a continue, a resize).
  void WakeWithoutAKey(int times) { wakes_ = times; }

  std::optional<unsigned char> WaitForKey(const std::atomic<bool>& stop_pending) override;
  void DiscardWaiting() override;

  int WaitCount() const { return wait_count_; }
  std::size_t KeysLeft() const { return keys_.size(); }

 private:
  std::deque<unsigned char> keys_;
  std::atomic<bool>* stop_flag_ = nullptr;
  int wait_count_ = 0;
  int wakes_ = 0;
};

}  // namespace tileswap::testing
