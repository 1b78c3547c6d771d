// Keys from a stream of bytes: a terminal's key presses, decoded from the
// sequences the terminal sends, or a pipe or file, in which every byte is a
// key. At the end of the input every wait gives a key at once, so that a
// scripted run never hangs.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>

#include "services/console/byte_source.h"
#include "services/console/key_decoder.h"
#include "services/console/keyboard.h"

namespace tileswap::console {

// How long the rest of an escape sequence may take to arrive before the Esc
// that began it counts as the Esc key.
inline constexpr std::chrono::milliseconds kSequenceGap{50};

class ByteKeyboard final : public Keyboard {
 public:
  enum class Keys {
    FromSequences,  // a terminal: a key's escape sequence is one key
    OnePerByte,     // a pipe or a file
  };
  ByteKeyboard(ByteSource& source, Keys keys) : source_(source), keys_(keys) {}

  std::optional<unsigned char> WaitForKey(const std::atomic<bool>& stop_pending) override;
  void DiscardWaiting() override;

 private:
  // One byte of the source; nothing when the read was interrupted or the
  // source has ended (which is noted, and ends a sequence it cut off).
  std::optional<unsigned char> TakeByte();

  ByteSource& source_;
  Keys keys_;
  bool input_ended_ = false;
  KeyDecoder decoder_;
};

}  // namespace tileswap::console
