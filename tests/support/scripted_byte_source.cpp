#include "support/scripted_byte_source.h"

#include <stdexcept>

namespace tileswap::testing {

void ScriptedByteSource::Then(std::vector<Step> steps) {
  script_.insert(script_.end(), steps.begin(), steps.end());
}

console::ByteSource::Wait ScriptedByteSource::WaitReadable(
    const std::atomic<bool>& stop_pending, std::optional<std::chrono::milliseconds> gap) {
  gaps_asked_.push_back(gap.has_value());
  if (stop_pending.load()) return Wait::Stopped;
  while (waiting_.empty() && !ended_) {
    if (script_.empty()) {
      // A real input would keep the keyboard waiting for ever; a test must not.
      throw std::logic_error("the keyboard waited for input that the script never sends");
    }
    const Step step = script_.front();
    script_.pop_front();
    switch (step.kind) {
      case Step::Kind::Bytes:
        waiting_ += step.bytes;
        break;
      case Step::Kind::Pause:
        // A wait without a gap sits the quiet out.
        if (gap) return Wait::QuietMoment;
        break;
      case Step::Kind::Signal:
        stop_flag_.store(true);
        return Wait::Interrupted;
      case Step::Kind::End:
        ended_ = true;
        break;
    }
  }
  return Wait::Readable;
}

console::ByteSource::Read ScriptedByteSource::ReadByte() {
  if (waiting_.empty() && ended_) {
    // Once told of the end, a keyboard has no reason to read again; one
    // that did would read the end for ever.
    if (end_read_) throw std::logic_error("the keyboard read again after the end of the input");
    end_read_ = true;
    return {Read::Kind::Ended};
  }
  if (waiting_.empty()) return {Read::Kind::Interrupted};
  const auto byte = static_cast<unsigned char>(waiting_.front());
  waiting_.erase(0, 1);
  return {Read::Kind::Byte, byte};
}

}  // namespace tileswap::testing
