// A wrapper that counts the requests made of the file system beneath it and
// makes chosen ones go wrong: fail with an error number, run into a full
// disk, or stop the machine just before them. A full disk stays full: once
// it has cut a write short, every later write of some bytes fails with 61. A run is swept by
// counting its requests once and then faulting each one in turn.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "support/forwarding_file_system.h"

namespace tileswap::testing {

// The machine stopped in the middle of the run, as when the process is
// killed or the power goes. The run's end catches it as it catches any
// exception, but the machine is gone by then: every later request throws
// it too, and none reaches the disk.
struct SimulatedCrash {};

// An exception of a kind the program knows nothing of.
struct UnexpectedFailure {};

class FaultInjector final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  // The `nth` request (counted from 1) meets `fault`.
  void FailAt(int nth, Fault fault);
  // The `nth` request of the kind `call` (counted from 1) meets `fault`.
  void FailAt(files::SystemCall call, int nth, Fault fault);
  // The `nth` request and every one after it meet `fault`: a disk gone bad.
  void FailFrom(int nth, Fault fault);
  // The machine stops just before the `nth` request is made.
  void CrashAt(int nth);
  bool Crashed() const { return crash_at_ > 0 && count_ >= crash_at_; }
  // Memory runs out just as the `nth` request is made: it throws
  // std::bad_alloc, as the system's side of a request that needs memory does.
  void OutOfMemoryAt(int nth);
  // From the `nth` request on, every allocation of the program fails (the
  // requests themselves still work): memory has run out for good.
  void AllocationsFailFrom(int nth);
  // The `nth` request throws, instead of being made, an exception of a
  // kind the program knows nothing of.
  void ThrowAt(int nth);

  int RequestCount() const { return count_; }
  // The number that the first faulted request gave (61 for a short write).
  std::optional<int> InjectedNumber() const { return injected_number_; }
  // The first request that a fault hit, counted from 1.
  std::optional<int> FaultedRequest() const { return faulted_request_; }

 private:
  // Counts the request and gives the fault it meets, if any; throws
  // SimulatedCrash at the crash point.
  std::optional<Fault> Admit(const Request& request) override;

  int count_ = 0;
  std::map<files::SystemCall, int> count_by_call_;
  std::map<int, Fault> at_;
  std::map<std::pair<files::SystemCall, int>, Fault> at_call_;
  int from_ = 0;
  Fault from_fault_{0};
  int crash_at_ = 0;
  int out_of_memory_at_ = 0;
  int allocations_fail_from_ = 0;
  int throw_at_ = 0;
  std::optional<int> injected_number_;
  std::optional<int> faulted_request_;
  bool disk_full_ = false;
};

}  // namespace tileswap::testing
