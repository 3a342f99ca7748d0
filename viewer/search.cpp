#include "viewer/search.h"

#include <algorithm>
#include <vector>

#include "base/stop.h"
#include "base/text.h"
#include "ui/lineeditor.h"
#include "viewer/popup.h"
#include "viewer/status.h"
#include "viewer/toprow.h"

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

// The first hit in records first..last of one page's bytes.
Hit FindInPage(const FoldedPattern& pattern, const std::uint8_t* page, int pageIndex, int first, int last) {
  const int base = pageIndex * LineStore::kRecordsPerPage;
  for (int n = std::max(first, base + 1); n <= std::min(last, base + LineStore::kRecordsPerPage); ++n) {
    const std::uint8_t* rec = page + static_cast<std::size_t>(n - base - 1) * LineStore::kRecordSize;
    const std::size_t len = std::min<std::size_t>(rec[0], LineStore::kMaxText);
    const std::size_t at = pattern.Find(std::string_view(reinterpret_cast<const char*>(rec + 1), len));
    if (at != std::string_view::npos) return Hit{n, at};
  }
  return Hit{};
}

// The first hit in lines first..last: the pages in memory first, which
// bound the search; then the pages before that bound that are not in
// memory, read from the swap file in large reads.
Hit FindInLines(LineStore& store, const FoldedPattern& pattern, int first, int last) {
  if (first > last) return Hit{};
  const int firstPage = (first - 1) / LineStore::kRecordsPerPage;
  int lastPage = (last - 1) / LineStore::kRecordsPerPage;
  Hit found;
  for (int p = firstPage; p <= lastPage && found.line == 0; ++p)
    if (const std::uint8_t* page = store.PageInMemory(p)) found = FindInPage(pattern, page, p, first, last);
  if (found.line != 0) lastPage = (found.line - 1) / LineStore::kRecordsPerPage - 1;
  constexpr int kRunPages = 32;
  std::vector<std::uint8_t> run;
  for (int p = firstPage; p <= lastPage;) {
    if (store.PageInMemory(p) != nullptr) {
      ++p;
      continue;
    }
    int count = 1;
    while (count < kRunPages && p + count <= lastPage && store.PageInMemory(p + count) == nullptr) ++count;
    run.resize(static_cast<std::size_t>(count) * LineStore::kPageBytes);
    if (!store.ReadPagesFromFile(p, count, run.data()))
      throw base::FatalCondition{"Error while reading from swap file"};
    for (int i = 0; i < count; ++i) {
      const Hit h = FindInPage(pattern, run.data() + static_cast<std::size_t>(i) * LineStore::kPageBytes,
                               p + i, first, last);
      if (h.line != 0) return h;
    }
    p += count;
  }
  return found;
}

// The last hit in records first..last of one page's bytes.
Hit FindLastInPage(const FoldedPattern& pattern, const std::uint8_t* page, int pageIndex, int first,
                   int last) {
  const int base = pageIndex * LineStore::kRecordsPerPage;
  for (int n = std::min(last, base + LineStore::kRecordsPerPage); n >= std::max(first, base + 1); --n) {
    const std::uint8_t* rec = page + static_cast<std::size_t>(n - base - 1) * LineStore::kRecordSize;
    const std::size_t len = std::min<std::size_t>(rec[0], LineStore::kMaxText);
    const std::size_t at = pattern.Find(std::string_view(reinterpret_cast<const char*>(rec + 1), len));
    if (at != std::string_view::npos) return Hit{n, at};
  }
  return Hit{};
}

// The last hit in lines first..last, as FindInLines but from the end: the
// pages in memory first, then those after that bound read in large reads.
Hit FindLastInLines(LineStore& store, const FoldedPattern& pattern, int first, int last) {
  if (first > last) return Hit{};
  int firstPage = (first - 1) / LineStore::kRecordsPerPage;
  const int lastPage = (last - 1) / LineStore::kRecordsPerPage;
  Hit found;
  for (int p = lastPage; p >= firstPage && found.line == 0; --p)
    if (const std::uint8_t* page = store.PageInMemory(p))
      found = FindLastInPage(pattern, page, p, first, last);
  if (found.line != 0) firstPage = (found.line - 1) / LineStore::kRecordsPerPage + 1;
  constexpr int kRunPages = 32;
  std::vector<std::uint8_t> run;
  for (int p = lastPage; p >= firstPage;) {
    if (store.PageInMemory(p) != nullptr) {
      --p;
      continue;
    }
    int count = 1;
    while (count < kRunPages && p - count >= firstPage && store.PageInMemory(p - count) == nullptr) ++count;
    run.resize(static_cast<std::size_t>(count) * LineStore::kPageBytes);
    if (!store.ReadPagesFromFile(p - count + 1, count, run.data()))
      throw base::FatalCondition{"Error while reading from swap file"};
    for (int i = count - 1; i >= 0; --i) {
      const Hit h = FindLastInPage(pattern, run.data() + static_cast<std::size_t>(i) * LineStore::kPageBytes,
                                   p - count + 1 + i, first, last);
      if (h.line != 0) return h;
    }
    p -= count;
  }
  return found;
}

