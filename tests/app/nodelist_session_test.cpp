// The nodelist seen through the program: the bottom row, the request
// dialog's line and its search, and the notice after a request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "fido/address.h"
#include "tests/app/session_fixture.h"
#include "tests/support/folding.h"
#include "tests/support/keys.h"
#include "tests/support/screen.h"
#include "ui/keyname.h"
#include "viewer/toprow.h"

namespace app {
namespace {

using testsupport::Join;
using testsupport::Typed;
using ui::Key;
namespace fs = std::filesystem;
namespace sc = ui::scan;

using namespace ui::literals;

// The tests below write this list to a file, name it in the settings before Start, and then read
// names and states back from the bottom row, the request dialog or the top row. A line takes its
// zone and net from the Zone and Host lines above it, so ",1," here is 2:5020/1. Hub, Pvt, Hold
// and Down each have one node, which gives the tests a node of each kind to ask for. The closing
// \x1A is the DOS end-of-file mark: a test that adds nodes cuts it off first, so that they do not
// land behind it.
const std::string kNodelist =
    ";A FidoNet Nodelist for Friday, December 25, 2026 -- Day number 359 : 12345\r\n"
    "Zone,2,Europe,Europe,Zone_Coordinator,-Unpublished-,300,CM\r\n"
    "Host,5020,Moscow_Net,Moscow,Net_Coordinator,-Unpublished-,300,CM\r\n"
    ",1,Station_One,Moscow,Ivan_Petrov,7-495-111-11-11,33600,CM,IBN\r\n"
    "Hub,100,Hub_Station,Zelenograd,Hub_Keeper,-Unpublished-,300,INA:hub.example.org,IBN\r\n"
    "Pvt,200,Quiet_Point,Moscow,Anna_Petrovna,-Unpublished-,300,MO\r\n"
    "Hold,300,Held_Station,Tver,Oleg_Held,7-482-000-00-00,9600,XA\r\n"
    "Down,400,Broken_Station,Tula,Boris_Down,7-487-000-00-00,9600,XA\r\n"
    "\x1A";

// The row is taken from the screen's height and starts at column 1, so substr(11) on the result
// begins at column 12.
std::string BottomRow(const ui::Screen& s) { return s.TextAt(1, s.rows(), 80); }

struct BottomCase {
  const char* what;
  const char* toName;
  bool fromList;
  const char* address;
  const char* shown;  // from column 12
  // Lines added to the nodelist for this case alone; a case that needs none leaves the field out.
  const char* moreNodes = "";
};

TEST(NodelistBottomRow, TheNodelistsSysOpStandsInWhenTheBbsListNamesNone) {
  // An empty name and "SysOp..." both count as no name, and only then does the nodelist's SysOp
  // stand in, with "(nodelist)" behind it. The star after the address follows fromList, not where
  // the name came from. With "5020/1" the lookup takes zone 2 from our own address, yet the row
  // still shows the address as given, with zone 0.
  const BottomCase table[] = {
      {"not in the BBS list", "SysOp...", false, "2:5020/1",
       "  To Ivan Petrov (nodelist)     Address 2:5020/1.0"},
      {"in the BBS list without a name", "", true, "2:5020/1",
       "  To Ivan Petrov (nodelist)     Address 2:5020/1.0*"},
      {"named by the BBS list", "Vanya", true, "2:5020/1", "  To Vanya     Address 2:5020/1.0*"},
      {"not in the nodelist", "SysOp...", false, "2:5020/2", "  To SysOp...     Address 2:5020/2.0"},
      {"a point: its boss is someone else", "SysOp...", false, "2:5020/100.7",
       "  To SysOp...     Address 2:5020/100.7"},
      {"completed from the own address", "SysOp...", false, "5020/1",
       "  To Ivan Petrov (nodelist)     Address 0:5020/1.0"},
      {"a net's host", "SysOp...", false, "2:5020/0",
       "  To Net Coordinator (nodelist)     Address 2:5020/0.0"},
      {"a long name gives way to the address", "SysOp...", true, "2:5020/500",
       "  To Konstantin Konstantinovich (nodelist)     Address 2:5020/500.0*",
       ",500,Far_Station,Omsk,Konstantin_Konstantinovich_Zaharov,-Unpublished-,300,CM\r\n"},
  };
  for (const BottomCase& c : table) {
    SCOPED_TRACE(c.what);
    // A session of its own for each case, so no name or address is left over from the one before.
    CaseSession cs;
    cs.s.settings.OwnAddress = fido::ParseAddress("2:5020/9999");
    // The end mark is cut off, the case's nodes are added and the mark is put back, which keeps it
    // the last byte of the file.
    cs.s.settings.Nodelist = {
        cs.dir.Write("NODELIST.359", kNodelist.substr(0, kNodelist.size() - 1) + c.moreNodes + "\x1A")};
    cs.s.bbs.ToName = c.toName;
    cs.s.bbs.FromList = c.fromList;
    cs.s.bbs.Cps = 0;
    cs.s.bbs.BbsAddressText = c.address;
    // The address is held twice, as text and parsed; a test that sets one by hand sets the other
    // with it.
    cs.s.bbs.BbsAddress = fido::ParseAddress(c.address);
    ASSERT_EQ(cs.Start("A.ZIP 1\r\n"), "");
    const std::string shown = c.shown;
    EXPECT_EQ(BottomRow(cs.s.screen).substr(11, shown.size()), shown);
  }
}

TEST(NodelistBottomRow, AnAddressFoundInTheTextIsLookedUp) {
  CaseSession cs;
  cs.s.settings.OwnAddress = fido::ParseAddress("2:5020/9999");
  cs.s.settings.Nodelist = {cs.dir.Write("NODELIST.359", kNodelist)};
  // No BBS address is set here: 2:5020/1 comes from the first line of the listing, and the name is
  // looked up from that.
  ASSERT_EQ(cs.Start("Station One, FidoNet 2:5020/1\r\nA.ZIP 1\r\n"), "");
  EXPECT_NE(BottomRow(cs.s.screen).find("To Ivan Petrov (nodelist)"), std::string::npos)
      << BottomRow(cs.s.screen);
}

class NodelistDialog : public RequestSession {
 protected:
  void SetUp() override {
    // The base sets up the session first; the name and the nodelist then replace what it left.
    // Both have to be in place before a test calls Start.
    RequestSession::SetUp();
    s.bbs.ToName = "SysOp...";
    s.settings.Nodelist = {dir.Write("NODELIST.359", kNodelist)};
  }
  // The dialog's line below its fields and the key's hint, at each key
  // read while the dialog is the top window.
  void Watch() {
    // The number of windows tells what is on top: 2 is the dialog over the main window, 3 is
    // something opened over the dialog. The list of matches is known by " found " in its top frame
    // and is copied only while pick is empty, so a test that searches twice must clear pick in
    // between.
    term.onRead = [this](const ui::Screen& sc) {
      if (sc.windowCount() == 2) {
        lines.push_back(sc.TextAt(5, 14, 72));
        hint = sc.TextAt(4, 15, 73);
      }
      if (sc.windowCount() == 3 && pick.empty() && sc.TextAt(3, 2, 75).find(" found ") != std::string::npos)
        pick = testsupport::ScreenText(sc, ui::Rect{3, 2, 77, 10});
    };
  }
  static std::vector<Key> Erase(int n) {
    // Backspace takes what stands before the cursor, so End comes first. A count above the length
    // of the field is fine: the tests use 20 where the longest address, such as 2:5020/1234.0, has
    // 13 characters.
    std::vector<Key> k{"End"_key};
    k.insert(k.end(), n, "Backspace"_key);
    return k;
  }
  static std::string Padded(std::string s) {
    // The screen gives all 72 columns of the line, blanks included, so the expected text is filled
    // up to the same width.
    s.resize(72, ' ');
    return s;
  }
  std::vector<std::string> lines;
  std::string hint, pick;
};

TEST_F(NodelistDialog, ItsLineSaysWhatTheNodelistKnowsOfTheAddressAsItIsTyped) {
  Start("A.ZIP 1\r\n");
  Watch();
  struct Case {
    const char* typed;
    const char* line;
  };
  // Neighbouring cases need different lines: the test below drops repeats, and two equal ones in a
  // row would be seen as one.
  const Case table[] = {
      {"2:5020/1", "Station One, Moscow; IBN CM"},
      {"5020/100", "Hub Station, Zelenograd; IBN INA"},
      {"2:5020/100.7", "point of Hub Station, Zelenograd; IBN INA"},
      {"200", "Quiet Point, Moscow; private, no public line"},
      {"2:5020/300", "Held Station, Tver; on hold: mail waits until it calls"},
      {"2:5020/400", "Broken Station, Tula; down: not operating"},
      {"2:5020/401", "2:5020/401: not in the nodelist"},
  };
  std::vector<Key> keys{"Enter"_key, "Down"_key};
  // Down leaves the address field, which brings the line up to date, and Up goes back for the next
  // case. The dialog stays open through the whole table.
  for (const Case& c : table) keys = Join({keys, Erase(20), Typed(c.typed), {"Down"_key, Key::Ext(sc::Up)}});
  keys.push_back("Esc"_key);
  Run(keys);
  std::vector<std::string> after;
  for (std::size_t i = 0; i < std::size(table); ++i) after.push_back(Padded(table[i].line));
  // What the line showed right after each address was left.
  std::vector<std::string> seen;
  // There is one entry for each key read, so only the changes are kept. Comparing them with the
  // whole table also shows that no other text came up while an address was being erased or typed.
  // The first entry is the line at opening and is checked by itself.
  for (std::size_t i = 1; i < lines.size(); ++i)
    if (lines[i] != lines[i - 1]) seen.push_back(lines[i]);
  EXPECT_EQ(seen, after);
  EXPECT_EQ(lines.front(), Padded("2:5020/1234: not in the nodelist"));
  EXPECT_EQ(hint.substr(0, 66), " Ctrl-Enter for create FRQ, ESC - Abort , PgUp/PgDn save & return ");
  // The hint's 66 characters and the 7 of "F2 Find" fill the 73 columns read.
  EXPECT_EQ(hint.substr(66), "F2 Find");
}

// Leaving the dialog, the bottom row shows the SysOp of the address it
// leaves, never of the one before.
TEST_F(NodelistDialog, TheBottomRowTakesTheSysOpOfTheAddressTypedInTheDialog) {
  Start("A.ZIP 1\r\n");
  struct Case {
    const char* typed;
    Key leave;
    const char* shown;  // from column 12
  };
  // The cases share one session and their order matters: 2:5020/777 follows a listed node to show
  // that the old name goes away, and the Esc case expects the address the case before it left.
  const Case table[] = {
      {"2:5020/400", "PgDn"_key, "  To Boris Down (nodelist)     Address 2:5020/400.0"},
      {"2:5020/1", "PgUp"_key, "  To Ivan Petrov (nodelist)     Address 2:5020/1.0"},
      {"2:5020/777", "PgDn"_key, "  To SysOp...     Address 2:5020/777.0"},
      {"2:5020/300", "PgUp"_key, "  To Oleg Held (nodelist)     Address 2:5020/300.0"},
      {"2:5020/1", "Esc"_key, "  To Oleg Held (nodelist)     Address 2:5020/300.0"},  // Esc keeps the address
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.typed);
    Run(Join({{"Enter"_key, "Down"_key}, Erase(20), Typed(c.typed), {c.leave}}));
    const std::string shown = c.shown;
    EXPECT_EQ(BottomRow(s.screen).substr(11, shown.size()), shown);
  }
}

TEST_F(NodelistDialog, AMissingNodelistIsSaidOnTheLine) {
  s.settings.Nodelist = {dir / "nowhere/NODELIST"};
  Start("A.ZIP 1\r\n");
  Watch();
  Run(Join({{"Enter"_key, "F2"_key}, Typed("petr"), {"Enter"_key, "Esc"_key}}));
  ASSERT_FALSE(lines.empty());
  // A long place gives way at its start: the cause is read to its end.
  const std::string problem = dir / "nowhere/NODELIST" + ": no nodelist of that name";
  // Builds the line as the dialog should cut it. For the first use, 34 characters stand before the
  // cause and 1 after it, so 72 - 34 - 1 = 37 are left; "..." takes 3 and the last 34 of the cause
  // remain, exactly "NODELIST: no nodelist of that name". The cause is longer than 37 whatever the
  // directory, as "nowhere/" alone brings it to 42.
  const auto shown = [&problem](const std::string& before, const std::string& after) {
    const std::size_t room = 72 - before.size() - after.size();
    return Padded(problem.size() <= room
                      ? before + problem + after
                      : before + "..." + problem.substr(problem.size() - (room - 3)) + after);
  };
  EXPECT_EQ(lines.front(), shown("2:5020/1234: not in the nodelist (", ")"));
  EXPECT_NE(lines.front().find("NODELIST: no nodelist of that name)"), std::string::npos) << lines.front();
  // F2 says why it finds nothing.
  EXPECT_EQ(lines.back(), shown("no nodelist read: ", ""));
  EXPECT_NE(lines.back().find("NODELIST: no nodelist of that name"), std::string::npos) << lines.back();
  // The bell belongs to the search; opening the dialog with the nodelist missing is silent.
  EXPECT_EQ(term.bells, 1);
}

TEST_F(NodelistDialog, F2FindsABbsByPartOfItsSysOpsNameAndEnterTakesIt) {
  Start("A.ZIP 1\r\n");
  Watch();
  // From the name field: F2, "petro", Enter; the second match taken.
  Run(Join({{"Enter"_key, "Down"_key, "Down"_key, "F2"_key},
            Typed("petro"),
            {"Enter"_key, "Down"_key, "Enter"_key, "Esc"_key}}));
  // "petro" is part of both Petrov and Petrovna, and the small p matches their capital.
  EXPECT_NE(pick.find(" 2 found ( Take - Enter ) "), std::string::npos) << pick;
  EXPECT_NE(pick.find("│ 2:5020/1        Station One            Moscow         Ivan Petrov       │"),
            std::string::npos)
      << pick;
  EXPECT_NE(pick.find("│ 2:5020/200      Quiet Point            Moscow         Anna Petrovna     │"),
            std::string::npos)
      << pick;
  // The Esc that closes the dialog does not undo a match already taken, unlike an address that was
  // only typed.
  EXPECT_EQ(s.bbs.BbsAddressText, "2:5020/200.0");
  EXPECT_EQ(s.bbs.ToName, "Anna Petrovna");
  EXPECT_EQ(lines.back(), Padded("Quiet Point, Moscow; private, no public line"));
  // The blanks right after the name show that "(nodelist)" is gone: the name is now the session's
  // own, not one standing in.
  EXPECT_NE(BottomRow(s.screen).find("To Anna Petrovna   "), std::string::npos) << BottomRow(s.screen);
}

TEST_F(NodelistDialog, F2ThatFindsNothingOrIsLeftChangesNothing) {
  Start("A.ZIP 1\r\n");
  Watch();
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int bells;
    const char* line;
  };
  // Only a search that ran and found nothing rings and changes the line. Enter on an empty search
  // field counts as leaving it.
  const Case table[] = {
      {"no match", Join({{"F2"_key}, Typed("nobody"), {"Enter"_key}}), 1,
       "nothing in the nodelist holds \"nobody\""},
      {"Esc in the pick list", Join({{"F2"_key}, Typed("station"), {"Enter"_key, "Esc"_key}}), 0,
       "2:5020/1234: not in the nodelist"},
      {"Esc in the search", Join({{"F2"_key}, Typed("station"), {"Esc"_key}}), 0,
       "2:5020/1234: not in the nodelist"},
      {"nothing typed", {"F2"_key, "Enter"_key}, 0, "2:5020/1234: not in the nodelist"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    lines.clear();
    const int bells = term.bells;
    // Set again without the point, so the ".0" expected below must have been written by this
    // case's dialog, even though it was left with Esc.
    s.bbs.BbsAddressText = "2:5020/1234";
    Run(Join({{"Enter"_key, "Down"_key}, c.keys, {"Esc"_key}}));
    EXPECT_EQ(term.bells - bells, c.bells);
    EXPECT_EQ(lines.back(), Padded(c.line));
    EXPECT_EQ(s.bbs.BbsAddressText, "2:5020/1234.0");
    EXPECT_EQ(s.bbs.ToName, "SysOp...");
  }
}

TEST_F(NodelistDialog, UnderCodePage866ACyrillicPartFindsANameInEitherCase) {
  testsupport::FoldingBy cp866(866);
  // "Пётр Сидоров" of "Станция", and "ГЕа", whose letters 437 takes for "AAA".
  s.settings.Nodelist = {
      dir.Write("NODELIST.359", kNodelist.substr(0, kNodelist.size() - 1) +
                                    ",9,\x91\xE2\xA0\xAD\xE6\xA8\xEF,\x8C\xAE\xE1\xAA\xA2\xA0,"
                                    "\x8F\xF1\xE2\xE0_\x91\xA8\xA4\xAE\xE0\xAE\xA2,-,300,CM\r\n"
                                    ",10,Other,Tver,\x83\x85\xA0,-,300,CM\r\n")};
  Start("A.ZIP 1\r\n");
  Watch();
  struct Case {
    const char* what;
    std::string part;
    const char* found;  // the header of the pick list; empty: nothing found
  };
  // The first part has \xA5 where the name has \xF1, and a small first letter against a capital.
  // The second matches the station's name, not the SysOp's, so both fields are searched. The third
  // must not find node 10.
  const Case table[] = {
      {"small letters, e for yo", "\xAF\xA5\xE2\xE0", " 1 found "},  // "петр"
      {"capitals", "\x91\x92\x80\x8D", " 1 found "},                 // "СТАН"
      {"letters 437 would take as one", "AAA", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    // Watch fills pick only while it is empty; without this the second case would be checked
    // against the first one's list.
    pick.clear();
    const int bells = term.bells;
    // Esc leaves the pick list, then the dialog; with nothing found, only the dialog.
    Run(Join({{"Enter"_key, "F2"_key},
              Typed(c.part),
              {"Enter"_key, "Esc"_key},
              *c.found != '\0' ? std::vector<Key>{"Esc"_key} : std::vector<Key>{}}));
    if (*c.found != '\0') {
      EXPECT_NE(pick.find(c.found), std::string::npos) << pick;
      // The blank after the 9 keeps a longer node number that begins with 9 from passing.
      EXPECT_NE(pick.find("2:5020/9 "), std::string::npos) << pick;
    } else {
      EXPECT_EQ(term.bells - bells, 1);
    }
  }
}

void SetWritten(const std::string& path, std::time_t t) {
  // The first element is the access time, the second the time of last writing; both get whole
  // seconds. A failed ASSERT here leaves only this helper, and the calling test goes on.
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(NodelistDialog, TheMatchesOfTheNewestListComeFirst) {
  const std::string older = dir.Write("NODELIST.352", kNodelist);
  const std::string newer = dir.Write("othernet.txt",
                                      "Zone,21,Other,Net,Zc,-,300,CM\r\nHost,1,Other_Net,Far,Nc,-,300,CM\r\n"
                                      ",5,Far_Station,Far,Ivan_Petrov_Too,-,300,IBN\r\n");
  SetWritten(older, 1797000000);
  SetWritten(newer, 1797600000);
  // The older list is named first, so the order of the matches cannot come from the order of the
  // settings. The times set above lie 600000 seconds apart, almost seven days.
  s.settings.Nodelist = {older, newer};
  Start("A.ZIP 1\r\n");
  Watch();
  Run(Join({{"Enter"_key, "F2"_key}, Typed("ivan"), {"Enter"_key, "Enter"_key, "Esc"_key}}));
  EXPECT_NE(pick.find("│ 21:1/5          Far Station"), std::string::npos) << pick;
  EXPECT_LT(pick.find("21:1/5"), pick.find("2:5020/1 ")) << pick;
  EXPECT_EQ(s.bbs.BbsAddressText, "21:1/5.0");
  EXPECT_EQ(s.bbs.ToName, "Ivan Petrov Too");
}

TEST_F(NodelistDialog, ARequestToANodeDownOnHoldOrNotListedGoesWithANotice) {
  struct Case {
    const char* address;
    const char* notice;  // empty: none of the nodelist's
  };
  // A point gets no notice although it has no line of its own, while a node without a line does.
  const Case table[] = {
      {"2:5020/400", " Down in the nodelist: 1 message for 2:5020/400 in NetMail"},
      {"2:5020/300", " Hold in the nodelist: 1 message for 2:5020/300 in NetMail"},
      {"2:5020/777", " Not in the nodelist: 1 message for 2:5020/777 in NetMail"},
      {"2:5020/100.7", ""},
      {"2:5020/1", ""},
      {"2:5020/0", ""},  // the net's host, listed on its Host line
  };
  // One entry for each case: marking moves the cursor on, so every Space finds a line not yet
  // requested.
  Start(Entries(6));
  int message = 0;
  for (const Case& c : table) {
    SCOPED_TRACE(c.address);
    s.bbs.BbsAddressText = c.address;
    s.bbs.BbsAddress = fido::ParseAddress(c.address);
    Run({"Space"_key, "G"_key});
    ++message;
    EXPECT_EQ(MessageFiles().size(), static_cast<std::size_t>(message)) << "the request is made all the same";
    const std::string top = s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
    if (*c.notice != '\0') {
      // Only the start of the row is compared, as the notice may be followed by more text or
      // blanks.
      EXPECT_EQ(top.substr(0, std::string(c.notice).size()), c.notice);
    } else {
      EXPECT_EQ(top.find("nodelist:"), std::string::npos) << top;
      // Position 0 means the summary opens the row, with no caution before it.
      EXPECT_EQ(top.find(" 1 message for "), 0u) << top;
    }
  }
  // Done in the dialog: the address just typed decides.
  Run(Join(
      {{"Enter"_key}, Typed("X.ZIP"), {"Down"_key}, Erase(20), Typed("2:5020/400"), {"Ctrl-Enter"_key}}));
  // One message for each case and one from the dialog. The address before it was 2:5020/0, which
  // gives no notice, so the "Down" below can only come from the one typed.
  EXPECT_EQ(MessageFiles().size(), std::size(table) + 1);
  const std::string down = " Down in the nodelist: 1 message for 2:5020/400 in NetMail";
  EXPECT_EQ(s.screen.TextAt(1, 1, static_cast<int>(down.size())), down);
}

// An outbound's summary is longer than a message's: the caution shrinks to
// its word so the count, the address and the place still fit the field.
TEST_F(NodelistDialog, ACautionBeforeAnOutboundsSummaryKeepsWhatWentWhere) {
  const std::string outbound = dir / "outbound";
  fs::create_directory(outbound);
  s.settings.Outbound = outbound;
  const struct {
    const char* address;
    bool nodeLine;  // binkd has one for the BBS
    const char* notice;
  } table[] = {
      {"2:5020/400", true, " Down: 1 file requested from 2:5020/400: outbound, normal"},
      {"2:5020/300", true, " Hold: 1 file requested from 2:5020/300: outbound, normal"},
      // Where the word leaves no room, the summary's short form: never a word cut.
      {"2:5020/777", true, " Not listed: 1 file for 2:5020/777: outbound, normal"},
      {"2:5020/400", false, " Down: 1 file for 2:5020/400 wait: binkd has no node line"},
      {"2:5020/778", false, " Not listed: 1 file for 2:5020/778: binkd has no node line"},
  };
  Start(Entries(5));
  for (const auto& c : table) {
    SCOPED_TRACE(c.address);
    // An unset binkd means no configuration to ask, so no node line is missed; an empty one knows
    // no node at all. The reset keeps the empty one from reaching the next case.
    s.binkd.reset();
    if (!c.nodeLine) s.binkd.emplace();
    s.bbs.BbsAddressText = c.address;
    s.bbs.BbsAddress = fido::ParseAddress(c.address);
    // The expected text is filled with blanks to the whole entry field, so a rest of the previous
    // case's longer notice would fail the comparison.
    Run({"Space"_key, "G"_key});
    // Cut, if at all, before the blank that stands before "Col".
    EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
              (std::string(c.notice).substr(0, viewer::TopRow::kNoticeWidth) +
               std::string(viewer::TopRow::kEntryWidth, ' '))
                  .substr(0, viewer::TopRow::kEntryWidth));
  }
}

}  // namespace
}  // namespace app
