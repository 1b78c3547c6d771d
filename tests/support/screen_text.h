// The screen's rows as texts, for comparing whole screens in tests.
#pragma once

#include <string>
#include <vector>

#include "services/console/screen.h"

namespace tileswap::testing {

// Rows 1 to the last row holding text, each without trailing blanks.
inline std::vector<std::string> ScreenRows(const console::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.Rows(); ++row)
    rows.push_back(screen.RowText(row));
  while (!rows.empty() && rows.back().empty())
    rows.pop_back();
  return rows;
}

}  // namespace tileswap::testing
