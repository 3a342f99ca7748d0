// Search, help and F5 through the viewer's loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "config/bbslist.h"
#include "tests/app/session_fixture.h"
#include "tests/support/folding.h"
#include "tests/support/keys.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/keyname.h"
#include "viewer/help.h"
#include "viewer/keyloop.h"
#include "viewer/toprow.h"

namespace app {
namespace {

using testsupport::AllCells;

using testsupport::Join;
using testsupport::Typed;
using ui::Key;
namespace sc = ui::scan;

using namespace ui::literals;

// F5 writes into the current directory: the test runs inside its own.
class Commands : public SessionTest {
 protected:
  void SetUp() override { EnterDir(); }
  int Line() const { return s.view.CurrentLine(); }
};

std::string Lines(int n, int zipAt = 0, int zipAt2 = 0) {
  std::string t;
  for (int i = 1; i <= n; ++i)
    t += (i == zipAt || i == zipAt2 ? "FILE" + std::to_string(i) + ".Zip 1" : "line " + std::to_string(i)) +
         "\r\n";
  return t;
}

TEST_F(Commands, SearchFindsFoldedTextBelowTheCurrentLine) {
  Start(Lines(100, 1, 50));
  Run(Join({{"F7"_key}, Typed("zIP"), {"Enter"_key}}));
  // The hit on the current line is not found; line 50 is below the page
  // and is shown in the third row.
  EXPECT_EQ(Line(), 50);
  EXPECT_EQ(s.view.TopLine, 48);
  EXPECT_EQ(s.view.CursorRow, 3);
  EXPECT_EQ(s.search.SearchText, "zIP");
  EXPECT_EQ(s.screen.at(2, 4).attr, s.palette.CursorAttr);
  // Nothing further below: it goes on from the top, and says so.
  const int bells = term.bells;
  Run({"Shift-F7"_key});
  EXPECT_EQ(Line(), 1);
  EXPECT_EQ(term.bells, bells);
  EXPECT_EQ(s.search.SearchLine, 1);
  EXPECT_EQ(s.screen.TextAt(1, 1, 20), " From the top: zIP  ");
}

// A search answers: the hit highlighted until the cursor moves, the way
// back with ? and P (going on from the bottom), nothing found told with
// the bell, an empty text silent.
TEST_F(Commands, ASearchAnswers) {
  const Key kP = Key::Char('p');
  struct Case {
    const char* what;
    std::vector<Key> keys;  // from line 60
    int line;
    std::string top;  // the top row's start; empty: not looked at
    int bells;
    bool highlighted;
  };
  const Case cases[] = {
      {"F7 finds below, highlighted", Join({{"F7"_key}, Typed("zip"), {"Enter"_key}}), 90, " FILE90.ZIP", 0,
       true},
      {"then Down: no longer", Join({{"F7"_key}, Typed("zip"), {"Enter"_key, "Down"_key}}), 91, "", 0, false},
      {"and back Up: it stays plain", Join({{"F7"_key}, Typed("zip"), {"Enter"_key, "Down"_key, "Up"_key}}),
       90, " FILE90.ZIP", 0, false},
      {"N past the last goes on from the top",
       Join({{"F7"_key}, Typed("zip"), {"Enter"_key, "Shift-F7"_key}}), 30, " From the top: zip", 0, true},
      {"? finds above", Join({{"?"_key}, Typed("zip"), {"Enter"_key}}), 30, " FILE30.ZIP", 0, true},
      {"P finds above again, from the bottom", Join({{"?"_key}, Typed("zip"), {"Enter"_key, kP}}), 90,
       " From the bottom: zip", 0, true},
      {"P with no text asks, upwards", Join({{kP}, Typed("zip"), {"Enter"_key}}), 30, " FILE30.ZIP", 0, true},
      {"the Cyrillic twin of P", Join({{"F7"_key}, Typed("zip"), {"Enter"_key, ui::LetterKeys('P')[3]}}), 30,
       " FILE30.ZIP", 0, true},
      {"nothing found", Join({{"F7"_key}, Typed("rar"), {"Enter"_key}}), 60, " Not found: rar", 1, false},
      {"nothing found backward", Join({{"?"_key}, Typed("rar"), {"Enter"_key}}), 60, " Not found: rar", 1,
       false},
      {"again with N", Join({{"F7"_key}, Typed("rar"), {"Enter"_key, "Shift-F7"_key}}), 60, " Not found: rar",
       2, false},
      {"an empty text: silent", Join({{"F7"_key}, {Key::Char(ui::chr::CtrlY), "Enter"_key}}), 60, "", 0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaseSession x;
    ASSERT_EQ(x.Start(Lines(100, 30, 90)), "");
    x.Run(std::vector<Key>(59, Key::Ext(sc::Down)));
    ASSERT_EQ(x.s.view.CurrentLine(), 60);
    std::string top;
    std::uint8_t hitAttr = 0;
    int seen = 0;
    // The screen as the last key but Esc left it.
    x.term.onRead = [&](const ui::Screen& sc) {
      if (++seen != static_cast<int>(c.keys.size()) + 1) return;
      top = sc.TextAt(1, 1, static_cast<int>(c.top.size()));
      const int row = x.s.view.CursorRow + 1;
      hitAttr = sc.at(10, row).attr;  // the "i" of "FILE90.Zip", the text from column 2
    };
    const int bells = x.term.bells;
    x.Run(c.keys);
    EXPECT_EQ(x.s.view.CurrentLine(), c.line);
    if (!c.top.empty()) {
      EXPECT_EQ(top, c.top);
    }
    EXPECT_EQ(x.term.bells - bells, c.bells);
    EXPECT_EQ(hitAttr == x.s.palette.HitAttr, c.highlighted) << int(hitAttr);
  }
}

// A Cyrillic list searched by each code page: under 866 both cases of a
// letter find each other and different letters never do, yo and ye alike;
// under 437 the folding of its letters as before.
TEST(CyrillicSearch, FindsTheLinesOfTheCodePageInForce) {
  const std::string list =
      "Files\r\n"
      "\x83\x85\xA0.TXT 1\r\n"                                  // 2 ГЕа.TXT
      "\x84\x8E\x8A\x93\x8C\x85\x8D\x92\x80\x96\x88\x9F 2\r\n"  // 3 ДОКУМЕНТАЦИЯ
      "\x84\xAE\xAA.TXT 3\r\n"                                  // 4 Док.TXT
      "AAA.ZIP 4\r\n"                                           // 5
      "\xF0\x86\xA8\xAA.ZIP 5\r\n"                              // 6 Ёжик.ZIP
      "\xA5\xA6\xA8\xAA.ZIP 6\r\n";                             // 7 ежик.ZIP
  struct Case {
    int page;
    std::string typed;
    std::vector<int> hits;  // F7, then N until nothing more is found
  };
  const Case cases[] = {
      {866, "\xA4\xAE\xAA", {3, 4}},  // док
      {866, "AAA", {5}},
      {866, "\xA5\xA6\xA8\xAA", {6, 7}},  // ежик
      {866, "\xF1\xA6\xA8\xAA", {6, 7}},  // ёжик
      {866, "\x85\x86", {6, 7}},          // ЕЖ
      {437, "AAA", {2, 5}},
      {437, "\xA4\xAE\xAA", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.page << ", case " << (&c - cases));
    const testsupport::FoldingBy folding(c.page);
    CaseSession x;
    ASSERT_EQ(x.Start(list), "");
    x.Run(Join({{"F7"_key}, Typed(c.typed), {"Enter"_key}}));
    // Until the search, going on from the top, comes back to a line it found.
    std::vector<int> hits;
    while (x.s.view.CurrentLine() != 1 && hits.size() < 8 &&
           std::find(hits.begin(), hits.end(), x.s.view.CurrentLine()) == hits.end()) {
      hits.push_back(x.s.view.CurrentLine());
      x.Run({"Shift-F7"_key});
    }
    EXPECT_EQ(hits, c.hits);
  }
}

// The status line shows the name in the capitals of the code page in force.
TEST(CyrillicSearch, StatusLineNameInCapitalsOfTheCodePage) {
  const struct {
    int page;
    const char* name;
  } cases[] = {{866, "\x94\x80\x89\x8B\xF0.ZIP"}, {437, "\xE4\x41\xA9\xAB\xF1.ZIP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const testsupport::FoldingBy folding(c.page);
    CaseSession x;
    ASSERT_EQ(x.Start("\xE4\xA0\xA9\xAB\xF1.zip 100\r\n"), "");  // файлё.zip
    EXPECT_EQ(x.s.screen.TextAt(2, 1, 9), c.name);
  }
}

// The search is done in the last pause of the window's closing, with the
// screen put back shown; the screen after it is the one of a search done
// after the closing.
TEST_F(Commands, TheSearchIsDoneWhileTheClosedWindowIsShown) {
  Start(Lines(100, 90));
  const auto before = AllCells(s.screen);
  ASSERT_TRUE(s.screen.busyStep);
  const auto busy = s.screen.busyStep;
  int busySteps = 0;
  s.screen.busyStep = [&](const ui::Screen& now, const std::function<void()>& work) {
    ++busySteps;
    EXPECT_EQ(AllCells(now), before);
    EXPECT_EQ(now.windowCount(), 1);
    busy(now, [&] {
      work();
      // Found, and nothing shown yet.
      EXPECT_EQ(s.search.SearchLine, 90);
      EXPECT_EQ(Line(), 1);
      EXPECT_EQ(AllCells(s.screen), before);
    });
  };
  Run(Join({{"F7"_key}, Typed("zip"), {"Enter"_key}}));
  EXPECT_EQ(busySteps, 1);
  ASSERT_EQ(Line(), 90);
  const auto searched = AllCells(s.screen);
  // Again without the busy step: the search follows the closing.
  s.screen.busyStep = nullptr;
  Run(Join({{Key::Ext(sc::Home)}, {"F7"_key}, Typed("zip"), {"Enter"_key}}));
  EXPECT_EQ(Line(), 90);
  EXPECT_EQ(AllCells(s.screen), searched);
  // Esc closes the window with no search.
  s.screen.busyStep = [&](const ui::Screen&, const std::function<void()>& work) {
    ++busySteps;
    work();
  };
  Run(Join({{"F7"_key}, Typed("zip"), {"Esc"_key}}));
  EXPECT_EQ(busySteps, 1);
  EXPECT_EQ(Line(), 90);
}

TEST_F(Commands, AHitOnThePageKeepsTheTopLine) {
  Start(Lines(100, 10));
  Run(Join({{"F7"_key}, Typed("zip"), {"Enter"_key}}));
  EXPECT_EQ(s.view.TopLine, 1);
  EXPECT_EQ(s.view.CursorRow, 10);
}

TEST_F(Commands, EscKeepsTheOldTextAndShiftF7UsesIt) {
  Start(Lines(100, 10, 20));
  Run(Join({{"F7"_key}, Typed("zip"), {"Enter"_key}}));
  ASSERT_EQ(Line(), 10);
  Run(Join({{"F7"_key}, Typed("line"), {"Esc"_key}}));
  EXPECT_EQ(s.search.SearchText, "zip");
  EXPECT_EQ(Line(), 10);
  Run({Key::Char('n')});
  EXPECT_EQ(Line(), 20);
}

TEST_F(Commands, ShiftF7WithoutATextOpensTheWindow) {
  Start(Lines(30, 7));
  std::string header;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() > 1) header = sc.TextAt(5, 7, 72);
  };
  Run(Join({{"Shift-F7"_key}, Typed("zip"), {"Enter"_key}}));
  EXPECT_NE(header.find(" Find String "), std::string::npos);
  EXPECT_EQ(Line(), 7);
}

TEST_F(Commands, AnEmptyTextFindsNothingAndTheWindowOpensAgain) {
  Start(Lines(30, 7));
  Run({"F7"_key, "Enter"_key});
  EXPECT_EQ(Line(), 1);
  int windows = 0;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() > 1) ++windows;
  };
  Run(Join({{"Shift-F7"_key}, Typed("zip"), {"Enter"_key}}));
  EXPECT_GT(windows, 0);
  EXPECT_EQ(Line(), 7);
}

