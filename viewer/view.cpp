/*
 * Draws the page of the list and moves the cursor and the page over it. ViewState holds the shared
 * position: TopLine and CursorRow together give the cursor line, LeftColumn the first column
 * shown. A move changes that position first and draws afterwards, since DrawRow reads it to choose
 * a row's line and colour. LineUp and LineDown redraw just the two rows that lose and gain the
 * cursor, the longer moves the whole page.
 */
#include "viewer/view.h"

#include <algorithm>

#include "base/text.h"
#include "fido/address.h"
#include "ui/terminal.h"
#include "viewer/layout.h"
#include "viewer/memberlist.h"
#include "viewer/status.h"
#include "viewer/toprow.h"

namespace viewer {

// A negative width counts as 0, since the cast would otherwise turn it into a huge padding.
std::string RightAligned(long long value, int width) {
  return base::PaddedLeftTo(std::to_string(value), width < 0 ? 0 : static_cast<std::size_t>(width));
}

// `leftColumn` counts from 1. With leftColumn 21 and width 78, a 100-character line has 80 left,
// so the 78th cell becomes the mark; a 98-character line has exactly 78 left and gets none.
std::string VisibleText(std::string_view line, int leftColumn, int width) {
  const std::size_t from = static_cast<std::size_t>(std::max(1, leftColumn) - 1);
  const std::size_t room = static_cast<std::size_t>(std::max(0, width));
  std::string text(from < line.size() ? line.substr(from, room) : std::string_view());
  const bool more = from < line.size() && line.size() - from > room;
  text.resize(room, ' ');
  if (more && room > 0) text.back() = kMoreMark;
  return text;
}

void DrawRow(Viewer& v, int r) {
  const ViewState& s = v.view;
  const int n = s.TopLine + r - 1;
  std::string text;
  // Rows past the last line keep an empty text, which VisibleText turns into blanks that wipe the
  // old row.
  if (n <= s.LineCount) text = ReadStoredLine(v.store, n);
  const Marker marker = MarkerOf(text);
  text = std::string(WithoutMarker(text));
  // A file requested in an earlier run has a colour of its own.
  PastRequest::Shade shade = PastRequest::Shade::None;
  if (marker == Marker::None && v.past != nullptr && *v.past && !text.empty()) {
    FileEntry e;
    ParseEntry(text, e);
    if (e.Valid) shade = (*v.past)(e.FileName).shade;
  }
  const bool cursor = r == s.CursorRow;
  const ui::Palette& p = v.palette;
  std::uint8_t attr;
  if (marker == Marker::Queued) attr = cursor ? p.CursorQueuedAttr : p.QueuedAttr;
  else if (marker == Marker::Requested) attr = cursor ? p.CursorRequestedAttr : p.RequestedAttr;
  else if (shade == PastRequest::Shade::Open) attr = cursor ? p.CursorWaitingAttr : p.WaitingAttr;
  else if (shade == PastRequest::Shade::Received) attr = cursor ? p.CursorReceivedAttr : p.ReceivedAttr;
  else attr = cursor ? p.CursorAttr : p.TextAttr;
  const MainLayout layout = MainLayoutOf(v.screen);
  text = VisibleText(text, s.LeftColumn, layout.text.width());
  v.screen.WriteAt(layout.text.x1, layout.ScreenRowOf(r), text, attr);
  // HitAt is 0-based and counts the marker, which the row leaves out. HitAt 3 without a marker,
  // LeftColumn 6 and length 5 give from -2: begin is 0 and end 3, so the last three found
  // characters are coloured.
  if (cursor && n == s.HitLine && s.HitLength > 0) {
    // The found text in the cells it is shown in, as much as is on the row.
    const int from = s.HitAt - (marker == Marker::None ? 0 : 1) - (s.LeftColumn - 1);
    const int begin = std::max(from, 0), end = std::min(from + s.HitLength, layout.text.width());
    if (begin < end)
      v.screen.WriteAt(layout.text.x1 + begin, layout.ScreenRowOf(r),
                       text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)),
                       p.HitAttr);
  }
  ShowTopRowFields(v);
}

void RedrawPage(Viewer& v) {
  if (v.view.LeftColumn < 1) v.view.LeftColumn = 1;
  for (int r = 1; r <= v.view.PageRows; ++r) DrawRow(v, r);
}

// Both callbacks carry a copy of the Viewer, but its references still lead to the same screen,
// store and view, which must outlive the callbacks.
Viewer::operator ListTarget() const {
  // The references are copied: the viewer handed in may be a temporary.
  return ListTarget{store, view, bbs, [v = *this]() mutable { RedrawPage(v); },
                    [v = *this](ui::Terminal& terminal, const ArchiveFile& archive) mutable {
                      return PickMember(v, terminal, archive);
                    }};
}

void LineUp(Viewer& v) {
  ViewState& s = v.view;
  if (s.CursorRow > 1) {
    --s.CursorRow;
    ShowStatus(v);
    DrawRow(v, s.CursorRow + 1);
    DrawRow(v, s.CursorRow);
  } else if (s.TopLine > 1) {
    // The cursor stays on row 1 while the page moves, so the former cursor line is now on row 2
    // and has to lose the cursor colour there.
    v.screen.ScrollDown();
    --s.TopLine;
    ShowStatus(v);
    DrawRow(v, 2);
    DrawRow(v, 1);
  }
}

void LineDown(Viewer& v) {
  ViewState& s = v.view;
  if (s.CurrentLine() >= s.LineCount) return;
  if (s.CursorRow == s.PageRows) {
    v.screen.ScrollUp();
    ++s.TopLine;
    ShowStatus(v);
    DrawRow(v, s.CursorRow);
    DrawRow(v, s.CursorRow - 1);
  } else {
    ++s.CursorRow;
    ShowStatus(v);
    DrawRow(v, s.CursorRow - 1);
    DrawRow(v, s.CursorRow);
  }
}

