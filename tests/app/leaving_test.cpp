// Leaving a list through the viewer's loop: ending with lines marked and
// not requested, q, Ctrl-Z, and another list opened in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/openlist.h"
#include "app/session.h"
#include "config/bbslist.h"
#include "tests/app/session_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_terminal.h"
#include "ui/keyname.h"
#include "viewer/keyloop.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testsupport::Join;
using testsupport::Typed;
using ui::Key;
namespace sc = ui::scan;
using namespace ui::literals;

// Later tests name files relative to the working directory as well as through dir, so EnterDir has
// to run before any of them starts.
class Leaving : public RequestSession {
 protected:
  void SetUp() override {
    RequestSession::SetUp();
    config::BindText(s.settings.BBSList, s.requestLog);
    EnterDir();
  }
  // The keys through the loop, nothing after them: true when the loop
  // ended on them, false when it waited for more.
  bool Ends(const std::vector<Key>& keys) {
    // With no handler here, a read past the last key throws ScriptExhausted, which is how Ends
    // tells a loop that still waits from one that returned.
    term.whenOut = nullptr;
    for (Key k : keys) term.Push(k);
    try {
      viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
    } catch (const ui::ScriptExhausted&) {
      return false;
    }
    // A loop that returned too early leaves keys unread: had Space, Esc, G ended on Esc, one key
    // would still be pending.
    EXPECT_EQ(term.pendingKeys(), 0u);
    return true;
  }
  // Counts lines from 1 and returns the line as stored, so a marked line begins with its marker
  // byte, not with the file's name.
  std::string Stored(int n) { return viewer::ReadStoredLine(*s.store, n); }
  std::string TopRow() { return s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth); }
};