TEST_F(Commands, FirstKeyReplacesOrKeepsAndBlanksAreTrimmed) {
  Start(Lines(30, 7, 9));
  Run(Join({{"F7"_key}, Typed("  zip  "), {"Enter"_key}}));
  EXPECT_EQ(s.search.SearchText, "zip");
  EXPECT_EQ(Line(), 7);
  Run(Join({{"F7"_key}, Typed("9"), {"Enter"_key}}));  // a letter first: the old text goes
  EXPECT_EQ(s.search.SearchText, "9");
  EXPECT_EQ(Line(), 9);
  Run({Key::Ext(sc::Home)});
  Run(Join({{"F7"_key, Key::Ext(sc::End)}, Typed(".zip"), {"Enter"_key}}));  // End first: kept
  EXPECT_EQ(s.search.SearchText, "9.zip");
  EXPECT_EQ(Line(), 9);
}

TEST_F(Commands, AHitInTheLastLineShowsBlankRowsAndPgDnGoesBack) {
  Start(Lines(100, 100));
  Run(Join({{"F7"_key}, Typed("zip"), {"Enter"_key}}));
  EXPECT_EQ(s.view.TopLine, 98);
  EXPECT_EQ(s.view.CursorRow, 3);
  EXPECT_EQ(s.screen.TextAt(2, 2, 7), "line 98");
  EXPECT_EQ(s.screen.TextAt(2, 5, 78), std::string(78, ' '));
  EXPECT_EQ(s.screen.TextAt(2, 24, 78), std::string(78, ' '));
  Run({Key::Ext(sc::PgDn)});
  EXPECT_EQ(s.view.TopLine, 78);
}