void PageUp(Viewer& v) {
  ViewState& s = v.view;
  if (s.TopLine <= 1) return;
  const int t = s.TopLine - s.PageRows;
  s.TopLine = t > 1 ? t : 1;
  RedrawPage(v);
  ShowStatus(v);
}

void PageDown(Viewer& v) {
  ViewState& s = v.view;
  const int t = s.TopLine + s.PageRows;
  // Top line of the page that ends on the last line: 50 lines on 20 rows give 31. A list shorter
  // than the page gives less than 1, held at 1 below.
  const int last = s.LineCount - s.PageRows + 1;
  if (t < s.LineCount - s.PageRows) s.TopLine = t;
  else s.TopLine = last < 1 ? 1 : last;
  RedrawPage(v);
  ShowStatus(v);
}

void GoTop(Viewer& v) {
  ViewState& s = v.view;
  if (s.TopLine <= 1) return;
  s.TopLine = 1;
  s.LeftColumn = 1;
  s.CursorRow = 1;
  RedrawPage(v);
  ShowStatus(v);
}

void GoBottom(Viewer& v) {
  ViewState& s = v.view;
  const int last = s.LineCount - s.PageRows + 1;
  // For a list shorter than the page `last` is below 1, so this also keeps TopLine from going
  // there.
  if (s.TopLine >= last) return;
  s.TopLine = last;
  s.LeftColumn = 1;
  s.CursorRow = s.PageRows;
  RedrawPage(v);
  ShowStatus(v);
}

void ScrollSideways(Viewer& v, int columns) {
  ViewState& s = v.view;
  const int width = MainLayoutOf(v.screen).text.width();
  std::size_t longest = 0;
  for (int n = s.TopLine; n < s.TopLine + s.PageRows && n <= s.LineCount; ++n)
    longest = std::max(longest, WithoutMarker(ReadStoredLine(v.store, n)).size());
  // Far enough right that the longest line ends at the edge.
  const int most = std::max(1, static_cast<int>(std::min<std::size_t>(longest, 1u << 30)) - width + 1);
  // With a longest line of 100 and a width of 78, `most` is 23. On a page of shorter lines
  // LeftColumn may already lie beyond `most`; it is then the upper bound itself, so a move right
  // does not jump back left.
  const int left = std::clamp(s.LeftColumn + columns, 1, std::max(most, s.LeftColumn));
  if (left == s.LeftColumn) return;
  s.LeftColumn = left;
  RedrawPage(v);
}

void LayOutAgain(Viewer& v) {
  ViewState& s = v.view;
  const int line = s.CurrentLine();
  s.PageRows = MainLayoutOf(v.screen).text.height();
  s.Columns = v.screen.columns();
  // The page stays full where lines above it can fill it.
  const int last = std::max(1, s.LineCount - s.PageRows + 1);
  if (s.TopLine > last) s.TopLine = last;
  if (line - s.TopLine + 1 > s.PageRows) s.TopLine = line - s.PageRows + 1;
  s.CursorRow = line - s.TopLine + 1;
  RedrawPage(v);
  // A notice stays in the field until the next key.
  if (s.NoticeUp) {
    // ShowNotice sets NoticeFresh and rewrites Notice, so the flag is put back afterwards and the
    // text is passed as a copy.
    const bool fresh = s.NoticeFresh;
    ShowNotice(v, std::string(s.Notice));
    s.NoticeFresh = fresh;
  } else {
    ShowStatus(v);
  }
  ShowTopRowFields(v);
  ShowBottomLine(v);
}

void ShowBottomLine(Viewer& v) {
  // What fits is measured at the smallest width; a wider screen gets blanks.
  constexpr auto kWidth = static_cast<std::size_t>(ui::kMinColumns);
  const config::CurrentBbs& b = v.bbs;
  std::string line;
  if (b.FromList && b.Cps != 0) {
    line = "CPS " + RightAligned(b.Cps, 6);
    line.resize(11, ' ');
  } else {
    line.assign(11, ' ');
  }
  // A SysOp the BBS list does not name comes from the nodelist, marked so.
  const std::string address = fido::FormatAddress(b.BbsAddress);
  if ((b.ToName.empty() || b.ToName == config::kUnknownSysOp) && !b.NodelistSysOp.empty()) {
    // The mark's room comes from the name, never from the address.
    const std::size_t used = line.size() + 5 + 11 + 3 + 10 + address.size() + (b.FromList ? 1 : 0);
    // With 80 columns, a 12-character address and the star, `used` is 53 and the name gets 27. The
    // inner min keeps the unsigned subtraction from wrapping when the address is very long.
    const std::size_t room = std::min<std::size_t>(35, kWidth - std::min(kWidth, used));
    std::string name = b.NodelistSysOp.substr(0, room);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    line += "  To " + name + " (nodelist)   ";
  } else {
    line += "  To " + b.ToName + "   ";
  }
  line += "  Address " + address;
  if (b.FromList) line += "*";
  // Known by who sent the list, not by its name: said where there is room.
  if (b.FromMailerLog) {
    // 17 and 8 are the lengths of the two texts, so neither is ever shown cut.
    if (line.size() + 17 <= kWidth) line += " from binkd's log";
    else if (line.size() + 8 <= kWidth) line += " (binkd)";
  }
  line.resize(std::max(kWidth, static_cast<std::size_t>(v.screen.columns())), ' ');
  v.screen.WriteAt(1, MainLayoutOf(v.screen).bottomRow, line, v.palette.HeaderAttr);
}

}  // namespace viewer
