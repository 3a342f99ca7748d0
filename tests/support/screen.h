// Screens for tests: one full of distinct cells, so a cell drawn or put
// back in the wrong place shows, all cells of a screen to compare, and a
// part of a screen as the text a reader sees.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/codepage.h"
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

// The characters of `area`, one line of UTF-8 per row, each byte shown as
// its code page 437 glyph: an expected screen reads as the screen looks.
inline std::string ScreenText(const ui::Screen& s, const ui::Rect& area) {
  std::string out;
  for (int y = area.y1; y <= area.y2; ++y) {
    for (int x = area.x1; x <= area.x2; ++x) {
      const char32_t g = ui::GlyphOf(s.at(x, y).ch, ui::CodePage::Cp437);
      if (g < 0x80) {
        out += static_cast<char>(g);
      } else if (g < 0x800) {
        out += static_cast<char>(0xC0 | g >> 6);
        out += static_cast<char>(0x80 | (g & 0x3F));
      } else {
        out += static_cast<char>(0xE0 | g >> 12);
        out += static_cast<char>(0x80 | (g >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (g & 0x3F));
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace testsupport
