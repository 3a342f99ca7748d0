// Real key sequences through the viewer's loop on a scripted terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "app/cmdline.h"
#include "app/commands.h"
#include "app/configuration.h"
#include "app/session.h"
#include "app/startup.h"
#include "base/signal.h"
#include "base/stop.h"
#include "tests/app/session_fixture.h"
#include "tests/support/lists.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "viewer/keyloop.h"
#include "viewer/reading/linestore.h"
#include "viewer/reading/loader.h"
#include "viewer/status.h"
#include "viewer/toprow.h"

namespace app {
namespace {

using ui::Key;
namespace sc = ui::scan;

// The configuration looked for only beside a program of that path.
ConfigSearch OnlyBeside(const std::string& programPath) {
  // With a single directory in the search, a configuration elsewhere on the machine stays out of
  // the tests. ProgramDir keeps the trailing slash, so directory and base join directly, as in
  // d/zembrik.CFG.
  ConfigSearch search;
  search.dirs = {ProgramDir(programPath)};
  search.base = ProgramBase(programPath);
  return search;
}

using testsupport::LineLabel;
using testsupport::NumberedLines;

// Adds readers for two parts of the 25 by 80 screen to the fixture, which supplies the session s
// and the terminal term. Positions count from 1: row 1 is the top row, rows 2 to 24 hold the 23
// text rows, row 25 the bottom line. The frame takes columns 1 and 80.
class ViewerSession : public SessionTest {
 protected:
  // "Col" fills columns 60 to 62 and its number, right-aligned, 63 to 68. stoi skips the leading
  // blanks but throws if the field holds no number.
  int Col() const { return std::stoi(s.screen.TextAt(63, 1, 6)); }
  std::string Row(int r) const { return s.screen.TextAt(2, r + 1, 78); }
};

TEST_F(ViewerSession, NavigationEdgeCases) {
  const Key up = Key::Ext(sc::Up), down = Key::Ext(sc::Down), pgUp = Key::Ext(sc::PgUp),
            pgDn = Key::Ext(sc::PgDn), home = Key::Ext(sc::Home), end = Key::Ext(sc::End);
  struct Case {
    const char* what;
    int lines;
    std::vector<Key> keys;
    int top, row;
  };
  std::vector<Key> down9(9, down), down30(30, down), down29(29, down);
  auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"empty file: nothing moves",
       0,
       {down, pgDn, end, Key::Ext(sc::CtrlEnd), Key::Ext(sc::CtrlPgDn), up, pgUp, home},
       1,
       1},
      {"short file: Down stops on the last line", 10, down30, 1, 10},
      {"short file: PgDn and End keep the top",
       10,
       {pgDn, end, Key::Ext(sc::CtrlEnd), Key::Ext(sc::CtrlPgDn)},
       1,
       1},
      {"End on 100 lines", 100, {end}, 78, 23},
      {"End twice", 100, {end, end}, 78, 23},
      {"End from top line 77", 100, join(join({pgDn, pgDn, pgDn}, down29), {end}), 78, 23},
      {"Ctrl-End on the last page does nothing",
       100,
       {Key::Ext(sc::CtrlPgDn), up, Key::Ext(sc::CtrlEnd)},
       78,
       22},
      {"PgDn stops at the last full page", 100, {pgDn, pgDn, pgDn, pgDn, pgDn, pgDn}, 78, 1},
      {"PgDn three times", 100, {pgDn, pgDn, pgDn}, 70, 1},
      // A page on that would leave only one line below it goes to the last page instead.
      {"PgDn when the top line plus two pages is one past the count", 48, {pgDn}, 24, 1},
      {"PgDn when the top line plus two pages is the count", 47, {pgDn}, 25, 1},
      {"PgDn from 47 when the top line plus two pages is the count", 93, {pgDn, pgDn, pgDn}, 71, 1},
      {"Home on the first page does nothing", 100, down9, 1, 10},
      {"Home from further down", 100, join(join(down9, {pgDn}), {home}), 1, 1},
      {"Ctrl-Home and Ctrl-PgUp", 100, {pgDn, Key::Ext(sc::CtrlHome), pgDn, Key::Ext(sc::CtrlPgUp)}, 1, 1},
      {"PgUp from top line 5 keeps the row", 100, join(join(down9, down9), join(down9, {pgUp})), 1, 23},
      {"Up at the top does nothing", 100, {up, up}, 1, 1},
      {"Up on row 1 scrolls back", 100, join({pgDn}, {up}), 23, 1},
      {"ignored keys", 100, {Key::Ext(sc::Left), Key::Ext(sc::Right), Key::Ext(0x84 - 0x80)}, 1, 1},
      // The keys the help names beside PgDn and PgUp.
      {"Ctrl-C pages down", 100, {Key::Char(ui::chr::CtrlC), Key::Char(ui::chr::CtrlC)}, 47, 1},
      {"Ctrl-R pages up",
       100,
       {Key::Char(ui::chr::CtrlC), Key::Char(ui::chr::CtrlC), Key::Char(ui::chr::CtrlR)},
       24,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseSession one;
    Session& x = one.s;
    ASSERT_EQ(one.Start(NumberedLines(c.lines), "l.txt"), "");
    one.Run(c.keys);
    EXPECT_EQ(x.view.TopLine, c.top);
    EXPECT_EQ(x.view.CursorRow, c.row);
    EXPECT_EQ(x.screen.TextAt(60, 1, 9), "Col" + viewer::RightAligned(c.top + c.row - 1, 6));
    // The cursor row, and only it, is in the cursor colour.
    for (int r = 1; r <= 23; ++r)
      ASSERT_EQ(x.screen.at(2, r + 1).attr, r == c.row ? x.palette.CursorAttr : x.palette.TextAttr) << r;
    // The rows show the lines from the top line on.
    const int n = c.top;
    if (n <= c.lines) EXPECT_EQ(x.screen.TextAt(2, 2, 9), LineLabel(n) + " ");
    else EXPECT_EQ(x.screen.TextAt(2, 2, 78), std::string(78, ' '));
  }
}

TEST_F(ViewerSession, DownOnTheBottomRowScrollsByOneLine) {
  Start(NumberedLines(40));
  // The first 22 Downs move the cursor from row 1 to row 23; the 23rd finds it on the bottom row
  // and raises the top line to 2 instead.
  for (int i = 0; i < 23; ++i) term.Push(Key::Ext(sc::Down));
  term.Push(Key::Char(ui::chr::Esc));
  viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
  EXPECT_EQ(s.view.TopLine, 2);
  EXPECT_EQ(s.view.CursorRow, 23);
  EXPECT_EQ(Row(1).substr(0, 9), "Line 002 ");
  EXPECT_EQ(Row(22).substr(0, 9), "Line 023 ");
  EXPECT_EQ(Row(23).substr(0, 9), "Line 024 ");
  EXPECT_EQ(s.screen.at(2, 23).attr, s.palette.TextAttr);
  EXPECT_EQ(s.screen.at(2, 24).attr, s.palette.CursorAttr);
  // The frame stays where it was.
  EXPECT_EQ(s.screen.at(1, 24).ch, 0xB3);
  EXPECT_EQ(s.screen.at(80, 2).ch, 0xB3);
  EXPECT_EQ(Col(), 24);
}

TEST_F(ViewerSession, MarkedLinesShowInTheirColoursWithoutTheMarker) {
  // A leading 0xFF byte marks a line as queued, 0xFE as requested. The bytes are part of the file,
  // yet the rows checked below begin with the name itself: the marker takes up no column.
  Start(
      "\xFF"
      "queued.zip 1\r\n\xFE"
      "requested.zip 2\r\nplain\r\n");
  Run({});
  EXPECT_EQ(Row(1).substr(0, 12), "queued.zip 1");
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.CursorQueuedAttr);
  EXPECT_EQ(Row(2).substr(0, 15), "requested.zip 2");
  EXPECT_EQ(s.screen.at(2, 3).attr, s.palette.RequestedAttr);
  Run({Key::Ext(sc::Down)});
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.QueuedAttr);
  EXPECT_EQ(s.screen.at(2, 3).attr, s.palette.CursorRequestedAttr);
  EXPECT_EQ(s.screen.at(79, 3).attr, s.palette.CursorRequestedAttr);  // the whole row
}

