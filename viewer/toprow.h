// The main window's top row, and its one owner: nothing else writes there.
// Columns 1-59 hold the entry under the cursor or a notice, 60-68 "Col"
// and the cursor's line number, 69-80 " Total" and the line count.
#pragma once
#include <string_view>

#include "viewer/view.h"

namespace viewer {

struct TopRow {
  static constexpr int kEntryColumn = 1, kEntryWidth = 59;
  static constexpr int kLineColumn = 60, kTotalColumn = 69;
};

// The entry field: `text` cut to the field, or padded where asked.
void ShowEntryField(Viewer& v, std::string_view text);
// "Col" and the number of the cursor line.
void ShowCursorLine(Viewer& v);
// " Total" and the line count.
void ShowTotal(Viewer& v);
// A notice in the entry field (blank-padded to it), in place of the
// entry until the status is shown again.
void ShowNotice(Viewer& v, std::string_view text);

}  // namespace viewer
