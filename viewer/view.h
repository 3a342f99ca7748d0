// The viewer's screen: the text rows of the main window, the line
// indicator on the top row, the bottom line, and the moves through the file.
#pragma once
#include <cstdint>
#include <string>

#include "config/settings.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "viewer/filelist.h"
#include "viewer/linestore.h"
#include "viewer/pastrequest.h"

namespace viewer {

// What is read of one text at most: past it nothing more is read, and a
// line still open there ends where the reading stopped. An endless source
// (a device, a huge sparse file, an archive bomb) so ends as a file would.
inline constexpr std::uint64_t kMaxTextBytes = std::uint64_t{256} << 20;

struct ViewState {
  int TopLine = 1;
  int CursorRow = 1;
  int LeftColumn = 1;
  int LineCount = 0;
  int PageRows = 23;
  // The most of a text with no file of its own the load reads (the
  // setting MaxListSize), and whether it stopped there (or at the line
  // cap) with more left.
  std::uint64_t TextLimit = kMaxTextBytes;
  bool TextCut = false;
  // The most lines loaded (at most LineStore::kMaxLines).
  int LineCap = LineStore::kMaxLines;
  // A notice stands in the top row's entry field until the next key;
  // NoticeFresh while it was shown by the key being handled.
  bool NoticeUp = false;
  bool NoticeFresh = false;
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
};

void DrawRow(Viewer& v, int r);
void RedrawPage(Viewer& v);
void LineUp(Viewer& v);
void LineDown(Viewer& v);
void PageUp(Viewer& v);
void PageDown(Viewer& v);
void GoTop(Viewer& v);
void GoBottom(Viewer& v);

void ShowBottomLine(Viewer& v);

// The decimal text of `value` right-aligned in `width` (never cut).
std::string RightAligned(long long value, int width);

}  // namespace viewer