TEST_F(ViewerSession, TopRowAndBottomLineForAnAddressFoundInTheText) {
  Start("Welcome\r\nCall 2:463/1234.5 now\r\n");
  EXPECT_EQ(s.bbs.BbsAddressText, "2:463/1234.5");
  EXPECT_EQ(s.screen.TextAt(60, 1, 21), "Col     1 Total     2");
  EXPECT_EQ(s.screen.at(69, 1).attr, s.palette.HeaderAttr);
  std::string bottom = std::string(11, ' ') + "  To SysOp...     Address 2:463/1234.5";
  bottom.resize(80, ' ');
  EXPECT_EQ(s.screen.TextAt(1, 25, 80), bottom);
  EXPECT_EQ(s.screen.at(80, 25).attr, s.palette.HeaderAttr);
  // No file entry on the cursor line: the status line is blank.
  EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
            std::string(viewer::TopRow::kEntryWidth, ' '));
  EXPECT_EQ(s.screen.at(1, 1).attr, s.palette.HeaderAttr);
}

// A BBS list others can read that holds the BBS's password is told once,
// at start, naming the list and never the password; the next key clears it.
TEST_F(ViewerSession, APasswordOthersCanReadIsToldOnceAtStart) {
  s.bbs.Password = "s3cret";
  s.bbs.PasswordExposed = true;
  s.settings.BbsListFile = "/home/op/.config/zembrik/zembrik.lst";
  Start("FILES.ZIP 1 x\r\nB.ZIP 2 y\r\n");
  const std::string top = s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
  EXPECT_NE(top.find("Others can read the request password"), std::string::npos) << top;
  EXPECT_NE(top.find("chmod 600 it"), std::string::npos) << top;
  EXPECT_EQ(testsupport::ScreenText(s.screen, ui::Rect{1, 1, 80, 25}).find("s3cret"), std::string::npos);
  Run({ui::Key::Ext(ui::scan::Down)});
  EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth).find("password"), std::string::npos);
}

