// Screens for tests: one full of distinct cells, so a cell drawn or put
// back in the wrong place shows, and all cells of a screen to compare.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/screen.h"

namespace testsupport {

inline ui::Screen Patterned(int rows = 25, int cols = 80) {
  ui::Screen s(rows, cols);
  for (int y = 1; y <= rows; ++y)
    for (int x = 1; x <= cols; ++x)
      s.at(x, y) = ui::Cell{static_cast<std::uint8_t>('A' + (x + y) % 26),
                            static_cast<std::uint8_t>((x * 7 + y) & 0xFF)};
  return s;
}

inline std::vector<ui::Cell> AllCells(const ui::Screen& s) {
  std::vector<ui::Cell> v;
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= s.columns(); ++x) v.push_back(s.at(x, y));
  return v;
}

}  // namespace testsupport
