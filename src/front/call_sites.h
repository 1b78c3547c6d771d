// The front end's calls of service operations that can fail, each with its
// own number (hundreds name the caller, units the call), and the check that
// no call site of the program shares its number with another or is 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

#include "patch/call_sites.h"
#include "services/fatal/run_end.h"

namespace tileswap::front::site {

// The title and its colours.
inline constexpr CallSite kTitleColour{101};
inline constexpr CallSite kLabelPlainColour{102};
inline constexpr CallSite kLabelLocate{103};
inline constexpr CallSite kLabelColour{104};
inline constexpr CallSite kTextColour{105};

inline constexpr std::array kOwn = {
    kTitleColour, kLabelPlainColour, kLabelLocate, kLabelColour, kTextColour,
};

template <std::size_t kFirst, std::size_t kSecond>
constexpr std::array<CallSite, kFirst + kSecond> Joined(
    const std::array<CallSite, kFirst>& first, const std::array<CallSite, kSecond>& second) {
  std::array<CallSite, kFirst + kSecond> all{};
  std::ranges::copy(first, all.begin());
  std::ranges::copy(second, all.begin() + kFirst);
  return all;
}

// Every call site of the program: the front end's and the patch engine's.
inline constexpr auto kAll = Joined(kOwn, patch::site::kAll);

template <std::size_t kCount>
constexpr bool AllDistinctAndNonZero(std::array<CallSite, kCount> sites) {
  std::ranges::sort(sites, {}, &CallSite::value);
  for (std::size_t i = 0; i < kCount; ++i) {
    if (sites[i].value == 0) return false;
    if (i > 0 && sites[i].value == sites[i - 1].value) return false;
  }
  return true;
}
static_assert(AllDistinctAndNonZero(kAll), "every call site needs its own non-zero number");

}  // namespace tileswap::front::site
