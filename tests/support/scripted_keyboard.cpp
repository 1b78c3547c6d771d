/*
 * Answers the console's key waits from a script, checking in turn a pending stop, queued wakes,
 * typed keys, and last the idle stop flag.
 */
#include "support/scripted_keyboard.h"

#include <stdexcept>

namespace tileswap::testing {

std::optional<unsigned char> ScriptedKeyboard::WaitForKey(const std::atomic<bool>& stop_pending) {
  // Every call counts, including those that return no key.
  ++wait_count_;
  if (stop_pending.load()) return std::nullopt;
  if (wakes_ > 0) {
    --wakes_;
    return std::nullopt;
  }
  if (!keys_.empty()) {
    const unsigned char key = keys_.front();
    keys_.pop_front();
    return key;
  }
  if (stop_flag_ == nullptr) {
    // A real keyboard would wait for ever; a test must not.
    throw std::logic_error("the console waited for a key that the test never types");
  }
  stop_flag_->store(true);
  return std::nullopt;
}

void ScriptedKeyboard::DiscardWaiting() {
  keys_.clear();
}

}  // namespace tileswap::testing
