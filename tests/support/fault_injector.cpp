/*
 * Decides, for each request the forwarding base hands it, whether the machine stops, something
 * throws or a planned fault is met, using counts set beforehand through the setters.
 */
#include "support/fault_injector.h"

#include <new>

#include "services/files/system_errors.h"
#include "support/failing_allocations.h"

namespace tileswap::testing {

void FaultInjector::FailAt(int nth, Fault fault) {
  at_.insert_or_assign(nth, fault);
}

void FaultInjector::FailAt(files::SystemCall call, int nth, Fault fault) {
  at_call_.insert_or_assign({call, nth}, fault);
}

void FaultInjector::FailFrom(int nth, Fault fault) {
  from_ = nth;
  from_fault_ = fault;
}

void FaultInjector::CrashAt(int nth) {
  crash_at_ = nth;
}

void FaultInjector::OutOfMemoryAt(int nth) {
  out_of_memory_at_ = nth;
}

void FaultInjector::AllocationsFailFrom(int nth) {
  allocations_fail_from_ = nth;
}

void FaultInjector::ThrowAt(int nth) {
  throw_at_ = nth;
}

std::optional<Fault> FaultInjector::Admit(const Request& request) {
  const int number = ++count_;
  const int of_its_kind = ++count_by_call_[request.call];
  // Counting comes first and the test is >=, so the crash request and every later one throw; the
  // per-kind counts advance for them too.
  if (crash_at_ > 0 && number >= crash_at_) throw SimulatedCrash{};
  if (number == out_of_memory_at_) {
    faulted_request_ = number;
    throw std::bad_alloc();
  }
  if (number == allocations_fail_from_) {
    faulted_request_ = number;
    FailAllocations(true);
  }
  if (number == throw_at_) {
    faulted_request_ = number;
    throw UnexpectedFailure{};
  }
  std::optional<Fault> fault;
  // Precedence: a fault planned for the overall number, then one for the nth request of its kind,
  // then FailFrom, then a disk already full. Example: with Open, Write, Read, Write, the fourth
  // request is the second Write.
  if (const auto planned = at_.find(number); planned != at_.end()) {
    fault = planned->second;
  } else if (const auto of_kind = at_call_.find({request.call, of_its_kind});
             of_kind != at_call_.end()) {
    fault = of_kind->second;
  } else if (from_ > 0 && number >= from_) {
    fault = from_fault_;
  } else if (disk_full_ && request.call == files::SystemCall::Write && request.size > 0) {
    fault = Fault{error::kDiskFull};
  }
  if (fault && fault->disk_full && request.call == files::SystemCall::Write && request.size > 0) {
    disk_full_ = true;
  }
  // Only the first fault sets these; the throwing cases above set faulted_request_ each time they
  // fire.
  if (fault && !faulted_request_) {
    faulted_request_ = number;
    injected_number_ = fault->disk_full ? files::NumberForCall(fault->error_number, request.call)
                                        : fault->error_number;
  }
  return fault;
}

}  // namespace tileswap::testing
