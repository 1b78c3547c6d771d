/*
 * Waits for one key by looping: a key the decoder already holds comes first, then 0 once the input
 * has ended, otherwise a wait on the source that feeds each byte read to the decoder, or returns
 * it as the key when every byte is one.
 */
#include "services/console/byte_keyboard.h"

namespace tileswap::console {

std::optional<unsigned char> ByteKeyboard::WaitForKey(const std::atomic<bool>& stop_pending) {
  for (;;) {
    if (auto key = decoder_.NextKey()) return key;
    if (input_ended_) return 0;
    std::optional<std::chrono::milliseconds> gap;
    // The gap only applies mid-sequence, so a lone Esc becomes a key after kSequenceGap instead of
    // waiting forever.
    if (decoder_.MidSequence()) gap = kSequenceGap;
    switch (source_.WaitReadable(stop_pending, gap)) {
      case ByteSource::Wait::Stopped:
      case ByteSource::Wait::Interrupted:
        return std::nullopt;
      case ByteSource::Wait::QuietMoment:
        decoder_.EndOfBurst();
        break;
      case ByteSource::Wait::Readable:
        // A read without a byte loops back; after the end, a cut-off sequence's key is taken
        // before any 0.
        if (auto byte = TakeByte()) {
          if (keys_ == Keys::OnePerByte) return byte;
          decoder_.Feed(*byte);
        }
        break;
    }
  }
}

std::optional<unsigned char> ByteKeyboard::TakeByte() {
  const ByteSource::Read read = source_.ReadByte();
  switch (read.kind) {
    case ByteSource::Read::Kind::Byte:
      return read.byte;
    case ByteSource::Read::Kind::Interrupted:
      return std::nullopt;
    case ByteSource::Read::Kind::Ended:
      // A sequence cut off by the end is the key it began.
      decoder_.EndOfBurst();
      input_ended_ = true;
      return std::nullopt;
  }
  return std::nullopt;
}

void ByteKeyboard::DiscardWaiting() {
  source_.DiscardWaiting();
  decoder_.Clear();
}

}  // namespace tileswap::console
