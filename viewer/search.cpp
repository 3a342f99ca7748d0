#include "viewer/search.h"

#include <algorithm>
#include <vector>

#include "base/stop.h"
#include "base/text.h"
#include "ui/lineeditor.h"
#include "viewer/popup.h"
#include "viewer/status.h"

namespace viewer {

FoldedPattern::FoldedPattern(std::string_view text) : fold_(base::SearchFold()), pattern_(text) {
  for (char& c : pattern_) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
  const std::size_t m = pattern_.size();
  skip_.fill(m);
  for (std::size_t i = 0; i + 1 < m; ++i) skip_[static_cast<unsigned char>(pattern_[i])] = m - 1 - i;
}

std::size_t FoldedPattern::Find(std::string_view line) const {
  const std::size_t m = pattern_.size(), n = line.size();
  if (m == 0 || n < m) return std::string_view::npos;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern_.data());
  const unsigned char* t = reinterpret_cast<const unsigned char*>(line.data());
  const unsigned char* fold = fold_.data();
  std::size_t at = 0;
  while (at + m <= n) {
    std::size_t j = m - 1;
    while (fold[t[at + j]] == p[j]) {
      if (j == 0) return at;
      --j;
    }
    at += skip_[fold[t[at + m - 1]]];
  }
  return std::string_view::npos;
}

namespace {

struct Hit {
  int line = 0;  // 0: none
  std::size_t at = 0;
};

// The first hit in lines first..last. A line the scan finds is read
// again as it is shown, so that a hit is only where the viewer shows it.
Hit FindInLines(LineStore& store, const FoldedPattern& pattern, int first, int last) {
  while (first <= last) {
    bool ok = true;
    const int n = store.Scan(
        first, last, [&](int, std::string_view text) { return pattern.Find(text) != std::string_view::npos; },
        ok);
    if (!ok) throw base::FatalCondition{"Error while reading from swap file"};
    if (n == 0) return Hit{};
    const std::size_t at = pattern.Find(ReadStoredLine(store, n));
    if (at != std::string_view::npos) return Hit{n, at};
    first = n + 1;
  }
  return Hit{};
}

// Looks for the next hit and notes where the search stopped; the screen
// and the view are left as they are.
Hit LookForward(Viewer& v, SearchState& s) {
  const ViewState& view = v.view;
  const FoldedPattern pattern(s.SearchText);
  if (view.TopLine + view.CursorRow != s.LastMatch) s.SearchLine = view.CurrentLine();
  const Hit found = FindInLines(v.store, pattern, s.SearchLine + 1, view.LineCount);
  s.SearchLine = found.line != 0 ? found.line : std::max(s.SearchLine, view.LineCount);
  return found;
}

// Brings a hit into view with the cursor on it.
void ShowHit(Viewer& v, SearchState& s, const Hit& found) {
  ViewState& view = v.view;
  const std::size_t hit = found.line != 0 ? found.at : std::string_view::npos;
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

}  // namespace

void SearchForward(Viewer& v, SearchState& s) { ShowHit(v, s, LookForward(v, s)); }

void FindDialog(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  const ui::Palette& p = v.palette;
  OpenPopup(v.screen,
            ui::WindowLayout{ui::Rect{5, 7, 76, 11}, " Find String ", p.FrameAttr, p.HeaderAttr, p.TextAttr});
  std::string text = s.SearchText;
  ui::EditExit exit;
  {
    struct Closer {
      ui::Screen& screen;
      bool open = true;
      ~Closer() {
        if (open) screen.CloseWindow();
      }
    } closer{v.screen};
    exit = ui::EditLine(v.screen, terminal, ui::LineEditorField{9, 7, 68, 67, p.TextAttr, 0x03}, text);
    closer.open = false;
  }
  if (exit == ui::EditExit::Cancelled) {
    v.screen.CloseWindow();
    return;
  }
  s.SearchText = text;
  s.LastMatch = 0;
  // The search is done while the window is seen to close.
  Hit found;
  v.screen.CloseWindow([&] { found = LookForward(v, s); });
  ShowHit(v, s, found);
}

void FindNext(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  if (s.SearchText.empty()) FindDialog(v, terminal, s);
  else SearchForward(v, s);
}

}  // namespace viewer
