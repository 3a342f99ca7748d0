// The search through the viewed lines, forward or backward, letters folded
// by the code page in force; past the end it goes on from the other end.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "base/text.h"
#include "ui/terminal.h"
#include "viewer/view.h"

namespace viewer {

struct SearchState {
  std::string SearchText;
  int SearchLine = 0;  // where the last search stopped
  int LastMatch = 0;   // TopLine + CursorRow once the last hit was shown
};

enum class Direction { Forward, Backward };

// Asks for the text in a small window; searches unless cancelled.
void FindDialog(Viewer& v, ui::Terminal& terminal, SearchState& s);
void FindBackwardDialog(Viewer& v, ui::Terminal& terminal, SearchState& s);
// The next (previous) hit of the same text, or the dialog when there is
// none yet.
void FindNext(Viewer& v, ui::Terminal& terminal, SearchState& s);
void FindPrevious(Viewer& v, ui::Terminal& terminal, SearchState& s);
// The hit after (before) the current line, one per line, going on from
// the other end past the last (first) line (" From the top: TEXT");
// nothing found: " Not found: TEXT" with the bell (`terminal` may be null).
// The hit is shown highlighted on the cursor line.
void Search(Viewer& v, SearchState& s, Direction d, ui::Terminal* terminal = nullptr);
void SearchForward(Viewer& v, SearchState& s);

// A pattern folded for the search (by the code page in force) with its
// skip table.
class FoldedPattern {
 public:
  explicit FoldedPattern(std::string_view text);
  // The 0-based position of the first match in `line` (folded as it is
  // compared), or npos. An empty pattern never matches.
  std::size_t Find(std::string_view line) const;
  std::size_t size() const { return pattern_.size(); }

 private:
  const base::FoldTable& fold_;
  std::string pattern_;
  std::array<std::size_t, 256> skip_{};
};

}  // namespace viewer