TEST_F(Leaving, MarkedLinesNotRequestedAreAskedAboutFirst) {
  const auto cyrillicQ = ui::LetterKeys('Q')[3];  // й
  struct Case {
    const char* what;
    int marked;
    std::vector<Key> keys;  // after the marking
    bool ends;
    int left;  // marked lines after
    bool written;
  };
  // Esc as the answer ends the loop but leaves the marks counted, while G brings the count to 0.
  // In the case of two q's the second one answers the question, so it goes back to the list
  // instead of quitting.
  const Case cases[] = {
      {"Esc with nothing marked ends at once", 0, {"Esc"_key}, true, 0, false},
      {"q with nothing marked", 0, {Key::Char('q')}, true, 0, false},
      {"Q", 0, {Key::Char('Q')}, true, 0, false},
      {"its Cyrillic twin", 0, {cyrillicQ}, true, 0, false},
      {"Esc then Esc ends, the marks unrequested", 2, {"Esc"_key, "Esc"_key}, true, 2, false},
      {"F10 then Esc", 1, {"F10"_key, "Esc"_key}, true, 1, false},
      {"q then Esc", 1, {Key::Char('q'), "Esc"_key}, true, 1, false},
      {"any other key goes back", 2, {"Esc"_key, "Down"_key}, false, 2, false},
      {"a letter goes back too", 2, {Key::Char('q'), Key::Char('q')}, false, 2, false},
      {"G requests them and ends", 2, {"Esc"_key, "G"_key}, true, 0, true},
      {"g on F10", 1, {"F10"_key, Key::Char('g')}, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own session, so no marks or open windows carry over. Settings, BBS and
    // clock are copied from the fixture, but the request log belongs to the session and needs its
    // own binding.
    CaseSession x;
    x.s.settings = s.settings;
    x.s.bbs = s.bbs;
    x.s.clock = s.clock;
    config::BindText(dir / "log.frq", x.s.requestLog);
    ASSERT_EQ(x.Start(Entries(4)), "");
    for (int i = 0; i < c.marked; ++i) x.term.Push("Space"_key);
    std::string question;
    // The question's window is closed again by the time the loop ends, so its two rows are copied
    // while a second window is open, at the moment a key is read.
    x.term.onRead = [&](const ui::Screen& screen) {
      if (screen.windowCount() > 1) question = screen.TextAt(1, 12, 80) + "|" + screen.TextAt(1, 13, 80);
    };
    x.term.whenOut = nullptr;
    for (Key k : c.keys) x.term.Push(k);
    bool ended = true;
    try {
      viewer::KeyLoop(x.term, x.s.screen, BuildKeyTable(x.s));
    } catch (const ui::ScriptExhausted&) {
      ended = false;
    }
    EXPECT_EQ(ended, c.ends);
    EXPECT_EQ(x.s.requestList.count, c.left);
    // Either number counts as a written message, because the directory is emptied between cases
    // and numbering may start again from 1.
    EXPECT_EQ(fs::exists(netMail + "2.msg") || fs::exists(netMail + "1.msg"), c.written);
    EXPECT_EQ(x.s.screen.windowCount(), 1);
    // The full wording is compared only for two marks, where the count and the plural are known.
    // \xB3 is the vertical frame character of the DOS code page; finding it at both ends of the
    // second row shows that the text fills the box exactly.
    if (c.marked == 2) {
      EXPECT_NE(question.find("\xB3 2 marked files not requested: "), std::string::npos) << question;
      EXPECT_NE(question.find("\xB3 G requests them, Esc ends, any other key goes back \xB3"),
                std::string::npos)
          << question;
    }
    if (c.marked == 0) {
      EXPECT_EQ(question, "");
    }
    // Without this, the message from the first G case would still be there for the g case, which
    // would then pass even if it wrote nothing.
    for (const auto& e : fs::directory_iterator(netMail)) fs::remove(e.path());
  }
}

// A request that cannot go (no BBS address) keeps the marks, and the
// question goes back to the list with the cause on the top row.
TEST_F(Leaving, GThatCannotRequestStaysInTheList) {
  // The text and the parsed address are both cleared, so neither can supply a destination.
  s.bbs.BbsAddressText.clear();
  s.bbs.BbsAddress = {};
  Start(Entries(3));
  EXPECT_FALSE(Ends({"Space"_key, "Esc"_key, "G"_key}));
  EXPECT_EQ(s.requestList.count, 1);
  EXPECT_EQ(TopRow().substr(0, 16), " No BBS address:");
  EXPECT_EQ(term.bells, 1);
}

// Down comes first so that the list is not in its opening state: one redrawn from the start would
// differ in the top row's line number. The 80 * 25 characters read from the corner cover the whole
// screen, text only, not colours.
TEST_F(Leaving, CtrlZSuspendsAndTheListStaysAsItWas) {
  Start(Entries(30));
  Run({"Down"_key});
  const std::string before = s.screen.TextAt(1, 1, 80 * 25);
  Run({Key::Char(ui::chr::CtrlZ)});
  EXPECT_EQ(term.suspends, 1);
  EXPECT_EQ(s.screen.TextAt(1, 1, 80 * 25), before);
}

// W writes the BBS entry as F5 does, on each of its letters.
TEST_F(Leaving, WWritesTheBbsEntryAsF5Does) {
  Start(Entries(3), "FILES.TXT");
  for (Key k : ui::LetterKeys('W')) {
    SCOPED_TRACE(int(k.ch));
    // The file and the FromList flag are reset for each key; otherwise every letter after the
    // first would pass on what the first one had written.
    fs::remove("zembrik.lst");
    s.bbs.FromList = false;
    Run({k});
    EXPECT_TRUE(
        testsupport::ReadAll(dir / "zembrik.lst").starts_with(";\r\nFILES.TXT       Name Sysop Name"));
    EXPECT_TRUE(s.bbs.FromList);
  }
}

// Matching is by case: F finds FILES.TXT and FILES.ZIP, which share "FILES.", while f finds
// files.lst alone. Only the part after the last slash is completed, so dir/FI keeps its dir/. Text
// that matches nothing, or already equals the shared part, comes back unchanged.
TEST(CompleteName, GrowsTheLastPartToWhatTheNamesShare) {
  const std::vector<std::string> names = {".hidden",   "FILES.TXT", "FILES.ZIP",
                                          "files.lst", "lists/",    "one.txt"};
  const std::pair<const char*, const char*> cases[] = {
      {"o", "one.txt"}, {"F", "FILES."},   {"FILES.T", "FILES.TXT"}, {"l", "lists/"},      {"x", "x"},
      {"", ""},         {".h", ".hidden"}, {"dir/FI", "dir/FILES."}, {"FILES.", "FILES."}, {"f", "files.lst"},
  };
  for (const auto& [typed, completed] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(CompleteName(typed, names), completed);
  }
}

// The two lists are recognised in different ways: SECOND.TXT by its entry in zembrik.lst,
// third.txt by the address in its own first line, which leaves the sysop at the default name.
class OtherList : public Leaving {
 protected:
  void SetUp() override {
    Leaving::SetUp();
    fs::create_directory(dir / "sub");
    dir.Write("zembrik.lst", "SECOND.TXT  Name Olga Ivanova  Aka 2:5020/77  Cps 960\r\n");
    // The session calls this with a list's name to fill s.bbs from zembrik.lst. It captures the
    // fixture, so it reads whatever the file holds at the time of the call.
    s.matchBbs = [this](const std::string& name) {
      config::ReadBbsList(dir / "zembrik.lst", name, s.bbs, s.settings, s.addressFound, nullptr);
    };
    dir.Write("SECOND.TXT", "Second list\r\nNEW.ZIP 100 the new one\r\n");
    dir.Write("third.txt", "Third list of 2:463/68\r\nOLD.ZIP 100\r\n");
  }
};

TEST_F(OtherList, EachOfItsKeysOpensTheListTypedAndItIsRecognised) {
  // Ctrl-Y empties the prompt before the name is typed, so the result does not depend on the text
  // the prompt opens with.
  const std::vector<Key> erase = {Key::Char(ui::chr::CtrlY)};
  struct Case {
    std::vector<Key> keys;
    std::string name;
    const char* sysop;
    const char* address;
  };
  // The names alternate, so each key has to change the list really; a key that did nothing would
  // leave the previous name in place. Going back to third.txt also shows that Olga Ivanova does
  // not linger from the list before.
  const Case cases[] = {
      {{Key::Ext(sc::F3)}, "SECOND.TXT", "Olga Ivanova", "2:5020/77.0"},
      {{Key::Char(ui::chr::CtrlK), Key::Char('d')}, "third.txt", "SysOp...", "2:463/68.0"},
      {{Key::Char(ui::chr::CtrlK), Key::Char('D')}, "SECOND.TXT", "Olga Ivanova", "2:5020/77.0"},
      {{Key::Ext(sc::AltF)}, "third.txt", "SysOp...", "2:463/68.0"},
      {{"Ctrl-K"_key, "Ctrl-D"_key}, "SECOND.TXT", "Olga Ivanova", "2:5020/77.0"},
      {{"Ctrl-K"_key, ui::LetterKeys('D')[3]}, "third.txt", "SysOp...", "2:463/68.0"},
  };
  Start(Entries(3), "first.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(Join({c.keys, erase, Typed(c.name), {"Enter"_key}}));
    EXPECT_EQ(s.firstArgument, c.name);
    // Both lists have two lines and first.txt has three, so a count of 2 cannot come from the
    // opening list.
    EXPECT_EQ(s.view.LineCount, 2);
    EXPECT_EQ(Stored(1).substr(0, 6), c.name == "third.txt" ? "Third " : "Second");
    EXPECT_EQ(s.bbs.ToName, c.sysop);
    EXPECT_EQ(fido::FormatAddress(s.bbs.BbsAddress), c.address);
    EXPECT_EQ(s.view.CurrentLine(), 1);
    EXPECT_EQ(s.screen.windowCount(), 1);
  }
  // Ctrl-K with any other key does nothing.
  Run({Key::Char(ui::chr::CtrlK), Key::Char('x')});
  EXPECT_EQ(s.firstArgument, "third.txt");
  EXPECT_EQ(s.screen.windowCount(), 1);
}

TEST_F(OtherList, TabCompletesNamesOfTheDirectory) {
  Start(Entries(3), "first.txt");
  Run(Join({{Key::Ext(sc::F3)}, Typed("th"), {"Tab"_key, "Enter"_key}}));
  EXPECT_EQ(s.firstArgument, "third.txt");
  // Nothing to complete: the bell, the text as it was.
  const int bells = term.bells;
  Run(Join({{Key::Ext(sc::F3)}, Typed("zz"), {"Tab"_key}, {"Esc"_key}}));
  // The bell is compared with the count taken just before, so only the failed completion of zz is
  // measured.
  EXPECT_EQ(term.bells, bells + 1);
  EXPECT_EQ(s.firstArgument, "third.txt");
}

TEST_F(OtherList, ANameThatCannotBeViewedLeavesTheListAsItIs) {
  const std::pair<const char*, const char*> cases[] = {
      {"nosuch.txt", " Not open nosuch.txt: No such file or directory"},
      {"sub", " Not open sub: Is a directory"},
  };
  Start(Entries(3), "first.txt");
  Run({"Space"_key});
  for (const auto& [name, notice] : cases) {
    SCOPED_TRACE(name);
    // The mark is asked about first: G would request it, Esc lets it go.
    Run(Join({{Key::Ext(sc::F3)}, {"Esc"_key}, {Key::Char(ui::chr::CtrlY)}, Typed(name), {"Enter"_key}}));
    // The notice is padded with blanks and cut to the row's width, so the shorter one for sub must
    // also have wiped the end of the longer one before it.
    EXPECT_EQ(
        TopRow(),
        (notice + std::string(viewer::TopRow::kEntryWidth, ' ')).substr(0, viewer::TopRow::kEntryWidth));
    EXPECT_EQ(s.firstArgument, "first.txt");
    EXPECT_EQ(Stored(2).substr(0, 6), "F2.ZIP");
  }
  // Esc was answered twice, yet the mark is still there: marks are dropped only once another list
  // has really opened, not at the answer.
  EXPECT_EQ(s.requestList.count, 1);
}

TEST_F(OtherList, MarksAreAskedAboutBeforeTheListIsLeft) {
  Start(Entries(3), "first.txt");
  std::string asked;
  term.onRead = [&](const ui::Screen& screen) {
    if (screen.windowCount() > 1) asked += screen.TextAt(1, 13, 80);
  };
  // Any other key: back to the list, nothing opened.
  Run({"Space"_key, "Space"_key, Key::Ext(sc::F3), "Down"_key});
  EXPECT_NE(asked.find(" G requests them, Esc drops them, any other key goes back"), std::string::npos)
      << asked;
  EXPECT_EQ(s.firstArgument, "first.txt");
  EXPECT_EQ(s.requestList.count, 2);
  // Esc lets them go and the other list opens, its lines unmarked.
  Run(Join({{Key::Ext(sc::F3), "Esc"_key, Key::Char(ui::chr::CtrlY)}, Typed("SECOND.TXT"), {"Enter"_key}}));
  EXPECT_EQ(s.firstArgument, "SECOND.TXT");
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_EQ(Stored(2), "NEW.ZIP 100 the new one");
  EXPECT_TRUE(MessageFiles().empty());
  // G requests them first.
  Run(Join({{"Down"_key, "Space"_key, Key::Ext(sc::F3), "G"_key, Key::Char(ui::chr::CtrlY)},
            Typed("third.txt"),
            {"Enter"_key}}));
  // The one message is for NEW.ZIP, marked in SECOND.TXT after Down had passed its heading line.
  // It is written although the list is replaced in the same run.
  EXPECT_EQ(MessageFiles().size(), 1u);
  EXPECT_EQ(s.firstArgument, "third.txt");
}

}  // namespace
}  // namespace app
