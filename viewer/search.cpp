#include "viewer/search.h"

#include <algorithm>
#include <cstring>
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
  // How far the pattern may move on, by the line's byte under its last place: for "ABCAB" A gives
  // 1, C 2, B 3 and other bytes 5. The last letter is left out, since it would give 0 and Find
  // would never advance.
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

// The first hit in lines first..last, line by line. A line the scan finds
// is read again as it is shown, so that a hit is only where the viewer
// shows it.
Hit FindLineByLine(LineStore& store, const FoldedPattern& pattern, int first, int last) {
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

// Whether a hit in the text's bytes as they lie is a hit in the lines as
// shown, but for tabs: no line end, Ctrl-Z, tab or marker among the text.
bool FoundInBytes(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (c == '\r' || c == '\n' || c == '\t' || c == 0x1A || b == MarkQueued || b == MarkRequested)
      return false;
  }
  return !text.empty();
}

// A line's bytes as it is shown, into `line`: tabs every 8, cut to a
// line's length.
const std::string& Shown(std::string_view bytes, std::string& line) {
  const std::size_t max = LineStore::kMaxText;
  line.clear();
  for (std::size_t i = 0; i < bytes.size() && line.size() < max; ++i) {
    if (bytes[i] != '\t') line.push_back(bytes[i]);
    else line.append(std::min((line.size() / 8 + 1) * 8, max) - line.size(), ' ');
  }
  return line;
}

// The first hit among the lines of one page's bytes (its first line
// `number`): a place the bytes hold the text, or a line with a tab whose
// blanks may, is checked on the line as the store shows it.
Hit InPage(LineStore& store, const FoldedPattern& pattern, std::string_view bytes, bool blank, int number,
           int first, int last) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* counted = begin;  // the line `number` begins here
  std::string shown;
  std::size_t pos = 0;
  // The next place the bytes hold the text, looked for again only once passed.
  std::size_t match = 0;
  bool looked = false;
  while (pos < bytes.size()) {
    if (!looked || (match != std::string_view::npos && match < pos)) {
      match = pattern.Find(bytes.substr(pos));
      if (match != std::string_view::npos) match += pos;
      looked = true;
    }
    std::size_t at = match;
    bool tab = false;
    if (blank) {
      const void* t = std::memchr(begin + pos, '\t', std::min(at, bytes.size()) - pos);
      if (t != nullptr) {
        at = static_cast<std::size_t>(static_cast<const char*>(t) - begin);
        tab = true;
      }
    }
    if (at == std::string_view::npos) return Hit{};
    // The line around it, and its number.
    const char* lineStart = begin + at;
    while (lineStart > counted && lineStart[-1] != '\r' && lineStart[-1] != '\n') --lineStart;
    for (const char* c = counted; c < lineStart;) {
      const char* e = FindLineEnd(c, lineStart);
      if (e == lineStart) break;
      ++number;
      c = e + 1;
      if (*e == '\r' && c < lineStart && *c == '\n') ++c;
    }
    counted = lineStart;
    const char* lineEnd = FindLineEnd(begin + at, end);
    if (number > last) return Hit{};
    const std::string_view line(lineStart, static_cast<std::size_t>(lineEnd - lineStart));
    if (number >= first && (!tab || pattern.Find(Shown(line, shown)) != std::string_view::npos)) {
      const std::size_t hit = pattern.Find(ReadStoredLine(store, number));
      if (hit != std::string_view::npos) return Hit{number, hit};
    }
    pos = static_cast<std::size_t>(lineEnd - begin) + 1;
  }
  return Hit{};
}

