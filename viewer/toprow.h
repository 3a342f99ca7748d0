// The main window's top row, and its one owner: nothing else writes there.
// Columns 1-59 hold the entry under the cursor or a notice, 60-68 "Col"
// and the cursor's line number, 69-80 " Total" and the line count. A total
// wider than five digits (or a list cut short, whose total ends in "+")
// widens both numbers to a blank and its digits; the two fields stay at the
// right end of the row and the entry field gives up the columns.
#pragma once
#include <string>
#include <string_view>

#include "viewer/view.h"

namespace viewer {

struct TopRow {
  static constexpr int kEntryColumn = 1, kEntryWidth = 59;
  static constexpr int kLineColumn = 60, kTotalColumn = 69;
  // A notice leaves a blank before Col.
  static constexpr int kNoticeWidth = kEntryWidth - 1;
  // An entry's text may run on under Col and Total (drawn after it) to
  // column 78, beside totals of five digits.
  static constexpr int kEntryMost = 78;
};

// Where the fields lie for the view's line count.
struct TopRowFields {
  int entryWidth = TopRow::kEntryWidth;
  int lineColumn = TopRow::kLineColumn;
  int totalColumn = TopRow::kTotalColumn;
  int numberWidth = 6;  // of each number, blanks in front
};
TopRowFields TopRowOf(const ViewState& view);
// The columns of a notice beside the view's totals, a blank before Col.
std::size_t NoticeWidth(const ViewState& view);
// The total as shown: the line count, with "+" after it when the list was cut.
std::string TotalText(const ViewState& view);

// The entry field: `text` cut to the field, or padded where asked.
void ShowEntryField(Viewer& v, std::string_view text);
// "Col" and the number of the cursor line.
void ShowCursorLine(Viewer& v);
// " Total" and the line count.
void ShowTotal(Viewer& v);
// Every field right of the entry, as the page's moves keep them: a new
// field is placed in TopRowOf and drawn here.
void ShowTopRowFields(Viewer& v);
// A notice in the entry field (blank-padded to it), in place of the
// entry until the next key (or the status shown again), which leaves
// nothing of it.
void ShowNotice(Viewer& v, std::string_view text);
// A notice naming a place (`Request journal /home/...: Permission
// denied`) fitted to `width`: the place gives way at its start, so the
// cause after it is read.
std::string FitPlace(std::string_view text, std::size_t width);
// The notice of a list cut short, when it was: how much was read and the
// setting that reads more.
void ShowCutNotice(Viewer& v);

}  // namespace viewer
