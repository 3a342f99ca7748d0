// Marking lines and the list editor, through the viewer's loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "fido/message.h"
#include "tests/app/session_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/keyname.h"
#include "viewer/keyloop.h"

namespace app {
namespace {

using ui::Key;
namespace sc = ui::scan;

using namespace ui::literals;

// The tests load a listing with Start, feed keys with Run and then look at what the session holds:
// the stored line, the request list, the cursor and the drawn screen. A mark shows both in the
// line, as a leading \xFF, and in the list, as its line number, so a toggle has to change the two
// together. A later Run goes on from the cursor and marks the earlier one left.
class Marking : public SessionTest {
 protected:
  std::string Stored(int n) { return viewer::ReadStoredLine(*s.store, n); }
  std::vector<int> List() const {
    // Slots count from 1: element 0 is skipped and count entries are copied, so an empty list
    // gives an empty vector.
    return std::vector<int>(s.requestList.slots.begin() + 1,
                            s.requestList.slots.begin() + 1 + s.requestList.count);
  }
};

TEST_F(Marking, SpaceTwiceMarksThenUnmarks) {
  Start(Entries(5));
  Run({"Space"_key});
  // The marker is a literal of its own because a hex escape takes every hex digit after it:
  // written together, \xFFF1 would be one escape.
  EXPECT_EQ(Stored(1),
            "\xFF"
            "F1.ZIP 100 [0] d1");
  EXPECT_EQ(List(), std::vector<int>{1});
  EXPECT_EQ(s.view.CursorRow, 2);
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.QueuedAttr);
  EXPECT_EQ(s.screen.TextAt(2, 2, 6), "F1.ZIP");
  Run({"Up"_key});
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.CursorQueuedAttr);
  Run({"Space"_key});
  EXPECT_EQ(Stored(1), "F1.ZIP 100 [0] d1");
  EXPECT_EQ(List(), std::vector<int>{});
  EXPECT_EQ(s.view.CursorRow, 1);
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.CursorAttr);
  EXPECT_EQ(term.bells, 0);
}

TEST_F(Marking, InsAndCtrlEnterToggleToo) {
  Start(Entries(5));
  Run({Key::Ext(sc::Ins), Key::Char(0x0A), "Esc"_key});  // Ctrl-Enter then opens the dialog
  EXPECT_EQ(List(), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.view.CursorRow, 3);
}

TEST_F(Marking, RefusalsRingTheBellAndChangeNothing) {
  Start(
      "\xFE"
      "DONE.ZIP 100\r\nHeader line\r\nREADME 100\r\n");
  Run({"Space"_key, "Down"_key, "Space"_key, "Down"_key, "Space"_key});
  EXPECT_EQ(term.bells, 3);
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_EQ(Stored(1),
            "\xFE"
            "DONE.ZIP 100");
  EXPECT_EQ(Stored(2), "Header line");
  EXPECT_EQ(s.view.CursorRow, 3);
}