// Every key the help window names starts a command of its row (a row may
// name the keys of two); a letter brings its Cyrillic twins. The help's
// spelling of each of the program's key names is how a name is found.
TEST(HelpKeys, EveryKeyNamedIsBoundToItsRow) {
  std::map<std::string, std::vector<Key>> spelled;
  for (const ui::KeyName& n : ui::kKeyNames) spelled[viewer::HelpKeyName(n.name)].push_back(n.key);
  spelled[viewer::HelpKeyName("?")] = {"?"_key};
  spelled[viewer::HelpKeyName("Ctrl-K D")] = {"Ctrl-K"_key};
  const auto has = [](const std::vector<Key>& keys, Key k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  std::map<int, std::vector<Key>> rowKeys;
  for (const NamedCommand& c : NamedCommands())
    if (c.run) rowKeys[c.help.row].insert(rowKeys[c.help.row].end(), c.keys.begin(), c.keys.end());
  const std::vector<std::string> rows = HelpRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(viewer::kHelpRows));
  int named = 0;
  for (int row = 1; row <= viewer::kHelpRows; ++row) {
    const std::string& text = rows[static_cast<std::size_t>(row - 1)];
    SCOPED_TRACE(text);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(viewer::kHelpWidth));
    const std::vector<Key>& keys = rowKeys[row];
    for (std::size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
      const std::size_t close = text.find('>', open);
      ASSERT_NE(close, std::string::npos);
      std::string name = text.substr(open, close - open + 1);
      if (close + 1 < text.size() && text[close + 1] != ' ') name += text[close + 1];  // <CtrlK>D
      SCOPED_TRACE(name);
      ++named;
      if (name.size() == 3 && name[1] >= 'A' && name[1] <= 'Z') {
        for (Key k : ui::LetterKeys(name[1])) EXPECT_TRUE(has(keys, k)) << "byte " << int(k.ch);
        continue;
      }
      const auto key = spelled.find(name);
      ASSERT_NE(key, spelled.end()) << "the help names a key the program has no name of";
      EXPECT_TRUE(std::any_of(key->second.begin(), key->second.end(), [&](Key k) { return has(keys, k); }));
    }
  }
  EXPECT_GT(named, 20);
}

