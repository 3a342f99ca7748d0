#include "viewer/search.h"

#include "base/stop.h"
#include "base/text.h"
#include "ui/lineeditor.h"
#include "viewer/popup.h"
#include "viewer/status.h"

namespace viewer {

namespace {
// The fold of every byte, looked up once per compared character.
struct FoldTable {
  std::array<unsigned char, 256> upper;
  FoldTable() {
    for (int c = 0; c < 256; ++c) upper[c] = base::FoldUpper(static_cast<unsigned char>(c));
  }
};
const FoldTable kFold;
}  // namespace

FoldedPattern::FoldedPattern(std::string_view text) : pattern_(base::FoldUpper(text)) {
  const std::size_t m = pattern_.size();
  skip_.fill(m);
  for (std::size_t i = 0; i + 1 < m; ++i) skip_[static_cast<unsigned char>(pattern_[i])] = m - 1 - i;
}

std::size_t FoldedPattern::Find(std::string_view line) const {
  const std::size_t m = pattern_.size(), n = line.size();
  if (m == 0 || n < m) return std::string_view::npos;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern_.data());
  const unsigned char* t = reinterpret_cast<const unsigned char*>(line.data());
  std::size_t at = 0;
  while (at + m <= n) {
    std::size_t j = m - 1;
    while (kFold.upper[t[at + j]] == p[j]) {
      if (j == 0) return at;
      --j;
    }
    at += skip_[kFold.upper[t[at + m - 1]]];
  }
  return std::string_view::npos;
}

void SearchForward(Viewer& v, SearchState& s) {
  ViewState& view = v.view;
  const FoldedPattern pattern(s.SearchText);
  if (view.TopLine + view.CursorRow != s.LastMatch) s.SearchLine = view.CurrentLine();
  std::size_t hit = std::string_view::npos;
  std::string line;
  while (hit == std::string_view::npos && s.SearchLine < view.LineCount) {
    ++s.SearchLine;
    if (!v.store.Read(s.SearchLine, line))
      throw base::FatalCondition{"Error while reading from swap file"};
    hit = pattern.Find(line);
  }
  if (hit == std::string_view::npos) return;
  const int n = s.SearchLine;
  const int p = static_cast<int>(hit) + 1;
  if (n >= view.TopLine + view.PageRows) view.TopLine = n - 2;
  const int w = static_cast<int>(s.SearchText.size()) + p + 2;
  if (w - (view.LeftColumn - 1) > v.screen.columns()) view.LeftColumn = w - v.screen.columns();
  if (p - 2 < view.LeftColumn) view.LeftColumn = p - 2;
  view.CursorRow = n - view.TopLine + 1;
  s.LastMatch = view.TopLine + view.CursorRow;
  RedrawPage(v);
  ShowStatus(v);
}

void FindDialog(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  const ui::Palette& p = v.palette;
  OpenPopup(v.screen, ui::WindowLayout{ui::Rect{5, 7, 76, 11}, " Find String ", p.FrameAttr,
                                     p.HeaderAttr, p.TextAttr});
  std::string text = s.SearchText;
  ui::EditExit exit;
  {
    struct Closer {
      ui::Screen& screen;
      ~Closer() { screen.CloseWindow(); }
    } closer{v.screen};
    exit = ui::EditLine(v.screen, terminal, ui::LineEditorField{9, 7, 68, 67, p.TextAttr, 0x03}, text);
  }
  if (exit == ui::EditExit::Cancelled) return;
  s.SearchText = text;
  s.LastMatch = 0;
  SearchForward(v, s);
}

void FindNext(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  if (s.SearchText.empty()) FindDialog(v, terminal, s);
  else SearchForward(v, s);
}

}  // namespace viewer