TEST_F(ViewerSession, EmptyFileShowsTotalZeroAndABlankPage) {
  Start("");
  EXPECT_EQ(s.screen.TextAt(69, 1, 12), " Total     0");
  EXPECT_EQ(Row(1), std::string(78, ' '));
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.CursorAttr);
  EXPECT_EQ(s.screen.at(2, 3).attr, s.palette.TextAttr);
  EXPECT_EQ(s.screen.TextAt(1, 25, 50),
            std::string(11, ' ') + "  To SysOp...     Address 0:0/0.0" + std::string(6, ' '));
}

// A line past the length kept says so on the top row while the cursor is
// on it; the line after it shows its entry again.
TEST_F(ViewerSession, TheTopRowTellsALineCutShortWhileTheCursorIsOnIt) {
  const std::string wide = "WIDE.ZIP 100 " + std::string(5000, 'w');
  Start("A.ZIP 1 a\r\n" + wide + "\r\nB.ZIP 2 b\r\n");
  std::vector<std::string> tops;
  term.onRead = [&tops](const ui::Screen& sc) { tops.push_back(sc.TextAt(1, 1, 28)); };
  Run({Key::Ext(sc::Down), Key::Ext(sc::Down)});
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_EQ(tops[1], "Line cut at 4096 characters ");
  EXPECT_NE(tops[2].find("B.ZIP"), std::string::npos) << tops[2];
  EXPECT_EQ(tops[2].find("cut"), std::string::npos) << tops[2];
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 2), wide.substr(0, viewer::LineStore::kMaxText));
}

TEST_F(ViewerSession, DnSchemeColours) {
  // The palette has to be in place before Start, which draws the window and the text with it.
  s.palette = DnPalette();
  Start("a\r\nb\r\n");
  EXPECT_EQ(s.screen.at(2, 2).attr, 0x30);
  EXPECT_EQ(s.screen.at(2, 3).attr, 0x8F);
  EXPECT_EQ(s.screen.at(1, 2).attr, 0x8F);  // frame
  EXPECT_EQ(s.screen.at(70, 1).attr, 0x70);
}