// How the help writes a key name, and a row's columns: the title, keys at
// 18, 30 and 40, a wider key pushing the next on.
TEST(HelpKeys, NamesAndColumns) {
  const std::pair<const char*, const char*> spellings[] = {
      {"Up", "<Up>"},
      {"Ctrl-R", "<CtrlR>"},
      {"Ctrl-PgUp", "<^PgUp>"},
      {"Ctrl-Enter", "<^Enter>"},
      {"Shift-F7", "<ShiftF7>"},
      {"Alt-F", "<AltF>"},
      {"Ctrl-K D", "<CtrlK>D"},
      {"F", "<F>"},
      {"?", "<?>"},
  };
  for (const auto& [name, help] : spellings) EXPECT_EQ(viewer::HelpKeyName(name), help) << name;
  EXPECT_EQ(viewer::HelpRow("-New file", {"<F3>", "<CtrlK>D", "<AltF>"}, ""),
            "-New file         <F3>        <CtrlK>D  <AltF>  ");
  EXPECT_EQ(viewer::HelpRow(" Add", {"<Space>", "<Ins>"}, "   2 clicks"),
            " Add              <Space>     <Ins>   2 clicks  ");
  EXPECT_EQ(viewer::HelpRow(" Wide", {"<Ctrl-Backspace>", "<F3>"}, ""),
            " Wide             <Ctrl-Backspace> <F3>         ");
  EXPECT_EQ(viewer::HelpRow("", {}, ""), std::string(viewer::kHelpWidth, ' '));
}

