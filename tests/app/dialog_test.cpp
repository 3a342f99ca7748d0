// The request dialog through the viewer's loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "fido/address.h"
#include "tests/app/session_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/keyname.h"
#include "viewer/keyloop.h"

namespace app {
namespace {

using testsupport::Join;
using testsupport::Typed;
using ui::Key;
namespace sc = ui::scan;

using namespace ui::literals;

// Drives the request dialog with scripted keys, from its opening over the viewer to its closing,
// and checks what it leaves in the session. SetUp fills in our own name and address and the BBS's
// name before Start shows a two-line list, and replaces the request writer with one that records
// its line in `created`. Most tests go through Dialogue and then compare the session's fields,
// `created` and the terminal's count of bells. What shows only while the dialog is open is caught
// in term.onRead, since the window is gone when Dialogue returns.
class Dialog : public SessionTest {
 protected:
  void SetUp() override {
    s.settings.Name = "Ivan Petrov";
    s.settings.Address = "2:123/45.6";
    s.settings.OwnAddress = fido::ParseAddress(s.settings.Address);
    s.bbs.ToName = "SysOp...";
    Start("A.ZIP 1\r\nB.ZIP 2\r\n");
    // A stand-in for the request writer: what it was asked, then the line emptied.
    s.createRequest = [this] {
      created.push_back(s.requestLine);
      s.requestLine.clear();
    };
  }
  // Opens the dialog with Enter, runs `keys` in it, then Esc in the viewer.
  void Dialogue(const std::vector<Key>& keys) {
    std::vector<Key> all{"Enter"_key};
    all.insert(all.end(), keys.begin(), keys.end());
    Run(all);
  }
  // Backspace deletes to the left, so the cursor goes to the field's end first. `n` may exceed the
  // text's length: Erase(5) empties the three digits of 230, and the extra keys neither ring nor
  // leave the field.
  static std::vector<Key> Erase(int n) {
    std::vector<Key> k{"End"_key};
    k.insert(k.end(), n, "Backspace"_key);
    return k;
  }