// A plain list is read where it lies: its swap file is given up as soon as
// the list is known to be one.
TEST_F(ViewerSession, F10EndsTheLoopAndShutdownRemovesTheSwapFile) {
  Start(NumberedLines(3));
  EXPECT_FALSE(std::filesystem::exists(s.swapName));
  term.Push(Key::Ext(sc::F10));
  term.Push(Key::Char('x'));  // never read
  viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
  EXPECT_EQ(term.pendingKeys(), 1u);
  Shutdown(s);
  EXPECT_FALSE(std::filesystem::exists(s.swapName));
  EXPECT_EQ(s.screen.windowCount(), 0);
  EXPECT_TRUE(s.screen.cursor.visible);
  // What lay beneath the main window is back.
  EXPECT_EQ(s.screen.at(1, 1), (ui::Cell{' ', 0x07}));
}

TEST_F(ViewerSession, AFileThatCannotBeOpenedEndsThroughTheFatalLine) {
  std::string error;
  try {
    StartViewer(s, "/?", error);
    FAIL() << "started";
  } catch (const base::FatalCondition& f) {
    // The swap file is created before the list is opened, so it exists already at the throw and
    // has to be removed on this path too.
    EXPECT_TRUE(std::filesystem::exists(s.swapName));
    term.Push(Key::Char('q'));
    ShowFatal(s, f.message);
  }
  // No Shutdown is called here: ShowFatal itself takes the one key, removes the swap file and
  // closes the window.
  EXPECT_EQ(term.keysRead, 1);
  EXPECT_FALSE(std::filesystem::exists(s.swapName));
  EXPECT_EQ(s.screen.windowCount(), 0);
}

TEST_F(ViewerSession, FatalLineIsWrittenInTheMainWindow) {
  Start(NumberedLines(3));
  // Look at the screen when the key is read, before the window closes.
  struct Peek : ui::ScriptedTerminal {
    std::string seen;
    ui::Key ReadKey(const ui::Screen& screen) override {
      // 67 is the length of the whole message, 34 characters handed in by the test and 33 that
      // ShowFatal appends, read from the first text row.
      seen = screen.TextAt(2, 2, 67);
      return ui::Key::Char(' ');
    }
  } peek;
  Session x{peek};
  // The fixture's session s is still open with its own swap file, so this second session needs
  // another name.
  x.swapName = dir / "other.$$$";
  std::string error;
  ASSERT_TRUE(StartViewer(x, dir / "list.txt", error));
  ShowFatal(x, "Error while reading from swap file");
  EXPECT_EQ(peek.seen, "Error while reading from swap file. Press any key to return to DOS.");
}