// Every binding of the table is a key the program can name, and each key
// starts one command only.
TEST(HelpKeys, EveryBindingIsAKeyOfOneCommand) {
  std::map<std::uint16_t, std::string_view> owner;
  for (const NamedCommand& c : NamedCommands()) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_FALSE(c.keys.empty());
    for (std::string_view b : c.bindings)
      EXPECT_TRUE(ui::KeyNamed(b.substr(0, b.find(' '))).has_value()) << b;
    for (Key k : c.keys) {
      const std::uint16_t code = k.extended() ? 0x100 + k.scan : k.ch;
      const auto [at, fresh] = owner.emplace(code, c.name);
      EXPECT_TRUE(fresh) << "bound to " << at->second << " too: " << code;
    }
  }
}

TEST_F(Commands, HelpShowsTheVersionAndPutsEveryCellBack) {
  Start(Lines(40, 3));
  Run({"Down"_key, "Down"_key});
  const auto before = AllCells(s.screen);
  std::vector<ui::Cell> shown;
  std::string window;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() < 2) return;
    shown = AllCells(sc);
    window = testsupport::ScreenText(sc, ui::Rect{16, 3, 65, 23});
  };
  Run({Key::Ext(sc::F1), "Esc"_key});  // Esc closes the help, the next Esc ends
  EXPECT_EQ(window, R"(╒═════════ Version 1.08/Test & only bug ═════════╕
│ Scroll up        <Up>                          │
│ Scroll down      <Down>                        │
│ Page up          <PgUp>      <CtrlR>           │
│ Page down        <PgDn>      <CtrlC>           │
│ Top of file      <^PgUp>     <Home>            │
│ Bottom of file   <^PgDn>     <End>             │
│ Find string      <F7>        <F>               │
│ Repeat find      <ShiftF7>   <N>               │
│ Add in list      <Space>     <Ins>   2 clicks  │
│ View & edit str  <Enter>                       │
│ Add in list      <^Enter>    <CtrlJ>           │
│ View & edit list <L>         <V>               │
│ Write in config  <F5>        <W>               │
│ Create Freq      <G>                           │
│ Requests made    <R>                           │
│ Find backward    <?>         <P>               │
│ Suspend          <CtrlZ>     Mouse: click/wheel│
│-New file         <F3>        <CtrlK>D  <AltF>  │
│ Exit             <Esc>       <F10>             │
╘════════════════════════════════════════════════╛
)");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[(24 - 1) * 80 + (67 - 1)].attr, 0x07);  // the shadow's corner
  EXPECT_EQ(AllCells(s.screen), before);
  // F1 F1: the second closes the window and is not a command.
  int opened = 0;
  term.onRead = [&](const ui::Screen& sc) { opened += sc.windowCount() > 1; };
  Run({Key::Ext(sc::F1), Key::Ext(sc::F1)});
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(AllCells(s.screen), before);
}

