// The failure that a service operation raised, for tests that expect one.
#pragma once

#include <functional>
#include <optional>

#include "services/fatal/run_end.h"

namespace tileswap::testing {

// The ServiceFailure that `action` threw, or nothing when it returned.
inline std::optional<ServiceFailure> FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ServiceFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

}  // namespace tileswap::testing