TEST_F(ViewerSession, RecognisedBbsFromTheListOnTheBottomLine) {
  struct Case {
    const char* lst;
    const char* bottom;
  };
  // A star follows the address when an entry matched FILES.TXT. Names match without regard to
  // case, ? and * are wildcards, a missing point becomes .0, and $3C0 is hexadecimal: 3 * 256 + 12
  // * 16 = 960. "Cps fast" is no number, so the configured 230 is used, while Cps 0 leaves the
  // field blank. A matching entry without Aka shows 0:0/0.0, not the address in the text; with no
  // match the text's 2:463/1 appears, without a star.
  const Case cases[] = {
      {"FILES.TXT Name Sergey Volkov Aka 2:5020/1234 Cps 1600\r\n",
       "CPS   1600   To Sergey Volkov     Address 2:5020/1234.0*"},
      {"files.txt Name Olga Aka 2:463/77 Cps 0\r\n", "             To Olga     Address 2:463/77.0*"},
      {"F?LES.* Name X Aka 2:1/2.3 Cps $3C0\r\n", "CPS    960   To X     Address 2:1/2.3*"},
      {"FILES.TXT Name N Cps fast\r\n", "CPS    230   To N     Address 0:0/0.0*"},
      {"OTHER.TXT Name N Aka 2:1/1\r\n", "             To SysOp...     Address 2:463/1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lst);
    testsupport::TempDir d;
    d.Write("Zembrik.CFG", "Name Test\r\nCps 230\r\n");
    d.Write("ZEMBRIK.LST", c.lst);
    const std::string list = d.Write("FILES.TXT", "at 2:463/1 now\r\n");
    ui::ScriptedTerminal t{25, 80};
    Session x{t};
    x.swapName = d / "TmpView.$$$";
    Configured conf;
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadConfiguration(conf, OnlyBeside(d / "zembrik"), "FILES.TXT",
                                  [&lines](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_TRUE(lines.empty());
    TakeConfiguration(x, std::move(conf));
    std::string error;
    ASSERT_TRUE(StartViewer(x, list, error));
    std::string bottom = c.bottom;
    bottom.resize(80, ' ');
    EXPECT_EQ(x.screen.TextAt(1, 25, 80), bottom);
  }
}

// Moves and a search again with N reach the terminal as one update each:
// the one with the next key read, with nothing shown in between.
TEST_F(ViewerSession, EachKeyGivesTheTerminalOneUpdate) {
  Start(NumberedLines(64000));
  s.search.SearchText = "Line 63999";
  const int before = term.presents, pausesBefore = term.pauses;
  Run({Key::Ext(sc::End), Key::Ext(sc::Home), Key::Ext(sc::PgDn), Key::Ext(sc::Down), Key::Char('N')});
  EXPECT_EQ(s.view.CurrentLine(), 63999);
  // keysRead is compared without a starting value, so the check relies on Start having read no
  // key.
  EXPECT_EQ(term.presents - before, term.keysRead);
  EXPECT_EQ(term.pauses, pausesBefore);
}

// A terminal that keeps each frame it is shown with the number of lines
// loaded by then, and that number at each pause.
struct FrameRecorder : ui::ScriptedTerminal {
  // A session needs its terminal when it is built, so the recorder may begin with a null pointer.
  // s must be set before the first Present or Pause, as both read the line count through it.
  explicit FrameRecorder(const Session* session) : s(session) {}
  void Present(const ui::Screen& screen) override {
    ui::ScriptedTerminal::Present(screen);
    frames.push_back(testsupport::AllCells(screen));
    loadedAt.push_back(s->view.LineCount);
    if (onFrame) onFrame();
  }
  void Pause(const ui::Screen& screen, int ms) override {
    ui::ScriptedTerminal::Pause(screen, ms);
    loadedAtPause.push_back(s->view.LineCount);
  }
  const Session* s;
  std::vector<std::vector<ui::Cell>> frames;
  std::vector<int> loadedAt, loadedAtPause;
  std::function<void()> onFrame;
};

// The file loads while the main window's frame grows; the screen once it
// is up is the one of a load after the frame, cell for cell.
TEST(StartViewer, LoadsWhileTheFrameOpensAndShowsTheSameScreen) {
  testsupport::TempDir dir;
  std::string bytes = "Files of The Test BBS, 2:5020/1234\r\n";
  for (int i = 1; i < 64000; ++i) bytes += "FILE" + std::to_string(i) + ".ZIP  12K  a file\tof the list\r\n";
  const std::string list = dir.Write("list.txt", bytes);

  FrameRecorder term(nullptr);
  Session x{term};
  term.s = &x;
  x.swapName = dir / "TmpView.$$$";
  x.palette = DefaultPalette();
  std::string error;
  ASSERT_TRUE(StartViewer(x, list, error)) << error;

  // The frame was seen to grow: a smaller frame shown first, nothing
  // loaded yet; lines loaded by the pause that follows, before the frame
  // was full.
  ASSERT_GE(term.frames.size(), 1u);
  // A full frame would have its corner in the first cell. Exactly one such corner, somewhere else,
  // shows that the first picture is a smaller frame and not an empty screen.
  const std::vector<ui::Cell>& first = term.frames.front();
  EXPECT_NE(first.front().ch, 0xD5);  // the full frame's corner
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](ui::Cell c) { return c.ch == 0xD5; }), 1);
  EXPECT_EQ(term.loadedAt.front(), 0);
  ASSERT_FALSE(term.loadedAtPause.empty());
  EXPECT_GT(term.loadedAtPause.front(), 0);
  EXPECT_EQ(x.view.LineCount, 64000);

  // The same screen built the way of a load once the frame is up.
  ui::ScriptedTerminal plain;
  Session y{plain};
  y.swapName = dir / "other.$$$";
  y.palette = DefaultPalette();
  // With explode off the window opens at full size at once, so the load below starts after the
  // frame is up.
  y.screen.explode = false;
  y.screen.OpenWindow(ui::WindowLayout{ui::Rect{1, 1, 80, 25}, "", y.palette.FrameAttr, y.palette.HeaderAttr,
                                       y.palette.TextAttr});
  y.view.PageRows = 23;
  y.store = viewer::LineStore::Create(y.swapName).store;
  ASSERT_TRUE(y.store);
  viewer::Viewer v = y.viewer();
  viewer::LoadFile(v, list, y.addressFound, y.foundAddressText, y.viewedFileName);
  // LoadFile hands over the address as text; the text and its parsed form must be set before
  // ShowBottomLine writes the line.
  y.bbs.BbsAddressText = y.foundAddressText;
  y.bbs.BbsAddress = fido::ParseAddress(y.bbs.BbsAddressText);
  viewer::ShowStatus(v);
  viewer::ShowTotal(v);
  viewer::ShowBottomLine(v);
  EXPECT_EQ(testsupport::AllCells(x.screen), testsupport::AllCells(y.screen));
  EXPECT_EQ(x.viewedFileName, y.viewedFileName);
}