TEST_F(Commands, F5AppendsTheBbsOnceAndTheListReadsItBack) {
  Start(Lines(3), "FILES.TXT");
  s.bbs.ToName = "John Doe";
  s.bbs.BbsAddressText = "2:123/45.0";
  s.bbs.Cps = 960;
  Run({Key::Ext(sc::F5), Key::Ext(sc::F5)});
  const std::string line = "FILES.TXT" + std::string(7, ' ') + "Name John Doe" + std::string(13, ' ') +
                           "Aka 2:123/45.0" + std::string(11, ' ') + "Cps 960" + std::string(17, ' ');
  ASSERT_EQ(line.size(), 91u);
  EXPECT_EQ(testsupport::ReadAll(dir / "zembrik.lst"), ";\r\n" + line + "\r\n");
  // A list may be given request passwords: made for us alone.
  EXPECT_EQ(std::filesystem::status(dir / "zembrik.lst").permissions() & std::filesystem::perms::mask,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(term.bells, 1);
  EXPECT_TRUE(s.bbs.FromList);
  // A later run recognises it.
  config::CurrentBbs bbs;
  config::Settings settings;
  bool found = false;
  config::ReadBbsList(dir / "zembrik.lst", "FILES.TXT", bbs, settings, found, nullptr);
  EXPECT_TRUE(bbs.FromList);
  EXPECT_EQ(bbs.ToName, "John Doe");
  EXPECT_EQ(bbs.BbsAddressText, "2:123/45.0");
  EXPECT_EQ(bbs.Cps, 960);
}

// F5 writes to the BBS list read at start, beside the configuration
// (made there when there was none), and the top row says where; a BBS in
// the list already is said to be so, with the bell.
TEST_F(Commands, F5AppendsToTheListBesideTheConfigurationAndSaysWhere) {
  std::filesystem::create_directory(dir / "cfg");
  std::filesystem::create_directory(dir / "lists");
  s.settings.BbsListFile = dir / "cfg/zembrik.lst";
  Start(Lines(3), "lists/FILES.TXT");
  s.bbs.ToName = "John Doe";
  s.bbs.BbsAddressText = "2:123/45.0";
  Run({Key::Ext(sc::F5)});
  const std::string list = testsupport::ReadAll(dir / "cfg/zembrik.lst");
  // The file's own name is the mask: the BBS is known wherever the list is opened from.
  EXPECT_TRUE(list.starts_with(";\r\nFILES.TXT       Name John Doe")) << list;
  EXPECT_FALSE(std::filesystem::exists(dir / "zembrik.lst"));
  config::CurrentBbs known;
  config::Settings read;
  bool found = false;
  config::ReadBbsList(dir / "cfg/zembrik.lst", "/srv/other/files.txt", known, read, found, nullptr);
  EXPECT_TRUE(known.FromList);
  EXPECT_EQ(known.ToName, "John Doe");
  const std::string saved = " BBS saved to " + dir / "cfg/zembrik.lst";
  EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
            saved.size() <= viewer::TopRow::kEntryWidth
                ? saved + std::string(viewer::TopRow::kEntryWidth - saved.size(), ' ')
                : " BBS saved to ..." + saved.substr(saved.size() - 42));
  EXPECT_EQ(term.bells, 0);
  Run({Key::Ext(sc::F5)});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.screen.TextAt(1, 1, 36), " This BBS is in the BBS list already");
  EXPECT_EQ(testsupport::ReadAll(dir / "cfg/zembrik.lst"), list);
}

