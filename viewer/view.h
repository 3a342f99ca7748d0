// The viewer's screen: the text rows of the main window, the line
// indicator on the top row, the bottom line, and the moves through the file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/terminal.h"
#include "viewer/filelist.h"
#include "viewer/pastrequest.h"
#include "viewer/reading/linestore.h"
#include "viewer/reading/listtarget.h"

namespace viewer {

// The state of the text (what its load sets) and of the main window.
struct ViewState : TextState {
  int CursorRow = 1;
  // The width of the screen the top and bottom rows span.
  int Columns = ui::kMinColumns;
  // A notice stands in the top row's entry field until the next key;
  // NoticeFresh while it was shown by the key being handled.
  bool NoticeUp = false;
  bool NoticeFresh = false;
  std::string Notice;  // the one up, to draw it again
  // A notice that waits for the one standing: the next key shows it.
  std::string NoticeAfter;
  // The top row shows the state of an earlier request: the next status
  // clears it.
  bool StateShown = false;
  // The text the last search found, highlighted on the cursor line until
  // the cursor moves: its line (0: none), its 0-based place in the stored
  // line (the marker counted) and its length.
  int HitLine = 0;
  int HitAt = 0;
  int HitLength = 0;
  int CurrentLine() const { return TopLine + CursorRow - 1; }
};

// What the viewer's operations work on, handed in by the program.
struct Viewer {
  ui::Screen& screen;
  const ui::Palette& palette;
  LineStore& store;
  ViewState& view;
  const config::CurrentBbs& bbs;
  FileEntry& currentEntry;
  // Files requested before from the BBS; may be null.
  const PastRequests* past = nullptr;
  // The reading of a list into this viewer: it redraws the page and picks
  // an archive's file in the main window.
  operator ListTarget() const;
};

// What a text row shows of `line` from `leftColumn`: `width` cells, the
// last one the mark that more follows where the line goes on past it.
std::string VisibleText(std::string_view line, int leftColumn, int width);
void DrawRow(Viewer& v, int r);
void RedrawPage(Viewer& v);
void LineUp(Viewer& v);
void LineDown(Viewer& v);
void PageUp(Viewer& v);
void PageDown(Viewer& v);
void GoTop(Viewer& v);
void GoBottom(Viewer& v);
// The whole list sideways by `columns` (left when negative), no further
// left than its start and no further right than the longest line on the
// page needs.
void ScrollSideways(Viewer& v, int columns);
// After a new size of the screen: the page takes the text area's rows,
// the cursor stays on its line, which is on the page, and everything is
// drawn again; a notice standing is kept.
void LayOutAgain(Viewer& v);

void ShowBottomLine(Viewer& v);

// The decimal text of `value` right-aligned in `width` (never cut).
std::string RightAligned(long long value, int width);

// The mark in a row's last column that the line goes on past the edge.
inline constexpr char kMoreMark = 0x10;

}  // namespace viewer
