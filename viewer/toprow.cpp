#include "viewer/toprow.h"

#include <algorithm>

#include "base/text.h"
#include "ui/terminal.h"
#include "viewer/layout.h"

namespace viewer {

namespace {
int Row(const Viewer& v) { return MainLayoutOf(v.screen).topRow; }
}  // namespace

std::string TotalText(const ViewState& view) {
  return std::to_string(view.LineCount) + (view.TextCut ? "+" : "");
}

TopRowFields TopRowOf(const ViewState& view) {
  TopRowFields f;
  f.numberWidth = std::max(6, static_cast<int>(TotalText(view).size()) + 1);
  const int wider = f.numberWidth - 6;
  // A wider screen: the numbers keep to its right end.
  const int extra = std::max(0, view.Columns - ui::kMinColumns);
  f.totalColumn += extra - wider;
  f.lineColumn += extra - 2 * wider;
  f.entryWidth += extra - 2 * wider;
  return f;
}

std::size_t NoticeWidth(const ViewState& view) {
  return static_cast<std::size_t>(TopRowOf(view).entryWidth - 1);
}

void ShowEntryField(Viewer& v, std::string_view text) {
  // Up to kEntryMost beside totals of five digits; beside a wider one no
  // further than the field.
  const TopRowFields f = TopRowOf(v.view);
  const int extra = std::max(0, v.view.Columns - ui::kMinColumns);
  const std::size_t most = static_cast<std::size_t>(
      f.entryWidth == TopRow::kEntryWidth + extra ? TopRow::kEntryMost + extra : f.entryWidth);
  std::string field(text.substr(0, most));
  // After a notice nothing of it is left beside a short entry.
  if (v.view.NoticeUp && field.size() < static_cast<std::size_t>(f.entryWidth))
    field.resize(static_cast<std::size_t>(f.entryWidth), ' ');
  v.view.NoticeUp = false;
  v.screen.WriteAt(TopRow::kEntryColumn, Row(v), field, v.palette.HeaderAttr);
}

void ShowCursorLine(Viewer& v) {
  const TopRowFields f = TopRowOf(v.view);
  v.screen.WriteAt(f.lineColumn, Row(v), "Col" + RightAligned(v.view.CurrentLine(), f.numberWidth),
                   v.palette.HeaderAttr);
}

void ShowTotal(Viewer& v) {
  const TopRowFields f = TopRowOf(v.view);
  const std::string total = base::PaddedLeftTo(TotalText(v.view), static_cast<std::size_t>(f.numberWidth));
  v.screen.WriteAt(f.totalColumn, Row(v), " Total" + total, v.palette.HeaderAttr);
}

void ShowTopRowFields(Viewer& v) {
  ShowCursorLine(v);
  ShowTotal(v);
}

void ShowNotice(Viewer& v, std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(TopRowOf(v.view).entryWidth);
  // A blank is always left before "Col".
  std::string field(text.substr(0, width - 1));
  field.resize(width, ' ');
  v.screen.WriteAt(TopRow::kEntryColumn, Row(v), field, v.palette.HeaderAttr);
  v.view.Notice = text;
  v.view.NoticeUp = true;
  v.view.NoticeFresh = true;
}

std::string FitPlace(std::string_view text, std::size_t width) {
  const std::size_t first = text.find('/');
  const std::size_t last = text.rfind('/');
  // One "/" alone is an address (2:5020/400), no place.
  if (text.size() <= width || first == std::string_view::npos || last == first) return std::string(text);
  std::size_t end = text.find(": ", last);
  if (end == std::string_view::npos) end = text.size();
  // "..." stands for what is left out of the place; where even the whole
  // place leaves too little room, the place is worth more than the end.
  const std::size_t cut = text.size() - width + 3;
  if (cut > end - first) return std::string(text);
  return std::string(text.substr(0, first)) + "..." + std::string(text.substr(first + cut));
}

void ShowCutNotice(Viewer& v) {
  const ViewState& s = v.view;
  if (!s.TextCut) return;
  // A file read where it lies is cut only at the line cap.
  if (s.LineCount >= std::min(s.LineCap, LineStore::kMaxLines) || v.store.readsFile())
    ShowNotice(v, "Only the first " + std::to_string(s.LineCount) + " lines are shown");
  else
    ShowNotice(v,
               "Only the first " + std::to_string(s.TextLimit >> 20) + " MiB read: MaxListSize reads more");
}

}  // namespace viewer
