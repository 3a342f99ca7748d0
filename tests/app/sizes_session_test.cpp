// The viewer at every size from 80 x 24 up, and resized while it runs:
// real keys through the loop on a scripted terminal of that size.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "tests/support/lists.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/keyname.h"
#include "ui/terminal.h"
#include "viewer/keyloop.h"
#include "viewer/layout.h"
#include "viewer/reading/linestore.h"
#include "viewer/view.h"

namespace app {
namespace {

using ui::Key;
namespace sc = ui::scan;
using namespace ui::literals;

struct Size {
  int rows, columns;
};

// File entries F1.ZIP .. Fn.ZIP.
std::string Entries(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    s += 'F';
    s += std::to_string(i);
    s += ".ZIP ";
    s += std::to_string(i * 100);
    s += " [0] d\r\n";
  }
  return s;
}

// A viewer on 100 entries in a terminal of its own size.
struct Sized {
  explicit Sized(Size size) : term(size.rows, size.columns) {
    s.swapName = dir / "TmpView.$$$";
    std::string error;
    started = StartViewer(s, dir.Write("list.txt", Entries(100)), error);
    // Esc once the keys are out: it also answers the question about marks.
    term.whenOut = [](const ui::Screen&) { return std::optional<Key>("Esc"_key); };
  }
  // The keys and resizes pushed so far, then Esc, through the loop.
  void Loop() {
    term.Push("Esc"_key);
    viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
  }
  void Keys(std::initializer_list<Key> keys) { term.Push(keys); }
  // The file name screen row `row` shows.
  std::string Entry(int row) const {
    const std::string text = s.screen.TextAt(2, row, 20);
    return text.substr(0, text.find(' '));
  }
  // The screen row of the cursor line, read off the screen by its colour.
  int CursorRowOnScreen() const {
    for (int y = 2; y < s.screen.rows(); ++y)
      if (s.screen.at(2, y).attr == s.palette.CursorAttr ||
          s.screen.at(2, y).attr == s.palette.CursorQueuedAttr)
        return y;
    return 0;
  }

  testsupport::TempDir dir;
  ui::ScriptedTerminal term;
  Session s{term};
  bool started = false;
};

std::string Name(int n) { return testsupport::Numbered("F", n, ".ZIP"); }

// The frame takes the whole terminal; the page every row between the top
// and bottom rows; the top row's numbers at its right end.
TEST(Sizes, TheMainWindowTakesTheWholeTerminal) {
  for (Size size : {Size{24, 80}, Size{25, 80}, Size{43, 132}, Size{60, 200}}) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
    Sized x{size};
    ASSERT_TRUE(x.started);
    const ui::Screen& scr = x.s.screen;
    const int page = size.rows - 2;
    EXPECT_EQ(x.s.view.PageRows, page);
    EXPECT_EQ(scr.at(1, 2).ch, ui::kFrame[3]);
    EXPECT_EQ(scr.at(size.columns, size.rows - 1).ch, ui::kFrame[3]);
    EXPECT_EQ(scr.TextAt(size.columns - 20, 1, 21), "Col     1 Total   100");
    EXPECT_EQ(scr.TextAt(14, size.rows, 11), "To SysOp...");
    EXPECT_EQ(scr.at(size.columns, size.rows).attr, x.s.palette.HeaderAttr);
    EXPECT_EQ(x.Entry(2), Name(1));
    EXPECT_EQ(x.Entry(size.rows - 1), Name(page));
    x.Keys({Key::Ext(sc::End)});
    int seenRow = 0;
    x.term.onRead = [&](const ui::Screen&) { seenRow = x.CursorRowOnScreen(); };
    x.Loop();
    EXPECT_EQ(x.s.view.CurrentLine(), 100);
    EXPECT_EQ(seenRow, size.rows - 1);
    EXPECT_EQ(x.Entry(size.rows - 1), Name(100));
  }
}