// A stop signal while the frame opens: the frame is finished, the load
// goes no further, and the run ends in order.
TEST(StartViewer, AStopSignalDuringTheOpeningEndsTheRunOnceTheFrameIsUp) {
  testsupport::TempDir dir;
  const std::string list = dir.Write("list.txt", NumberedLines(64000));
  FrameRecorder term(nullptr);
  Session x{term};
  term.s = &x;
  x.swapName = dir / "TmpView.$$$";
  // The signal is noted at the first frame, before a line is loaded, and again at any later one.
  // It is noted directly and not raised, so the test needs no signal handler.
  term.onFrame = [] { base::NoteStopSignal(SIGTERM); };
  EXPECT_EQ(SignalThatEndsTheStart(x, list), SIGTERM);
  EXPECT_EQ(x.screen.windowCount(), 1);
  EXPECT_TRUE(x.mainWindowOpen);
  EXPECT_EQ(x.view.LineCount, 0);
}

TEST(Configuration, MissingFilesGiveTheirLines) {
  testsupport::TempDir d;
  std::vector<std::string> lines;
  const config::MessageSink sink = [&lines](std::string_view l) { lines.emplace_back(l); };
  Configured conf;
  EXPECT_FALSE(ReadConfiguration(conf, OnlyBeside(d / "zembrik"), "FILES.TXT", sink));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\x04 Not open " + (d / "zembrik.CFG"));
  lines.clear();
  d.Write("zembrik.cfg", "Name Joe\r\n");
  EXPECT_TRUE(ReadConfiguration(conf, OnlyBeside(d / "zembrik"), "FILES.TXT", sink));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "\x04 Not open " + (d / "zembrik.lst"));
  EXPECT_EQ(conf.settings.Name, "Joe");
  EXPECT_EQ(conf.settings.BBSList, d / "zembrik.frq");
  EXPECT_FALSE(conf.bbs.FromList);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Builds the key for a mouse event. col and row are screen positions from 1, so text row r is
// clicked at row r + 1. A double click takes two keys, a plain press and then one with clicks set
// to 2.
ui::Key Mouse(ui::Pointer::Act act, int col, int row, int clicks = 1) {
  ui::Pointer p;
  p.act = act;
  p.col = static_cast<std::uint16_t>(col);
  p.row = static_cast<std::uint16_t>(row);
  p.clicks = static_cast<std::uint8_t>(clicks);
  return ui::Key::Mouse(p);
}

