// A keyboard's byte source that plays a script of what arrives while the
// keyboard waits: bytes, a moment of quiet, a stop signal, the end of the
// input. It stands for a terminal, a pipe or a file.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/console/byte_source.h"

namespace tileswap::testing {

class ScriptedByteSource final : public console::ByteSource {
 public:
  struct Step {
    enum class Kind {
      Bytes,   // `bytes` arrive together
      Pause,   // nothing arrives for a while: a wait with a gap ends quietly
      Signal,  // a stop signal arrives: it sets the stop flag and wakes the wait
      End,     // the input ends
    } kind;
    std::string bytes;
  };
  static Step Bytes(std::string_view bytes) { return {Step::Kind::Bytes, std::string(bytes)}; }
  static Step Pause() { return {Step::Kind::Pause, {}}; }
  static Step Signal() { return {Step::Kind::Signal, {}}; }
  static Step End() { return {Step::Kind::End, {}}; }

  // A Signal step sets `stop_flag`, as the signal's handler would.
  explicit ScriptedByteSource(std::atomic<bool>& stop_flag) : stop_flag_(stop_flag) {}

  // Bytes typed before the first wait.
  void TypeAhead(std::string_view bytes) { waiting_.append(bytes); }
  // What comes next, step by step, each when a wait finds nothing to read.
  void Then(std::vector<Step> steps);

  Wait WaitReadable(const std::atomic<bool>& stop_pending,
                    std::optional<std::chrono::milliseconds> gap) override;
  Read ReadByte() override;
  void DiscardWaiting() override { waiting_.clear(); }

  // For each wait so far, whether it asked for a gap.
  const std::vector<bool>& GapsAsked() const { return gaps_asked_; }

 private:
  std::atomic<bool>& stop_flag_;
  std::string waiting_;
  std::deque<Step> script_;
  bool ended_ = false;
  bool end_read_ = false;
  std::vector<bool> gaps_asked_;
};

}  // namespace tileswap::testing