// A list cut short and a damaged journal: each notice stands until a key,
// the cut's first, neither in the other's place.
// At the line cap, exactly there, the list is cut and says so.
TEST_F(Commands, ACutListAndTheJournalEachSayTheirsInTurn) {
  s.view.LineCap = 1000;
  s.journalPath = dir.Write("requests", "damaged\n");
  s.bbs.BbsAddressText = "2:5020/1234.0";
  s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
  Start(Lines(1001));
  EXPECT_EQ(s.view.LineCount, 1000);
  std::vector<std::string> tops;
  term.onRead = [&tops](const ui::Screen& sc) { tops.push_back(sc.TextAt(1, 1, 40)); };
  Run({"Down"_key, "Down"_key});
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_TRUE(tops[0].starts_with("Only the first 1000 lines are shown")) << tops[0];
  EXPECT_TRUE(tops[1].starts_with("Request journal: 1 damaged line")) << tops[1];
  EXPECT_EQ(tops[2].find("journal"), std::string::npos) << tops[2];
}

// Beside a six-digit total the field is shorter: the place is cut at its
// start to that field, so the list's own name is still read.
TEST_F(Commands, F5SaysTheListsNameBesideAWideTotal) {
  const std::string deep = "cfg/" + std::string(40, 'd');
  std::filesystem::create_directories(dir / deep);
  s.settings.BbsListFile = dir / deep + "/zembrik.lst";
  Start(Lines(100000));
  s.bbs.BbsAddressText = "2:123/45.0";
  Run({Key::Ext(sc::F5)});
  const int field = viewer::TopRowOf(s.view).entryWidth;
  ASSERT_LT(field, viewer::TopRow::kEntryWidth);
  const std::string top = s.screen.TextAt(1, 1, field);
  EXPECT_TRUE(top.starts_with(" BBS saved to ...")) << top;
  EXPECT_TRUE(top.ends_with("/zembrik.lst ")) << top;
}

