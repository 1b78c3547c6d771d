/*
 * Keeps the switch and a nesting count: allocations fail only while the switch is on and no
 * AllocationsAllowed is alive.
 */
#include "support/failing_allocations.h"

namespace tileswap::testing {

namespace {

bool failing = false;
int allowed_depth = 0;

}  // namespace

void FailAllocations(bool fail) {
  failing = fail;
}

bool AllocationsFail() {
  return failing && allowed_depth == 0;
}

AllocationsAllowed::AllocationsAllowed() {
  ++allowed_depth;
}

AllocationsAllowed::~AllocationsAllowed() {
  --allowed_depth;
}

}  // namespace tileswap::testing
