// Lines wider than the text area: drawn to its edge with the mark, and the
// whole list scrolled sideways. A narrow screen stands for a long line.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/viewer_parts.h"
#include "viewer/layout.h"
#include "viewer/search.h"
#include "viewer/view.h"

namespace viewer {
namespace {

struct Narrow : testsupport::ViewerParts {
  // A screen of 40 columns (38 in the text area) over lines of 10 to 70.
  Narrow() {
    screen = ui::Screen(25, 40);
    view.PageRows = MainLayoutOf(screen).text.height();
    view.Columns = 40;
    for (int n = 1; n <= 40; ++n) {
      std::string line;
      for (int c = 0; c < (n == 3 ? 60 : 10 + n % 5); ++c) line += static_cast<char>('a' + (c + n) % 26);
      if (n == 3) line += "QWERTYUIOP";
      if (n == 9) line = "ZZZZ" + line;
      WriteStoredLine(*store, n, line);
    }
    view.LineCount = 40;
  }
  std::string Row(int r) const { return screen.TextAt(2, r + 1, 38); }
};

TEST(Sideways, ALongLineShowsToTheEdgeWithTheMarkAndScrollsToItsEnd) {
  Narrow p;
  Viewer v = p.viewer();
  RedrawPage(v);
  const std::string third = ReadStoredLine(*p.store, 3);
  EXPECT_EQ(p.Row(3), third.substr(0, 37) + kMoreMark);
  EXPECT_EQ(p.Row(1).substr(0, 12), ReadStoredLine(*p.store, 1) + ' ');

  const struct Step {
    int by, left;
  } steps[] = {
      {8, 9},    // a step right
      {-8, 1},   // and back
      {-8, 1},   // no further left than the start
      {19, 20},  // half the text area
      {19, 33},  // no further than the longest line on the page needs: its end at the edge
      {8, 33},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.by << " to " << s.left);
    ScrollSideways(v, s.by);
    EXPECT_EQ(p.view.LeftColumn, s.left);
    const std::string shown = third.substr(static_cast<std::size_t>(s.left - 1), 38);
    const bool more = third.size() - static_cast<std::size_t>(s.left - 1) > 38;
    EXPECT_EQ(p.Row(3), more ? shown.substr(0, 37) + kMoreMark : shown + std::string(38 - shown.size(), ' '));
  }
  // Its end at the edge; the short lines are out of view.
  EXPECT_EQ(p.Row(3).back(), third.back());
  EXPECT_EQ(p.Row(1), std::string(38, ' '));
}

TEST(Sideways, APageOfShortLinesDoesNotScroll) {
  Narrow p;
  p.view.TopLine = 4;  // line 3 above the page
  Viewer v = p.viewer();
  RedrawPage(v);
  ScrollSideways(v, 8);
  EXPECT_EQ(p.view.LeftColumn, 1);
}

// A hit past the right edge brings the list sideways until it shows; one
// on a short line further down brings it back.
TEST(Sideways, ASearchHitPastTheRightEdgeScrollsToIt) {
  Narrow p;
  Viewer v = p.viewer();
  RedrawPage(v);
  const std::string third = ReadStoredLine(*p.store, 3);
  SearchState s;
  s.SearchText = "RTYUI";
  SearchForward(v, s);
  EXPECT_EQ(p.view.CurrentLine(), 3);
  ASSERT_GT(p.view.LeftColumn, 1);
  EXPECT_NE(p.Row(3).find(s.SearchText), std::string::npos) << p.Row(3);

  s.SearchText = "ZZZZ";
  SearchForward(v, s);
  EXPECT_EQ(p.view.CurrentLine(), 9);
  EXPECT_EQ(p.view.LeftColumn, 1);
}

}  // namespace
}  // namespace viewer