// Every window of the viewer lies whole on a terminal of 80 x 24.
TEST(Sizes, EveryWindowFitsAt80By24) {
  const struct Case {
    const char* name;
    std::vector<Key> open;
  } cases[] = {
      {"Find", {Key::Ext(sc::F7)}},
      {"Help", {Key::Ext(sc::F1)}},
      {"Request dialog", {Key::Char(ui::chr::Enter)}},
      {"List editor", {Key::Char(' '), Key::Char('L')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sized x{Size{ui::kMinRows, ui::kMinColumns}};
    // With 30 files marked the list editor is as tall as it gets.
    if (std::string(c.name) == "List editor")
      for (int i = 0; i < 29; ++i) x.Keys({Key::Char(' ')});
    for (Key k : c.open) x.Keys({k});
    ui::Rect in;
    x.term.onRead = [&](const ui::Screen& scr) {
      if (scr.windowCount() >= 2 && in.x1 == 1) in = scr.Interior();
    };
    x.Keys({"Esc"_key});
    x.Loop();
    ASSERT_NE(in.x1, 1) << "no window opened";
    EXPECT_GE(in.y1, 2);
    EXPECT_LE(in.y2 + 1, 24);
    EXPECT_LE(in.x2 + 1, 80);
  }
}

// A resize with a window open lays out the main window and the window
// again at once; closed, it leaves the screen a viewer started at the
// last size shows.
TEST(Resizes, EachWindowStaysOpenWithWhatWasTypedAndLeavesTheScreenOfTheNewSize) {
  const struct Case {
    const char* name;
    std::vector<Key> open;
    std::string typed;  // seen on the screen while it is open
  } cases[] = {
      {"Find", {Key::Ext(sc::F7), Key::Char('x'), Key::Char('y'), Key::Char('z')}, "xyz"},
      {"Help", {Key::Ext(sc::F1)}, "Scroll up"},
      {"Request dialog", {Key::Char(ui::chr::Enter)}, "Address"},
      {"List editor", {Key::Char(' '), Key::Char(' '), Key::Char('L')}, "F2.ZIP"},
  };
  const std::vector<Size> sizes = {{24, 80}, {60, 200}, {43, 132}, {25, 80}, {24, 80}, {43, 132}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sized x{Size{25, 80}};
    for (Key k : c.open) x.Keys({k});
    for (Size size : sizes) x.term.Resize(size.rows, size.columns);
    bool typedSeen = false;
    int frameAt = 0;
    x.term.onRead = [&](const ui::Screen& scr) {
      if (scr.resizes() != static_cast<int>(sizes.size()) || scr.windowCount() < 2 || frameAt != 0) return;
      frameAt = scr.at(132, 2).ch;
      for (int y = 1; y <= scr.rows() && !typedSeen; ++y)
        typedSeen = scr.TextAt(1, y, scr.columns()).find(c.typed) != std::string::npos;
    };
    x.Keys({"Esc"_key});
    x.Loop();
    EXPECT_TRUE(typedSeen);
    EXPECT_EQ(frameAt, ui::kFrame[3]);
    // The same keys at the last size from the start.
    Sized fresh{Size{43, 132}};
    for (Key k : c.open) fresh.Keys({k});
    fresh.Keys({"Esc"_key});
    fresh.Loop();
    EXPECT_EQ(testsupport::ScreenText(x.s.screen, {1, 1, 132, 43}),
              testsupport::ScreenText(fresh.s.screen, {1, 1, 132, 43}));
    EXPECT_EQ(testsupport::AllCells(x.s.screen), testsupport::AllCells(fresh.s.screen));
  }
}

// After every resize the cursor line is on the page and is the line the
// top row names, and Space marks the line the operator sees.
TEST(Resizes, TheCursorLineStaysOnTheScreenAndSpaceMarksTheLineShown) {
  Sized x{Size{60, 200}};
  x.Keys({Key::Ext(sc::End)});
  x.term.Resize(24, 80);
  x.Keys({Key::Char(' ')});
  x.term.Resize(25, 80);
  x.term.Resize(60, 200);
  struct Seen {
    int line, cursorRow, screenRow;
    std::string col;
  };
  std::vector<Seen> seen;
  int last = 0;
  x.term.onRead = [&](const ui::Screen& scr) {
    if (scr.resizes() == last) return;
    last = scr.resizes();
    seen.push_back({x.s.view.CurrentLine(), x.s.view.CursorRow, x.CursorRowOnScreen(),
                    scr.TextAt(scr.columns() - 20, 1, 9)});
  };
  x.Loop();
  ASSERT_EQ(seen.size(), 3u);
  // 80 x 24: the cursor stays on line 100, now on row 23, the page's last.
  EXPECT_EQ(seen[0].line, 100);
  EXPECT_EQ(seen[0].screenRow, 23);
  EXPECT_EQ(seen[0].col, "Col   100");
  // Space marked line 100 (the one shown) and the cursor stayed on it at
  // the end of the list.
  EXPECT_EQ(x.s.requestList.count, 1);
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*x.s.store, 100)), viewer::Marker::Queued);
  EXPECT_EQ(seen[1].screenRow, 24);
  // Grown again: the page is full, the cursor on the same line.
  EXPECT_EQ(seen[2].line, 100);
  EXPECT_EQ(seen[2].screenRow, 59);
  EXPECT_EQ(x.s.view.TopLine, 100 - 58 + 1);
  EXPECT_EQ(x.Entry(2), Name(43));
}

// Below 80 x 24 only Esc and F10 act; at a usable size again everything is
// as it was, the open window and what was typed in it too.
TEST(Resizes, TooSmallTheKeysWaitAndBackAgainAllIsAsItWas) {
  Sized x{Size{25, 80}};
  x.Keys({Key::Ext(sc::Down), Key::Ext(sc::F7), Key::Char('a'), Key::Char('b')});
  std::vector<ui::Cell> before, after;
  // Read before the shrink, and once back with the Esc of Find and of the
  // viewer still to come.
  x.term.onRead = [&](const ui::Screen& scr) {
    if (x.term.pendingKeys() == 8) before = testsupport::AllCells(scr);
    if (x.term.pendingKeys() == 2) after = testsupport::AllCells(scr);
  };
  x.term.Resize(20, 60);
  x.Keys({Key::Char('c'), Key::Ext(sc::Down), Key::Char(' '), Key::Char(ui::chr::Enter)});
  x.term.Resize(25, 80);
  x.Keys({"Esc"_key});
  x.Loop();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(after, before);
  EXPECT_EQ(x.s.view.CurrentLine(), 2);
  EXPECT_EQ(x.s.requestList.count, 0);
  EXPECT_TRUE(x.s.search.SearchText.empty());

  // Esc and F10 still end the viewer while it is too small.
  for (Key end : {"Esc"_key, Key::Ext(sc::F10)}) {
    Sized y{Size{25, 80}};
    y.term.Resize(23, 80);
    y.Keys({Key::Char(' '), end});
    viewer::KeyLoop(y.term, y.s.screen, BuildKeyTable(y.s));
    EXPECT_EQ(y.term.pendingKeys(), 0u);
    EXPECT_EQ(y.s.requestList.count, 0);
  }
}