// The first hit in lines first..last, found in the text's bytes, read
// many pages at a time: a page whose bytes hold the text, or a tab when the
// text holds a blank (a tab shows as blanks), is looked at line by line as
// it is shown.
Hit FindInText(LineStore& store, const FoldedPattern& pattern, std::string_view text, int first, int last) {
  const bool blank = text.find(' ') != std::string_view::npos;
  constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
  constexpr int kPage = LineStore::kLinesPerPage;
  const auto inLines = [&](int page) {
    return FindLineByLine(store, pattern, std::max(first, page * kPage + 1),
                          std::min(last, (page + 1) * kPage));
  };
  const int lastPage = (last - 1) / kPage;
  for (int p = (first - 1) / kPage; p <= lastPage;) {
    const std::uint64_t start = store.PageStart(p);
    int q = p;
    while (q <= lastPage && store.NextPageStart(q) - start <= kChunk) ++q;
    if (q == p) {
      // A page larger than a read: line by line.
      if (const Hit h = inLines(p); h.line != 0) return h;
      ++p;
      continue;
    }
    std::string_view chunk;
    if (!store.ReadText(start, static_cast<std::size_t>(store.NextPageStart(q - 1) - start), chunk))
      throw base::FatalCondition{"Error while reading from swap file"};
    for (int k = p; k < q; ++k) {
      const std::uint64_t from = std::min<std::uint64_t>(store.PageStart(k) - start, chunk.size());
      const std::uint64_t to = std::min<std::uint64_t>(store.NextPageStart(k) - start, chunk.size());
      const std::string_view bytes(chunk.data() + from, static_cast<std::size_t>(to - from));
      // What is no longer there (the file cut) is looked at as it is shown.
      if (to - from < store.NextPageStart(k) - store.PageStart(k)) {
        if (const Hit h = inLines(k); h.line != 0) return h;
        continue;
      }
      if (const Hit h = InPage(store, pattern, bytes, blank, k * kPage + 1, first, last); h.line != 0)
        return h;
    }
    p = q;
  }
  return Hit{};
}

// The first hit in lines first..last: in the text's bytes where that finds
// what the lines show, else line by line; lines written beside the text
// are looked at on their own.
Hit FindInLines(LineStore& store, const FoldedPattern& pattern, std::string_view text, int first, int last) {
  if (first > last) return Hit{};
  if (!FoundInBytes(text)) return FindLineByLine(store, pattern, first, last);
  Hit written;
  for (const int n : store.WrittenLines(first, last)) {
    const std::size_t at = pattern.Find(ReadStoredLine(store, n));
    if (at != std::string_view::npos) {
      written = Hit{n, at};
      break;
    }
  }
  const int upTo = std::min(written.line != 0 ? written.line - 1 : last, store.lines());
  const Hit found = first <= upTo ? FindInText(store, pattern, text, first, upTo) : Hit{};
  return found.line != 0 ? found : written;
}

// The last hit in lines first..last: blocks of lines from the end, each
// searched forward to its last hit; a block that holds none makes the next
// one twice as long, so a rare text costs few searches and a common one
// short ones.
Hit FindLastInLines(LineStore& store, const FoldedPattern& pattern, std::string_view text, int first,
                    int last) {
  int block = 64;
  for (int hi = last; hi >= first;) {
    const int lo = std::max(first, hi - block + 1);
    Hit lastHit;
    for (int from = lo; from <= hi;) {
      const Hit h = FindInLines(store, pattern, text, from, hi);
      if (h.line == 0) break;
      lastHit = h;
      from = h.line + 1;
    }
    if (lastHit.line != 0) return lastHit;
    hi = lo - 1;
    block = std::min(block * 2, 1 << 16);
  }
  return Hit{};
}

// Looks for the next hit in direction `d` and notes where the search
// stopped; past the end it goes on from the other end (`wrapped`). The
// screen and the view are left as they are.
Hit Look(Viewer& v, SearchState& s, Direction d, bool& wrapped) {
  const ViewState& view = v.view;
  const FoldedPattern pattern(s.SearchText);
  if (view.TopLine + view.CursorRow != s.LastMatch) s.SearchLine = view.CurrentLine();
  const int from = s.SearchLine;
  const std::string& text = s.SearchText;
  Hit found = d == Direction::Forward ? FindInLines(v.store, pattern, text, from + 1, view.LineCount)
                                      : FindLastInLines(v.store, pattern, text, 1, from - 1);
  wrapped = false;
  if (found.line == 0) {
    found = d == Direction::Forward
                ? FindInLines(v.store, pattern, text, 1, std::min(from, view.LineCount))
                : FindLastInLines(v.store, pattern, text, std::max(from, 1), view.LineCount);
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
