#include "ui/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/screen.h"

namespace ui {
namespace {

using testsupport::AllCells;
using testsupport::Patterned;

// Columns 16 to 65 make 50 and rows 3 to 23 make 21. The checks below tell the three attributes
// apart: 0x30 is on the frame, 0x31 on the header and 0x1B on the interior.
const WindowLayout kHelpLike{Rect{16, 3, 65, 23}, " Version 1.08/Test & only bug ", 0x30, 0x31, 0x1B};

TEST(Window, DrawsFrameHeaderInteriorAndShadow) {
  Screen s = Patterned();
  s.OpenWindow(kHelpLike);
  EXPECT_EQ(s.at(16, 3), (Cell{0xD5, 0x30}));
  EXPECT_EQ(s.at(65, 3), (Cell{0xB8, 0x30}));
  EXPECT_EQ(s.at(16, 23), (Cell{0xD4, 0x30}));
  EXPECT_EQ(s.at(65, 23), (Cell{0xBE, 0x30}));
  EXPECT_EQ(s.at(40, 23), (Cell{0xCD, 0x30}));
  EXPECT_EQ(s.at(16, 10), (Cell{0xB3, 0x30}));
  EXPECT_EQ(s.at(17, 4), (Cell{' ', 0x1B}));
  // The header of 30 characters starts at 16 + (50 - 30) / 2.
  EXPECT_EQ(s.TextAt(26, 3, 30), " Version 1.08/Test & only bug ");
  EXPECT_EQ(s.at(26, 3).attr, 0x31);
  // Column 25 is the last one before the header, so it still holds the frame's horizontal line.
  EXPECT_EQ(s.at(25, 3).ch, 0xCD);
  // Shadow: characters kept, attribute 0x07, on 66-67 of rows 4-23 and
  // row 24 from 18 to 67.
  const Screen before = Patterned();
  for (int y = 4; y <= 23; ++y)
    for (int x : {66, 67}) EXPECT_EQ(s.at(x, y), (Cell{before.at(x, y).ch, 0x07})) << x << "," << y;
  for (int x = 18; x <= 67; ++x) EXPECT_EQ(s.at(x, 24), (Cell{before.at(x, 24).ch, 0x07})) << x;
  // These four cells lie just past the shadow: left of its bottom row, above its right columns,
  // right of them and below its bottom row.
  EXPECT_EQ(s.at(17, 24), before.at(17, 24));
  EXPECT_EQ(s.at(66, 3), before.at(66, 3));
  EXPECT_EQ(s.at(68, 10), before.at(68, 10));
  EXPECT_EQ(s.at(40, 25), before.at(40, 25));
}

TEST(Window, CloseRestoresEveryCellIncludingTheShadowEvenWhenAnimated) {
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    Screen s = Patterned();
    int steps = 0;
    if (animated) s.animationStep = [&steps](const Screen&) { ++steps; };
    const auto before = AllCells(s);
    s.OpenWindow(kHelpLike);
    // Text in the outer window is partly what the inner one later covers, so the first close has
    // to bring back drawn cells and the second the pattern itself.
    s.WriteInWindow(1, 1, "scribble", 0x4E);
    s.OpenWindow(WindowLayout{Rect{30, 10, 50, 15}, "inner", 0x30, 0x30, 0x1B});
    s.ScrollUp();
    s.CloseWindow();
    s.CloseWindow();
    EXPECT_EQ(AllCells(s), before);
    if (animated) {
      EXPECT_GT(steps, 4);
    }
    EXPECT_EQ(s.windowCount(), 0);
  }
}

// The cells that differ from `before`, and the smallest rectangle holding them.
struct Changed {
  int count = 0;
  Rect box{0, 0, -1, -1};
};

Changed ChangedCells(const Screen& s, const Screen& before) {
  Changed c;
  // The box starts inside out, so the first differing cell sets all four sides: on 80 columns a
  // cell at x = 5 gives min(81, 5) = 5 and max(0, 5) = 5. With no difference it stays inside out,
  // and count has to be looked at first.
  c.box = Rect{s.columns() + 1, s.rows() + 1, 0, 0};
  for (int y = 1; y <= s.rows(); ++y)
    for (int x = 1; x <= s.columns(); ++x)
      if (!(s.at(x, y) == before.at(x, y))) {
        ++c.count;
        c.box =
            Rect{std::min(c.box.x1, x), std::min(c.box.y1, y), std::max(c.box.x2, x), std::max(c.box.y2, y)};
      }
  return c;
}

TEST(Window, EachAnimationStepShowsOneFrameOverWhatWasBeneath) {
  const Screen before = Patterned();
  Screen s = Patterned();
  std::vector<Changed> opening, closing;
  // One callback serves both phases; pointing this at the other vector switches where the steps
  // are recorded.
  std::vector<Changed>* steps = &opening;
  s.animationStep = [&](const Screen& now) {
    const Changed c = ChangedCells(now, before);
    steps->push_back(c);
    // Without a changed cell the box has no valid corner to read below.
    if (c.count == 0) return;
    // One framed rectangle, nothing else: no cell of an earlier step is left.
    ASSERT_EQ(c.count, c.box.width() * c.box.height());
    // A failed ASSERT here leaves only the callback, not the test around it.
    ASSERT_EQ(now.at(c.box.x1, c.box.y1).ch, kFrame[0]);
    ASSERT_EQ(now.at(c.box.x2, c.box.y2).ch, kFrame[5]);
  };
  s.OpenWindow(kHelpLike);
  steps = &closing;
  s.CloseWindow();
  ASSERT_GE(opening.size(), 2u);
  ASSERT_EQ(closing.size(), opening.size() + 1);  // the last shows the screen put back
  EXPECT_EQ(closing.back().count, 0);
  // Without the closing's extra last step both lists have the same length, so one index serves
  // both in the loop.
  closing.pop_back();
  for (std::size_t i = 1; i < opening.size(); ++i) {
    EXPECT_GT(opening[i].count, opening[i - 1].count) << i;
    EXPECT_LT(closing[i].count, closing[i - 1].count) << i;
  }
}

// Work given to a closing runs once, after every cell is put back: in the
// last step when there is a busy step, after the last step when there is
// none, and at once without animation; the steps shown are the same.
TEST(Window, WorkGivenToAClosingRunsOnceOnTheScreenPutBack) {
  struct Case {
    const char* name;
    bool animated, busy;
  };
  for (const Case& c :
       {Case{"busy step", true, true}, Case{"plain steps", true, false}, Case{"no animation", false, true}}) {
    SCOPED_TRACE(c.name);
    Screen s = Patterned();
    const auto before = AllCells(s);
    std::vector<std::vector<Cell>> shown;
    std::vector<std::string> events;
    if (c.animated)
      s.animationStep = [&](const Screen& now) {
        shown.push_back(AllCells(now));
        events.push_back("step");
      };
    if (c.busy)
      s.busyStep = [&](const Screen& now, const std::function<void()>& work) {
        shown.push_back(AllCells(now));
        events.push_back("busy");
        work();
        events.push_back("busy done");
      };
    s.OpenWindow(kHelpLike);
    // Steps shown by the opening are counted apart, so that the size check further down leaves at
    // least two events to the closing.
    const std::size_t opened = shown.size();
    int runs = 0;
    s.CloseWindow([&] {
      ++runs;
      events.push_back("work");
      // Checked from inside the work: the cells are back and the window is already off the count
      // when it starts.
      EXPECT_EQ(AllCells(s), before);
      EXPECT_EQ(s.windowCount(), 0);
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(AllCells(s), before);
    // The closing shows what a closing without work shows.
    Screen plain = Patterned();
    // This screen gets no busy step, so equal snapshots also mean that the busy step shows the
    // same screen as the plain last step it replaces.
    std::vector<std::vector<Cell>> plainShown;
    if (c.animated) plain.animationStep = [&](const Screen& now) { plainShown.push_back(AllCells(now)); };
    plain.OpenWindow(kHelpLike);
    plain.CloseWindow();
    EXPECT_EQ(shown, plainShown);
    if (!c.animated) {
      EXPECT_EQ(events, std::vector<std::string>{"work"});
    } else {
      ASSERT_GE(events.size(), opened + 2);
      const std::vector<std::string> tail(events.end() - (c.busy ? 3 : 2), events.end());
      EXPECT_EQ(tail, c.busy ? (std::vector<std::string>{"busy", "work", "busy done"})
                             : (std::vector<std::string>{"step", "work"}));
    }
  }
}

TEST(Window, ShadowOnlyWhereItFits) {
  Screen s(25, 80);
  EXPECT_TRUE(s.HasShadow(Rect{16, 3, 65, 23}));
  // The tightest fit: 78 + 2 = 80 columns and 24 + 1 = 25 rows.
  EXPECT_TRUE(s.HasShadow(Rect{1, 1, 78, 24}));
  EXPECT_FALSE(s.HasShadow(Rect{1, 1, 79, 24}));  // right column + 2 > 80
  EXPECT_FALSE(s.HasShadow(Rect{1, 1, 70, 25}));  // bottom row not above the last
  EXPECT_FALSE(s.HasShadow(Rect{1, 1, 80, 25}));
  s.shadows = false;
  EXPECT_FALSE(s.HasShadow(Rect{16, 3, 65, 23}));
}

TEST(Window, HeaderIsCutToTheWidthLessTwo) {
  Screen s(25, 80);
  // The window is 10 columns wide; the two corners leave 8, so 8 of the 13 characters remain.
  s.OpenWindow(WindowLayout{Rect{10, 5, 19, 8}, "0123456789ABC", 0x30, 0x30, 0x1B});
  EXPECT_EQ(s.TextAt(10, 5, 10),
            "\xD5"
            "01234567"
            "\xB8");
}

TEST(Window, RelativeWritesScrollAndConsoleLinesStayInTheInterior) {
  Screen s = Patterned();
  // This cell will lie under the top frame line, so it shows at the end that the close restores
  // the frame's place too.
  const Cell outside = s.at(31, 10);
  s.OpenWindow(WindowLayout{Rect{30, 10, 40, 13}, "", 0x30, 0x30, 0x1B});
  // The frame takes one cell on each side, which leaves 9 columns and 2 rows.
  EXPECT_EQ(s.Interior(), (Rect{31, 11, 39, 12}));
  s.WriteInWindow(1, 1, "abcdefghijKL", 0x1F);  // 9 columns fit
  EXPECT_EQ(s.TextAt(31, 11, 9), "abcdefghi");
  EXPECT_EQ(s.at(40, 11).ch, 0xB3);
  s.WriteInWindow(1, 2, "second", 0x1F);
  s.ScrollUp();
  EXPECT_EQ(s.TextAt(31, 11, 6), "second");
  EXPECT_EQ(s.TextAt(31, 12, 9), std::string(9, ' '));
  s.ScrollDown();
  EXPECT_EQ(s.TextAt(31, 11, 9), std::string(9, ' '));
  EXPECT_EQ(s.TextAt(31, 12, 6), "second");
  s.ClearWindow();
  s.WriteLine("one");
  s.WriteLine("two");
  s.WriteLine("three");  // scrolls: the interior has two rows
  EXPECT_EQ(s.TextAt(31, 11, 3), "two");
  EXPECT_EQ(s.TextAt(31, 12, 5), "three");
  // WriteLine takes no attribute and uses the window's own interior one.
  EXPECT_EQ(s.at(31, 11).attr, 0x1B);
  s.CloseWindow();
  EXPECT_EQ(s.at(31, 10), outside);
}

TEST(Screen, AbsoluteWritesAreCutAtTheEdge) {
  Screen s(25, 80);
  s.WriteAt(78, 25, "xyz!", 0x70);
  EXPECT_EQ(s.TextAt(78, 25, 3), "xyz");
  // The letters fall on columns -1, 0 and 1, so only the third is on the screen.
  s.WriteAt(-1, 1, "abc", 0x70);
  EXPECT_EQ(s.at(1, 1).ch, 'c');
  s.WriteAt(1, 26, "never", 0x70);
  s.WriteAt(1, 0, "never", 0x70);
  // Column 2 of row 1 would hold an 'e' if either text for a row off the screen had landed here.
  EXPECT_EQ(s.at(2, 1).ch, ' ');
}

// --- a new size ---

// A screen with a main window over all of it, which fills its interior
// with `fill` each time it is laid out, and a window above it.
struct Stacked {
  Screen s{25, 80};
  int redraws = 0;
  explicit Stacked(const Rect& popup) {
    s.OpenWindow(WindowLayout{Rect{1, 1, 80, 25}, "", 0x30, 0x30, 0x1B});
    s.OnResize({[](int rows, int columns) {
                  return Rect{1, 1, columns, rows};
                },
                [this] {
                  ++redraws;
                  const Rect in = s.Interior();
                  for (int y = 1; y <= in.height(); ++y)
                    s.WriteInWindow(1, y, std::string(static_cast<std::size_t>(in.width()), 'M'), 0x1B);
                }});
    s.OpenWindow(WindowLayout{popup, "pop", 0x30, 0x30, 0x1E});
    s.WriteInWindow(1, 1, "typed", 0x1E);
    s.cursor = Screen::Cursor{popup.x1 + 6, popup.y1 + 1, true};
  }
};

TEST(Resize, LaysOutTheMainWindowAndKeepsOrMovesTheOneAbove) {
  const struct Case {
    Rect popup;
    int rows, columns;
    Rect at;  // where the popup is after the resize
  } cases[] = {
      {{5, 7, 76, 11}, 60, 200, {5, 7, 76, 11}},   // grown: in its place
      {{5, 7, 76, 11}, 24, 80, {5, 7, 76, 11}},    // shrunk, still on the screen
      {{5, 16, 76, 25}, 24, 80, {5, 15, 76, 24}},  // up as far as it must
      {{10, 7, 76, 11}, 24, 72, {6, 7, 72, 11}},   // and left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " from y1 " << c.popup.y1);
    Stacked t{c.popup};
    t.s.Resize(c.rows, c.columns);
    EXPECT_EQ(t.s.rows(), c.rows);
    EXPECT_EQ(t.s.columns(), c.columns);
    EXPECT_EQ(t.redraws, 1);
    // The main frame spans the new size.
    EXPECT_EQ(t.s.at(c.columns, 2).ch, kFrame[3]);
    EXPECT_EQ(t.s.at(c.columns, c.rows).ch, kFrame[5]);
    // The popup's own cells, frame and typed text, at its new place; the
    // cursor went with it.
    EXPECT_EQ(t.s.at(c.at.x1, c.at.y1).ch, kFrame[0]);
    EXPECT_EQ(t.s.at(c.at.x2, c.at.y2).ch, kFrame[5]);
    EXPECT_EQ(t.s.TextAt(c.at.x1 + 1, c.at.y1 + 1, 5), "typed");
    EXPECT_EQ(t.s.cursor.col, c.at.x1 + 6);
    EXPECT_EQ(t.s.cursor.row, c.at.y1 + 1);
    // Closed, it leaves the main window as laid out at the new size.
    t.s.CloseWindow();
    EXPECT_EQ(t.s.TextAt(c.at.x1 + 1, c.at.y1 + 1, 5), "MMMMM");
    if (t.s.Contains(c.at.x1 + 2, c.at.y2 + 1)) {
      EXPECT_EQ(t.s.at(c.at.x1 + 2, c.at.y2 + 1).attr, 0x1B) << "no shadow left";
    }
  }
}

TEST(Resize, AWindowThatFollowsTheSizeIsDrawnAgainAtItsNewFrame) {
  Screen s(25, 80);
  std::vector<Rect> drawnIn;
  s.OpenWindow(WindowLayout{Rect{3, 2, 77, 24}, "list", 0x30, 0x30, 0x1B});
  s.OnResize({[](int rows, int) {
                return Rect{3, 2, 77, rows - 1};
              },
              [&] { drawnIn.push_back(s.Interior()); }});
  s.Resize(60, 132);
  s.Resize(24, 80);
  ASSERT_EQ(drawnIn.size(), 2u);
  EXPECT_EQ(drawnIn[0], (Rect{4, 3, 76, 58}));
  EXPECT_EQ(drawnIn[1], (Rect{4, 3, 76, 22}));
  EXPECT_EQ(s.at(3, 23).ch, kFrame[4]);
  EXPECT_EQ(s.TextAt(38, 2, 4), "list");
  s.CloseWindow();
  EXPECT_EQ(s.at(3, 23), Cell{});
}

}  // namespace
}  // namespace ui
