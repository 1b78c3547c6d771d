// The keys of a Windows console's input events. A wait ends early when the
// stop request's event is set.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <optional>

#include "services/console/keyboard.h"

namespace tileswap::console {

// The character that a console key event gives: the code page 437 byte of
// its character, 0 for a key without one (cursor and function keys),
// nothing for an event that is no key press of its own (a release, Shift,
// Ctrl, Alt or a lock key alone, Ctrl+Break).
std::optional<unsigned char> KeyCharacter(const KEY_EVENT_RECORD& event);

// The keys of a console input buffer. Keys typed while the program is busy
// stay queued until it asks.
class ConsoleKeyboard final : public Keyboard {
 public:
  // `stop_wake` is set whenever a stop is requested.
  ConsoleKeyboard(HANDLE input, HANDLE stop_wake);

  std::optional<unsigned char> WaitForKey(const std::atomic<bool>& stop_pending) override;
  void DiscardWaiting() override;

 private:
  std::optional<unsigned char> NextQueuedKey();

  HANDLE input_;
  HANDLE stop_wake_;
  // A held key arrives as one event with a repeat count: its later presses.
  unsigned repeats_left_ = 0;
  unsigned char repeated_ = 0;
};

}  // namespace tileswap::console