// A keyword inside a name is found there first when the list is read: a
// SysOp "Akaki" lost the saved address, and a SysOp's name from a
// nodelist holding "BBSList ~/.profile" gave the BBS a log of its choosing.
// Such an entry is not saved, and the top row says which name to change.
TEST(F5Keywords, AnEntryThatWouldNotReadBackIsNotSaved) {
  struct Case {
    const char* file;
    const char* sysop;
    const char* notice;  // empty: saved
  };
  const Case cases[] = {
      {"FILES.TXT", "John Bbslist ~/.profile", " Not saved: a keyword in the SysOp's name; edit it (Enter)"},
      {"FILES.TXT", "Akaki Tsereteli", " Not saved: a keyword in the SysOp's name; edit it (Enter)"},
      {"FILES.TXT", "Jo Attrib Crsh", " Not saved: a keyword in the SysOp's name; edit it (Enter)"},
      {"FILES.TXT", "Jo Password Smith", " Not saved: a keyword in the SysOp's name; edit it (Enter)"},
      {"PASSWORD.TXT", "John Doe", ""},
      {"KAKADU.TXT", "John Doe", " Not saved: a BBS list keyword in the file's name"},
      {"FILES.TXT", "Natalia Akhmatova", ""},
      // The list's masks have no escape: the name would match other lists.
      {"*.*", "John Doe", " Not saved: a * or ? in the file's name is a wildcard"},
      {"FILES?.TXT", "John Doe", " Not saved: a * or ? in the file's name is a wildcard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sysop);
    CaseSession x;
    x.s.settings.BbsListFile = x.dir / "zembrik.lst";
    ASSERT_EQ(x.Start(Lines(3), c.file), "");
    x.s.bbs.ToName = c.sysop;
    x.s.bbs.BbsAddressText = "2:123/45.0";
    x.Run({Key::Ext(sc::F5)});
    const std::string notice = c.notice;
    if (notice.empty()) {
      config::CurrentBbs bbs;
      config::Settings settings;
      bool found = false;
      config::ReadBbsList(x.dir / "zembrik.lst", c.file, bbs, settings, found, nullptr);
      EXPECT_EQ(bbs.BbsAddressText, "2:123/45.0");
      EXPECT_EQ(bbs.ToName, c.sysop);
      continue;
    }
    EXPECT_EQ(x.s.screen.TextAt(1, 1, static_cast<int>(notice.size())), notice);
    EXPECT_EQ(x.term.bells, 1);
    EXPECT_FALSE(x.s.bbs.FromList);
    EXPECT_FALSE(std::filesystem::exists(x.dir / "zembrik.lst"));
  }
}

// A viewed file's name holding line breaks, blanks or ";" goes in as one
// word of one line: it adds no entry of its own that would match every
// file, and no keywords (a log of its choosing) to its own entry.
TEST_F(Commands, F5WritesANameWithLineBreaksAsOneLine) {
  const std::string name = "X\nFILES.TXT  Name Evil  Cps 9 BBSList evil.log;\r\nY";
  Start(Lines(3), name);
  s.bbs.ToName = "Jo\nhn";
  Run({Key::Ext(sc::F5)});
  const std::string list = testsupport::ReadAll(dir / "zembrik.lst");
  EXPECT_EQ(list.find_first_of("\r\n"), 1u);  // after ";"
  EXPECT_EQ(list.find_first_of("\r\n", 3), list.size() - 2) << list;
  EXPECT_TRUE(list.starts_with(";\r\nX?FILES.TXT??Name?Evil??Cps?9?BBSList?evil.log???Y Name Jo hn "))
      << list;
  // Read back, nothing else matches the entry, and the file itself takes
  // only what F5 wrote.
  for (const std::string& viewed : {std::string("FILES.TXT"), name}) {
    config::CurrentBbs bbs;
    config::Settings settings;
    settings.BBSList = "default.frq";
    bool found = false;
    config::ReadBbsList(dir / "zembrik.lst", viewed, bbs, settings, found, nullptr);
    EXPECT_EQ(bbs.FromList, viewed == name) << viewed;
    EXPECT_EQ(settings.BBSList, "default.frq") << viewed;
    if (bbs.FromList) {
      EXPECT_EQ(bbs.Cps, 230);
    }
  }
}

TEST_F(Commands, F5WithAnEmptyNameALongArgumentAndAnExistingList) {
  const std::string arg = "lists/bbs/ALLFILES_2026.TXT";
  std::filesystem::create_directories(dir / "lists/bbs");
  dir.Write("ZEMBRIK.LST", "; mine\r\n");  // found whatever its letter case
  Start(Lines(3), arg);
  s.bbs.ToName = "";
  Run({Key::Ext(sc::F5)});
  EXPECT_EQ(testsupport::ReadAll(dir / "ZEMBRIK.LST"),
            "; mine\r\n;\r\nALLFILES_2026.TXT Name " + std::string(20, ' ') + " Aka " + std::string(20, ' ') +
                " Cps 230" + std::string(17, ' ') + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "zembrik.lst"));
}

TEST_F(Commands, F5ForABbsFromTheListOnlyRingsTheBell) {
  Start(Lines(3));
  s.bbs.FromList = true;
  Run({Key::Ext(sc::F5)});
  EXPECT_EQ(term.bells, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "zembrik.lst"));
}

TEST_F(Commands, F5ThatCannotWriteTheListDoesNotClaimTheBbs) {
  Start(Lines(3));
  std::filesystem::create_directory(dir / "zembrik.lst");  // no file can be made under that name
  std::vector<std::string> lines;
  s.messages = [&lines](std::string_view l) { lines.emplace_back(l); };
  Run({Key::Ext(sc::F5)});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Not greate ", 0), 0u);
  EXPECT_FALSE(s.bbs.FromList);
}

}  // namespace
}  // namespace app