  std::vector<std::string> created;
};

TEST_F(Dialog, TheWindowAsItIsShown) {
  std::string window;
  std::vector<std::uint8_t> attrs;
  term.onRead = [&](const ui::Screen& sc) {
    // The viewer alone counts as one window, so two mean the dialog is open. Only the first such
    // read is kept, the dialog as it opens.
    if (sc.windowCount() < 2 || !window.empty()) return;
    window = testsupport::ScreenText(sc, ui::Rect{1, 5, 80, 16});
    // Positions are column, row on the screen, whose row 5 is the first line of the picture below:
    // the A of Address, the first character of its value, the request line's field, the text in
    // the bottom border and the left joint of the To line.
    attrs = {sc.at(5, 11).attr, sc.at(14, 11).attr, sc.at(5, 7).attr, sc.at(4, 15).attr, sc.at(3, 9).attr};
  };
  s.bbs.BbsAddressText = "2:5020/1";
  Dialogue({"Esc"_key});
  EXPECT_EQ(window, R"(│ ╒═══════════════════════╣ Ivan Petrov 2:123/45.6 ╠════════════════════════╕  │
│ │                                                                         │  │
│ │                                                                         │  │
│ │                                                                         │  │
│ ├─────────────────────────────────┤ To ├──────────────────────────────────┤  │
│ │                                                                         │  │
│ │ Address  2:5020/1                                                       │  │
│ │ Name     SysOp...                                                       │  │
│ │ CPS      230                                                            │  │
│ │                                                                         │  │
│ ╘ Ctrl-Enter for create FRQ, ESC - Abort , PgUp/PgDn save & return ═══════╛  │
│                                                                              │
)");
  EXPECT_EQ(attrs[0], s.palette.EntryPromptAttr);
  EXPECT_EQ(attrs[1], s.palette.EntryFieldAttr);
  EXPECT_EQ(attrs[2], s.palette.EntryEditAttr);  // the request line is edited first
  EXPECT_EQ(attrs[3], s.palette.HeaderAttr);
  EXPECT_EQ(attrs[4], s.palette.FrameAttr);
  EXPECT_EQ(s.screen.windowCount(), 1);
}

TEST_F(Dialog, EveryExitCompletesTheAddress) {
  struct Case {
    const char* text;
    std::vector<Key> keys;
    const char* after;
  };
  // Missing parts come from our own 2:123/45.6, except the point, which becomes 0. A zero net and
  // node count as missing, so 3:0/0.5 takes 123/45 and keeps its zone and point. A zero node after
  // a given net stays. Empty or unreadable text ends as our own node, 2:123/45.0.
  const Case cases[] = {
      {"2:123/45", {"Esc"_key}, "2:123/45.0"},
      {"456", {"Esc"_key}, "2:123/456.0"},
      {"3:0/0.5", {"Esc"_key}, "3:123/45.5"},
      // A net's host is a node of its own.
      {"2:5020/0", {"Esc"_key}, "2:5020/0.0"},
      {"5020/0", {"Esc"_key}, "2:5020/0.0"},
      {"2:5020/1234", Join({{"Down"_key}, Erase(20), {"PgDn"_key}}), "2:123/45.0"},
      {"garbage", {Key::Ext(sc::PgUp)}, "2:123/45.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s.bbs.BbsAddressText = c.text;
    Dialogue(c.keys);
    EXPECT_EQ(s.bbs.BbsAddressText, c.after);
    // The text and the parsed address are separate fields, and every exit must leave them in
    // agreement.
    EXPECT_EQ(fido::FormatAddress(s.bbs.BbsAddress), c.after);
  }
  EXPECT_TRUE(created.empty());
}

TEST_F(Dialog, DoneWithARequestLineCreatesTheRequest) {
  Dialogue(Join({Typed("README.TXT FILES.ZIP"), {"Ctrl-Enter"_key}}));
  EXPECT_EQ(created, std::vector<std::string>{"README.TXT FILES.ZIP"});
  EXPECT_EQ(s.requestLine, "");
}

TEST_F(Dialog, DoneWithABlankLineCreatesNothing) {
  Dialogue(Join({Typed("   "), {"Ctrl-Enter"_key}}));
  Dialogue({Key::Char(ui::chr::CtrlK), Key::Char(ui::chr::CtrlD)});  // Ctrl-K Ctrl-D with the line empty
  EXPECT_TRUE(created.empty());
}

TEST_F(Dialog, CtrlKCtrlDIsDoneToo) {
  Dialogue(Join({Typed("X.ZIP"), {Key::Char(ui::chr::CtrlK), Key::Char(ui::chr::CtrlD)}}));
  EXPECT_EQ(created, std::vector<std::string>{"X.ZIP"});
}

TEST_F(Dialog, PgDnKeepsEveryEditAndCreatesNothing) {
  // Down goes from the request line to Address, Name and CPS in turn. PgDn is pressed while CPS is
  // still being edited, so it must store that field as well as those already left.
  Dialogue(Join({Typed("A.ZIP"),
                 {"Down"_key},
                 Typed("2:1/2"),
                 {"Down"_key},
                 Erase(10),
                 Typed("Olga"),
                 {"Down"_key},
                 Erase(5),
                 Typed("960"),
                 {"PgDn"_key}}));
  EXPECT_EQ(s.requestLine, "A.ZIP");
  EXPECT_EQ(s.bbs.BbsAddressText, "2:1/2.0");
  EXPECT_EQ(s.bbs.ToName, "Olga");
  EXPECT_EQ(s.bbs.Cps, 960);
  EXPECT_TRUE(created.empty());
  // The bottom line shows the new BBS after the dialog.
  EXPECT_EQ(s.screen.TextAt(12, 25, 9), "  To Olga");
}

TEST_F(Dialog, EscKeepsFieldsLeftBefore) {
  Dialogue(Join({Typed("A.ZIP"), {"Down"_key}, Erase(10), Typed("2:9/9"), {"Esc"_key}}));
  EXPECT_EQ(s.requestLine, "A.ZIP");              // left before Esc: kept
  EXPECT_EQ(s.bbs.BbsAddressText, "2:123/45.0");  // being edited: back to what it was, then completed
}

TEST_F(Dialog, ALongSysOpNameIsCutTo35WhenShown) {
  s.bbs.ToName = std::string(40, 'n');
  // Esc discards edits, yet the name still comes back shortened: the cut comes from showing the
  // field, not from typing in it.
  Dialogue({"Esc"_key});
  EXPECT_EQ(s.bbs.ToName, std::string(35, 'n'));
}

TEST_F(Dialog, CpsOutOfRangeOrEmptyIsRefusedWithTheTone) {
  const std::vector<Key> toCps{"Down"_key, "Down"_key, "Down"_key};
  struct Case {
    const char* what;
    std::vector<Key> typed;
  };
  const Case cases[] = {{"above 5000", Join({Erase(5), Typed("5001")})}, {"emptied", Erase(5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each case, so that a refused value stored by mistake in one cannot affect the
    // next.
    s.bbs.Cps = 230;
    const int bells = term.bells;
    // PgDn and Done are refused, Esc leaves the old value.
    Dialogue(Join({toCps, c.typed, {"PgDn"_key, "Ctrl-Enter"_key, "Esc"_key}}));
    // One bell for PgDn and one for Ctrl-Enter. Had PgDn been accepted, the dialog would have
    // closed before Ctrl-Enter reached it. The count is a difference because the terminal keeps
    // its total across cases.
    EXPECT_EQ(term.bells - bells, 2);
    EXPECT_EQ(s.bbs.Cps, 230);
  }
  // The upper limit itself is allowed: 5000 is stored, where 5001 was refused above.
  Dialogue(Join({toCps, Erase(5), Typed("5000"), {"PgDn"_key}}));
  EXPECT_EQ(s.bbs.Cps, 5000);
}

TEST_F(Dialog, ALongNameCutsTheHeader) {
  s.settings.Name = std::string(80, 'N');
  std::string top;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() > 1) top = sc.TextAt(3, 5, 75);
  };
  Dialogue({"Esc"_key});
  // The border is 75 columns wide: the corner, one line character, the joint and a space take 4,
  // the right corner 1, which leaves 70 of the 80 N's. The address and the closing joint no longer
  // fit. The bytes are the frame characters in code page 437.
  EXPECT_EQ(top, "\xD5\xCD\xB9 " + std::string(70, 'N') + "\xB8");
}

TEST_F(Dialog, ARefusedMarkAndCtrlEnterOpenTheDialog) {
  s.requestLine.assign(70, 'r');
  int opened = 0;  // each dialog reads one Esc
  term.onRead = [&](const ui::Screen& sc) { opened += sc.windowCount() > 1; };
  // Ctrl-Enter on a line refused for the request line's length: twice.
  term.Push({Key::Char(0x0A), "Esc"_key, "Esc"_key, "Esc"_key});
  // The first dialog comes from the refused mark, which rings once, the second from Ctrl-Enter
  // itself. Each takes one Esc and the third Esc leaves the viewer, so the loop is run directly
  // with exactly these keys.
  viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.requestList.count, 0);
}

TEST_F(Dialog, ShutdownOffersAPendingRequestLine) {
  s.requestLine = "PENDING.ZIP";
  std::string text;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() > 1) text = sc.TextAt(2, 3, 78);  // a text row beside the window
  };
  // Queued beforehand, because Shutdown opens the dialog and reads the key itself.
  term.Push("Ctrl-Enter"_key);
  Shutdown(s);
  // Row 3 held the list's second line, B.ZIP 2, after Start, so spaces here show that the list was
  // cleared before the dialog opened.
  EXPECT_EQ(text, std::string(78, ' '));  // the text area was blanked
  EXPECT_EQ(created, std::vector<std::string>{"PENDING.ZIP"});
}

}  // namespace
}  // namespace app
