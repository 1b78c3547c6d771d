// Allocations that fail on request, to see the program run out of memory
// anywhere, not only where a test double throws. The replacement of the
// global operator new that obeys it (failing_new.cpp) is linked only into
// the test programs that sweep it; elsewhere the switch changes nothing.
#pragma once

namespace tileswap::testing {

// From now on every allocation through operator new fails with
// std::bad_alloc (or succeeds again, with false).
void FailAllocations(bool fail);
bool AllocationsFail();

// Lets allocations succeed for its lifetime even while they fail: the
// test doubles that stand for the system use it, as the system's memory is
// not the program's.
class AllocationsAllowed {
 public:
  AllocationsAllowed();
  ~AllocationsAllowed();
  AllocationsAllowed(const AllocationsAllowed&) = delete;
  AllocationsAllowed& operator=(const AllocationsAllowed&) = delete;
};

}  // namespace tileswap::testing
