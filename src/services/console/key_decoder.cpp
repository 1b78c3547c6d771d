#include "services/console/key_decoder.h"

namespace tileswap::console {

namespace {

constexpr unsigned char kEscape = 0x1B;

bool IsParameterOrIntermediate(unsigned char byte) {
  return byte >= 0x20 && byte <= 0x3F;
}
bool IsFinal(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}
bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The number of bytes that follow a UTF-8 lead byte; 0 for a byte that
// cannot begin a multi-byte character.
int ContinuationsAfter(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

}  // namespace

void KeyDecoder::Feed(unsigned char byte) {
  switch (state_) {
    case State::Ground:
      if (byte == kEscape) {
        state_ = State::Escape;
      } else if (byte >= 0x80) {
        StartUtf8(byte);
      } else {
        Emit(byte);
      }
      return;
    case State::Escape:
      if (byte == '[') {
        state_ = State::ControlStringStart;
      } else if (byte == 'O') {
        state_ = State::ShiftThree;
      } else if (byte == kEscape) {
        // Esc pressed twice: the first one was a key of its own.
        Emit(kEscape);
      } else if (byte >= 0x80) {
        StartUtf8(byte);  // Alt with a non-ASCII character: one key
      } else {
        EndSequence();  // Alt+key
      }
      return;
    case State::ControlStringStart:
      if (byte == '[') {
        state_ = State::LinuxFunction;
        return;
      }
      state_ = State::ControlString;
      [[fallthrough]];
    case State::ControlString:
    case State::ShiftThree:
      if (IsParameterOrIntermediate(byte)) return;
      EndSequence();
      // A control byte breaks the sequence off; it is a key of its own.
      if (!IsFinal(byte)) Feed(byte);
      return;
    case State::LinuxFunction:
      EndSequence();
      return;
    case State::Utf8:
      if (!IsContinuation(byte)) {
        EndSequence();
        Feed(byte);
      } else if (--continuation_bytes_left_ == 0) {
        EndSequence();
      }
      return;
  }
}

void KeyDecoder::EndOfBurst() {
  if (state_ == State::Escape) {
    state_ = State::Ground;
    Emit(kEscape);
  } else if (state_ != State::Ground) {
    EndSequence();
  }
}

std::optional<unsigned char> KeyDecoder::NextKey() {
  if (keys_.empty()) return std::nullopt;
  const unsigned char key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  state_ = State::Ground;
  continuation_bytes_left_ = 0;
}

void KeyDecoder::EndSequence() {
  state_ = State::Ground;
  Emit(0);
}

void KeyDecoder::StartUtf8(unsigned char lead) {
  continuation_bytes_left_ = ContinuationsAfter(lead);
  if (continuation_bytes_left_ == 0) {
    EndSequence();  // a byte that cannot begin a character is still a key
  } else {
    state_ = State::Utf8;
  }
}

}  // namespace tileswap::console
