// Turns the bytes that a terminal sends for key presses into keys, one
// character each: a cursor, function or editing key's escape sequence, an
// Alt+key and a multi-byte UTF-8 character are one key each, giving 0; a
// lone Esc gives 27; every other byte is its own key.
#pragma once

#include <deque>
#include <optional>

namespace tileswap::console {

class KeyDecoder {
 public:
  void Feed(unsigned char byte);
  // No further byte has come for a moment: a lone Esc is the Esc key, and an
  // unfinished sequence counts as the one key it began.
  void EndOfBurst();
  // True while a sequence has begun and is not complete: the caller should
  // give the rest a moment to arrive before it calls EndOfBurst.
  bool MidSequence() const { return state_ != State::Ground; }

  // The oldest key decoded and not taken yet.
  std::optional<unsigned char> NextKey();
  // Forgets every key not taken and any sequence begun.
  void Clear();

 private:
  enum class State {
    Ground,
    Escape,              // after ESC
    ControlStringStart,  // right after ESC [
    ControlString,       // parameters and intermediates up to the final byte
    LinuxFunction,       // after ESC [ [: one more byte (the Linux console's F1 to F5)
    ShiftThree,          // after ESC O: optional parameters, then the final byte
    Utf8,                // inside a multi-byte character
  };

  void Emit(unsigned char key) { keys_.push_back(key); }
  // Ends the sequence in progress as one key without a character.
  void EndSequence();
  void StartUtf8(unsigned char lead);

  State state_ = State::Ground;
  int continuation_bytes_left_ = 0;
  std::deque<unsigned char> keys_;
};

}  // namespace tileswap::console
