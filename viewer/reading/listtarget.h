// What the reading of a list works on: the store its lines go into, the
// state of the text it sets, and what the showing does once lines are in,
// handed in by the showing (viewer::Viewer turns into one).
#pragma once
#include <cstdint>
#include <functional>

#include "config/settings.h"
#include "ui/terminal.h"
#include "viewer/reading/linestore.h"

namespace viewer {

class ArchiveFile;

// What is read of one text at most: past it nothing more is read, and a
// line still open there ends where the reading stopped. An endless source
// (a device, a huge sparse file, an archive bomb) so ends as a file would.
inline constexpr std::uint64_t kMaxTextBytes = std::uint64_t{config::kDefaultMaxListSize} << 20;

// The state of the viewed text that a load sets: a new text starts at its
// first line and column.
struct TextState {
  int TopLine = 1;
  int LeftColumn = 1;
  int LineCount = 0;
  // The rows of a page: the first page is shown once this many lines are in.
  int PageRows = 23;
  // The most of a text with no file of its own the load reads (the
  // setting MaxListSize), and whether it stopped there (or at the line
  // cap) with more left.
  std::uint64_t TextLimit = kMaxTextBytes;
  bool TextCut = false;
  // The most lines loaded (at most LineStore::kMaxLines).
  int LineCap = LineStore::kMaxLines;
};

struct ListTarget {
  LineStore& store;
  TextState& view;
  const config::CurrentBbs& bbs;
  // Draws the page of the lines loaded.
  std::function<void()> redraw;
  // The operator's pick of an archive's files to show: its index, or -1
  // when the run is to end.
  std::function<int(ui::Terminal&, const ArchiveFile&)> pick;
};

}  // namespace viewer
