#include "viewer/toprow.h"

#include <string>

namespace viewer {

void ShowEntryField(Viewer& v, std::string_view text) {
  std::string field(text.substr(0, 78));
  v.screen.WriteAt(TopRow::kEntryColumn, 1, field, v.palette.HeaderAttr);
}

void ShowCursorLine(Viewer& v) {
  v.screen.WriteAt(TopRow::kLineColumn, 1, "Col" + RightAligned(v.view.CurrentLine(), 6), v.palette.HeaderAttr);
}

void ShowTotal(Viewer& v) {
  v.screen.WriteAt(TopRow::kTotalColumn, 1, " Total" + RightAligned(v.view.LineCount, 6), v.palette.HeaderAttr);
}

void ShowNotice(Viewer& v, std::string_view text) {
  std::string field(text.substr(0, TopRow::kEntryWidth));
  field.resize(TopRow::kEntryWidth, ' ');
  v.screen.WriteAt(TopRow::kEntryColumn, 1, field, v.palette.HeaderAttr);
}

}  // namespace viewer