// Lines no wider than the text area leave Left and Right nothing to do.
TEST(Sideways, LinesThatFitTheTextAreaDoNotScroll) {
  Sized x{Size{25, 80}};
  const std::vector<ui::Cell> start = testsupport::AllCells(x.s.screen);
  x.Keys({Key::Ext(sc::Right), Key::Ext(sc::CtrlRight), Key::Ext(sc::Left), Key::Ext(sc::CtrlLeft)});
  x.Loop();
  EXPECT_EQ(x.s.view.LeftColumn, 1);
  EXPECT_EQ(testsupport::AllCells(x.s.screen), start);
}

// The fatal line waits for its key through a resize, as it stands.
TEST(Resizes, TheFatalLineStaysThroughAResize) {
  Sized x{Size{25, 80}};
  x.term.Resize(43, 132);
  x.term.Push(Key::Char(' '));
  std::string seen;
  x.term.onRead = [&](const ui::Screen& scr) { seen = scr.TextAt(2, 2, 67); };
  ShowFatal(x.s, "Error while reading from swap file");
  EXPECT_EQ(seen, "Error while reading from swap file. Press any key to return to DOS.");
  EXPECT_EQ(x.term.pendingKeys(), 0u);
}

// A line longer than the text area, through the keys: Right and Left by 8,
// Ctrl-Right and Ctrl-Left by half the area, no further than the line's
// end at the edge; a search hit past the edge brings it into view.
TEST(Sideways, LongLinesScrollWithTheKeysAndToASearchHit) {
  std::string longLine = "LONG.ZIP 100 [0] ";
  for (int i = 0; longLine.size() < 300; ++i) longLine += testsupport::Numbered("w", i, " ");
  longLine += "FARAWAY";
  const std::string list = "A.ZIP 1 [0] a\r\n" + longLine + "\r\nB.ZIP 2 [0] b\r\n";
  for (Size size : {Size{25, 80}, Size{43, 132}}) {
    SCOPED_TRACE(size.columns);
    testsupport::TempDir dir;
    ui::ScriptedTerminal term{size.rows, size.columns};
    Session s{term};
    s.swapName = dir / "TmpView.$$$";
    std::string error;
    ASSERT_TRUE(StartViewer(s, dir.Write("list.txt", list), error)) << error;
    const int width = size.columns - 2, half = width / 2;
    auto row = [&] { return s.screen.TextAt(2, 3, width); };
    EXPECT_EQ(row(), longLine.substr(0, static_cast<std::size_t>(width - 1)) + viewer::kMoreMark);
    std::vector<int> lefts;
    term.onRead = [&](const ui::Screen&) { lefts.push_back(s.view.LeftColumn); };
    term.Push({Key::Ext(sc::Right), Key::Ext(sc::Right), Key::Ext(sc::Left), Key::Ext(sc::CtrlRight),
               Key::Ext(sc::CtrlLeft), Key::Ext(sc::CtrlLeft)});
    for (int i = 0; i < 20; ++i) term.Push(Key::Ext(sc::CtrlRight));
    term.Push("Esc"_key);
    viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
    const int most = static_cast<int>(longLine.size()) - width + 1;
    const std::vector<int> want = {1, 9, 17, 9, 9 + half, 9, 1};
    ASSERT_GE(lefts.size(), want.size());
    EXPECT_EQ(std::vector<int>(lefts.begin(), lefts.begin() + 7), want);
    EXPECT_EQ(s.view.LeftColumn, most);
    // Its end at the edge, nothing more to mark.
    EXPECT_EQ(row(), longLine.substr(static_cast<std::size_t>(most - 1)));

    // Back at the start, F7 for the text at the line's end.
    for (int i = 0; i < 20; ++i) term.Push(Key::Ext(sc::CtrlLeft));
    term.Push(Key::Ext(sc::F7));
    term.Type("FARAWAY");
    term.Push({Key::Char(ui::chr::Enter), "Esc"_key});
    term.onRead = nullptr;
    viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
    EXPECT_EQ(s.view.CurrentLine(), 2);
    EXPECT_GT(s.view.LeftColumn, 1);
    EXPECT_NE(row().find("FARAWAY"), std::string::npos) << row();
  }
}

}  // namespace
}  // namespace app
