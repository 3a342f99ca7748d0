// The main window's areas, named once: its frame over the whole screen,
// the top row over the frame's top edge (see toprow.h), the text area
// inside the frame, and the bottom row over its bottom edge.
#pragma once
#include "ui/screen.h"
#include "ui/terminal.h"

namespace viewer {

struct MainLayout {
  ui::Rect frame;
  int topRow = 1;
  ui::Rect text;  // one stored line a row, from its LeftColumn on
  int bottomRow = 25;
  // The screen position of text row r (1 = the first).
  int ScreenRowOf(int r) const { return text.y1 + r - 1; }
  // The text row at screen row `row`, 0 outside the text area.
  int TextRowAt(int column, int row) const {
    return column >= text.x1 && column <= text.x2 && row >= text.y1 && row <= text.y2 ? row - text.y1 + 1 : 0;
  }
};

// For a screen of `rows` x `columns`: the frame takes all of it.
inline MainLayout MainLayoutOf(int rows, int columns = ui::kMinColumns) {
  MainLayout l;
  l.frame = ui::Rect{1, 1, columns, rows};
  l.text = ui::Rect{2, 2, columns - 1, rows - 1};
  l.bottomRow = rows;
  return l;
}
inline MainLayout MainLayoutOf(const ui::Screen& screen) {
  return MainLayoutOf(screen.rows(), screen.columns());
}

}  // namespace viewer