TEST_F(Marking, EmptyFileRefuses) {
  Start("");
  Run({"Space"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.requestList.count, 0);
}

TEST_F(Marking, TheRequestLineLeavesRoomFor71Characters) {
  Start("ABCDEF.ZIP 1\r\nABCDEFG.ZIP 1\r\n");
  s.requestLine.assign(fido::kMaxSubject - 11, 'r');
  Run({"Space"_key});  // 60 + 10 + 1 = 71
  EXPECT_EQ(s.requestList.count, 1);
  EXPECT_EQ(term.bells, 0);
  int dialogs = 0;
  // A read counts only with a window over the main one that is not the marks question, which
  // leaves the single Esc read in the dialog.
  term.onRead = [&dialogs](const ui::Screen& sc) {
    dialogs += sc.windowCount() > 1 && !EscToTheMarksQuestion(sc);
  };
  Run({"Space"_key, "Esc"_key});  // 60 + 11 + 1 = 72: refused, and the dialog opens
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(s.requestList.count, 1);
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(Stored(2), "ABCDEFG.ZIP 1");
}

// The marker stands beside the line: a full line loses nothing to it.
TEST_F(Marking, AFullLineComesBackWhole) {
  for (const std::size_t length : {std::size_t{78}, std::size_t{viewer::LineStore::kMaxText}}) {
    SCOPED_TRACE(length);
    std::string line = "LONG.ZIP 5 ";
    line.resize(length, 'd');
    Start(line + "\r\n");
    Run({"Space"_key});
    EXPECT_EQ(Stored(1), "\xFF" + line);
    // The file has one line, so the cursor had nowhere to go after marking and this Space meets
    // the same line.
    Run({"Space"_key});
    EXPECT_EQ(Stored(1), line);
  }
}

TEST_F(Marking, TheLastLineShowsMarkedAndTheCursorStays) {
  Start(Entries(3));
  Run({"Down"_key, "Down"_key, "Space"_key});
  EXPECT_EQ(s.view.CursorRow, 3);
  EXPECT_EQ(s.screen.at(2, 4).attr, s.palette.CursorQueuedAttr);
}

TEST_F(Marking, ARemovedSlotTakesTheLastEntry) {
  Start(Entries(40));
  // Up to the top line by line, then down to `line`, and Space.
  auto toggle = [this](int line) {
    std::vector<Key> keys(45, "Up"_key);
    keys.insert(keys.end(), line - 1, "Down"_key);
    keys.push_back("Space"_key);
    Run(keys);
  };
  for (int line : {10, 20, 30, 40}) toggle(line);
  EXPECT_EQ(List(), (std::vector<int>{10, 20, 30, 40}));
  toggle(20);
  EXPECT_EQ(List(), (std::vector<int>{10, 40, 30}));
  EXPECT_EQ(Stored(20), "F20.ZIP 2000 [0] d20");
}

TEST_F(Marking, AHundredAndFirstMarkIsRefused) {
  Start(Entries(101));
  Run(std::vector<Key>(101, "Space"_key));
  EXPECT_EQ(s.requestList.count, 100);
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(Stored(101), "F101.ZIP 10100 [0] d101");
}

TEST_F(Marking, ListEditorWithOneEntry) {
  Start(Entries(3));
  Run({"Space"_key});
  std::vector<std::string> rows;
  term.onRead = [&rows](const ui::Screen& sc) {
    if (sc.windowCount() < 2) return;  // the list is not open
    rows.clear();
    for (int r = 10; r <= 14; ++r) rows.push_back(sc.TextAt(3, r, 75));
  };
  const auto before = s.screen.TextAt(1, 1, 80);
  Run({Key::Char('L'), "Enter"_key});
  ASSERT_EQ(rows.size(), 5u);  // as seen when Enter was read
  EXPECT_EQ(rows[1].substr(0, 1), "\xD5");
  EXPECT_NE(rows[1].find(" List file ( Delete - Enter) "), std::string::npos);
  // 17 characters of text and 56 blanks fill the 73 columns between the two frame characters, 75
  // in all.
  EXPECT_EQ(rows[2],
            "\xB3"
            "F1.ZIP 100 [0] d1" +
                std::string(56, ' ') + "\xB3");
  EXPECT_EQ(rows[3].substr(0, 1), "\xD4");
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_EQ(Stored(1), "F1.ZIP 100 [0] d1");
  EXPECT_EQ(s.screen.at(2, 2).attr, s.palette.TextAttr);
  EXPECT_EQ(s.screen.windowCount(), 1);  // only the main window is left
  EXPECT_EQ(s.screen.TextAt(1, 1, 80), before);
}

TEST_F(Marking, ListEditorWith25EntriesScrollsWithTheHint) {
  Start(Entries(30));
  Run(std::vector<Key>(25, "Space"_key));
  std::string bottom, top;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() < 2 || EscToTheMarksQuestion(sc)) return;
    top = sc.TextAt(3, 2, 75);
    // With the frame on rows 2 and 24, 21 rows are left for 25 items, hence the hint in the bottom
    // frame.
    bottom = sc.TextAt(3, 24, 75);
  };
  Run({Key::Char('v'), "Esc"_key});
  EXPECT_EQ(top.substr(0, 1), "\xD5");
  EXPECT_EQ(bottom.substr(0, 1), "\xD4");
  EXPECT_EQ(bottom.substr(60, 13), "  \x19 for more ");
  EXPECT_EQ(s.requestList.count, 25);  // Esc leaves the list as it was
}

TEST_F(Marking, RemovingTheHighlightedLastItemStartsAgainAtTheFirst) {
  Start(Entries(5));
  Run({"Space"_key, "Space"_key, "Space"_key});
  // End highlights the third of three items; Enter takes it off and the list stays open for the
  // Esc, with the choice back at 1.
  Run({Key::Char(0xA4), Key::Ext(sc::End), "Enter"_key, "Esc"_key});
  EXPECT_EQ(List(), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.pickChoice, 1);
}

TEST_F(Marking, ListEditorOnAnEmptyListDoesNothing) {
  Start(Entries(3));
  const int presents = term.presents;
  Run({Key::Char('L')});
  EXPECT_EQ(term.bells, 0);
  EXPECT_EQ(s.screen.windowCount(), 1);
  EXPECT_EQ(term.presents - presents, 2);  // the two key reads, nothing drawn between
}

}  // namespace
}  // namespace app