// The mouse in the viewer: the wheel moves three lines, a click on a text
// row puts the cursor there, a double click there marks as Space does;
// clicks beside the text or below its end do nothing.
TEST_F(ViewerSession, MouseMovesTheCursorAndMarks) {
  using Act = ui::Pointer::Act;
  std::string list;
  for (int i = 1; i <= 40; ++i) list += "FILE" + std::to_string(i) + ".ZIP  12K  01-02-97  file\r\n";
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int line;
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"wheel down", {Mouse(Act::WheelDown, 10, 10)}, 4, {}},
      {"wheel down and up",
       {Mouse(Act::WheelDown, 10, 10), Mouse(Act::WheelDown, 1, 1), Mouse(Act::WheelUp, 5, 5)},
       4,
       {}},
      {"wheel up at the top", {Mouse(Act::WheelUp, 10, 10)}, 1, {}},
      {"click on text row 5", {Mouse(Act::Press, 30, 6)}, 5, {}},
      {"click on the last text row", {Mouse(Act::Press, 79, 24)}, 23, {}},
      {"click on the frame", {Mouse(Act::Press, 1, 6)}, 1, {}},
      {"click on the top row", {Mouse(Act::Press, 30, 1)}, 1, {}},
      {"click on the bottom line", {Mouse(Act::Press, 30, 25)}, 1, {}},
      {"double click marks", {Mouse(Act::Press, 30, 6), Mouse(Act::Press, 30, 6, 2)}, 6, {5}},
      {"double click on a marked line unmarks",
       {Mouse(Act::Press, 30, 6), Mouse(Act::Press, 30, 6, 2), Mouse(Act::Press, 30, 6),
        Mouse(Act::Press, 30, 6, 2)},
       5,
       {}},
      {"click after a page down (top line 18)", {Key::Ext(sc::PgDn), Mouse(Act::Press, 30, 3)}, 19, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseSession one;
    Session& session = one.s;
    session.palette = DefaultPalette();
    ASSERT_EQ(one.Start(list), "");
    one.Run(c.keys);
    EXPECT_EQ(session.view.CurrentLine(), c.line);
    // Marks are read back from the line store, where the marker is part of the line, and not
    // judged by the colours on the screen.
    std::vector<int> marked;
    std::string line;
    for (int n = 1; n <= 40; ++n)
      if (session.store->Read(n, line) && viewer::MarkerOf(line) == viewer::Marker::Queued)
        marked.push_back(n);
    EXPECT_EQ(marked, c.marked);
  }
}

TEST_F(ViewerSession, MouseOnAShortFileStopsAtItsEnd) {
  Start(NumberedLines(3));
  Run({Mouse(ui::Pointer::Act::Press, 30, 10)});
  EXPECT_EQ(s.view.CurrentLine(), 1);
  Run({Mouse(ui::Pointer::Act::WheelDown, 30, 10)});
  EXPECT_EQ(s.view.CurrentLine(), 3);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// In the help window the wheel does nothing and a click closes it; the
// click is no command of the viewer.
TEST_F(ViewerSession, ClickClosesTheHelpWindowAndTheWheelDoesNot) {
  using Act = ui::Pointer::Act;
  Start(NumberedLines(40));
  int windowsInHelp = -1;
  int reads = 0;
  // Called at each read: F1 is the first, the wheel the second, the click the third. Two windows
  // at the third read mean that the help window outlived the wheel.
  term.onRead = [&](const ui::Screen& screen) {
    if (++reads == 3) windowsInHelp = screen.windowCount();  // at the click
  };
  Run({Key::Ext(sc::F1), Mouse(Act::WheelDown, 30, 10), Mouse(Act::Press, 30, 11), Key::Ext(sc::Down)});
  EXPECT_EQ(windowsInHelp, 2);
  EXPECT_EQ(s.view.CurrentLine(), 2);
  EXPECT_EQ(s.screen.windowCount(), 1);
}

}  // namespace
}  // namespace app