// Looks for the next hit in direction `d` and notes where the search
// stopped; past the end it goes on from the other end (`wrapped`). The
// screen and the view are left as they are.
Hit Look(Viewer& v, SearchState& s, Direction d, bool& wrapped) {
  const ViewState& view = v.view;
  const FoldedPattern pattern(s.SearchText);
  if (view.TopLine + view.CursorRow != s.LastMatch) s.SearchLine = view.CurrentLine();
  const int from = s.SearchLine;
  Hit found = d == Direction::Forward ? FindInLines(v.store, pattern, from + 1, view.LineCount)
                                      : FindLastInLines(v.store, pattern, 1, from - 1);
  wrapped = false;
  if (found.line == 0) {
    found = d == Direction::Forward ? FindInLines(v.store, pattern, 1, std::min(from, view.LineCount))
                                    : FindLastInLines(v.store, pattern, std::max(from, 1), view.LineCount);
    wrapped = found.line != 0;
  }
  s.SearchLine = found.line != 0 ? found.line : std::max(s.SearchLine, view.LineCount);
  return found;
}

// Brings a hit into view with the cursor on it and the text highlighted;
// says a search that went on from the other end, or found nothing.
void ShowHit(Viewer& v, SearchState& s, const Hit& found, Direction d, bool wrapped, ui::Terminal* terminal) {
  ViewState& view = v.view;
  if (found.line == 0) {
    if (terminal != nullptr) terminal->Bell();
    ShowNotice(v, " Not found: " + s.SearchText);
    return;
  }
  const int n = s.SearchLine;
  const int p = static_cast<int>(found.at) + 1;
  if (n >= view.TopLine + view.PageRows || n < view.TopLine) view.TopLine = std::max(1, n - 2);
  const int w = static_cast<int>(s.SearchText.size()) + p + 2;
  if (w - (view.LeftColumn - 1) > v.screen.columns()) view.LeftColumn = w - v.screen.columns();
  if (p - 2 < view.LeftColumn) view.LeftColumn = p - 2;
  view.CursorRow = n - view.TopLine + 1;
  s.LastMatch = view.TopLine + view.CursorRow;
  view.HitLine = n;
  view.HitAt = static_cast<int>(found.at);
  view.HitLength = static_cast<int>(s.SearchText.size());
  RedrawPage(v);
  ShowStatus(v);
  if (wrapped)
    ShowNotice(v, (d == Direction::Forward ? " From the top: " : " From the bottom: ") + s.SearchText);
}

// Asks for the text; the search in direction `d` unless cancelled.
void AskAndSearch(Viewer& v, ui::Terminal& terminal, SearchState& s, Direction d) {
  const ui::Palette& p = v.palette;
  OpenPopup(v.screen, ui::WindowLayout{ui::Rect{5, 7, 76, 11},
                                       d == Direction::Forward ? " Find String " : " Find String Backward ",
                                       p.FrameAttr, p.HeaderAttr, p.TextAttr});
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
  // An accepted empty text finds nothing and is not told: the window opens
  // again at the next search.
  if (text.empty()) {
    v.screen.CloseWindow();
    return;
  }
  // The search is done while the window is seen to close.
  Hit found;
  bool wrapped = false;
  v.screen.CloseWindow([&] { found = Look(v, s, d, wrapped); });
  ShowHit(v, s, found, d, wrapped, &terminal);
}

}  // namespace

void Search(Viewer& v, SearchState& s, Direction d, ui::Terminal* terminal) {
  bool wrapped = false;
  const Hit found = Look(v, s, d, wrapped);
  ShowHit(v, s, found, d, wrapped, terminal);
}

void SearchForward(Viewer& v, SearchState& s) { Search(v, s, Direction::Forward); }

void FindDialog(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  AskAndSearch(v, terminal, s, Direction::Forward);
}

void FindBackwardDialog(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  AskAndSearch(v, terminal, s, Direction::Backward);
}

void FindNext(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  if (s.SearchText.empty()) FindDialog(v, terminal, s);
  else Search(v, s, Direction::Forward, &terminal);
}

void FindPrevious(Viewer& v, ui::Terminal& terminal, SearchState& s) {
  if (s.SearchText.empty()) FindBackwardDialog(v, terminal, s);
  else Search(v, s, Direction::Backward, &terminal);
}

}  // namespace viewer
