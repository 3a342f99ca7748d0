// The file lists a BBS sent, for --bbs: which received files are lists,
// the newest of each name, and the pick list of several.
#include "app/bbslists.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logfiles.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

TEST(LooksLikeList, TheNamesListsAreGivenAndTheMasksOfTheBbsList) {
  // The mask covers the extension too: BBS1FL.ZIP fits it, while BBS1FL.RAR does not and has no
  // list name of its own either.
  const std::vector<std::string> masks = {"BBS1*.ZIP"};
  struct Case {
    const char* name;
    bool list;
  } cases[] = {
      {"FILES.ZIP", true},    {"files.lzh", true},     {"ALLFILES.TXT", true}, {"FILELIST.RAR", true},
      {"NEWFILES.TXT", true}, {"BBS1FL.ZIP", true},    {"BBS1FL.RAR", false},  {"PKZ204G.EXE", false},
      {"FILES", true},        {"NODELIST.001", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeList(c.name, masks), c.list) << c.name;
}

// "rcvd:" lines of `minutesAgo` before now, as binkd writes them.
std::string Rcvd(int minutesAgo, int pid, const std::string& name, const std::string& from) {
  // The sender carries its domain here, while the tests ask ListsFrom for the address without one.
  return testsupport::BinkdLineAgo(minutesAgo, pid, "rcvd: " + name + " (7, 7.00 CPS, " + from + ")");
}

// Sets up a configuration with an inbound directory, a binkd log and a BBS list file, all inside a
// temporary directory. SetUp makes only the inbound; a test writes the log and the list file when
// it needs them.
class Lists : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir / "inb");
    // The binkd settings are optional, so they must exist before their fields are set.
    c.binkd.emplace();
    c.binkd->inbound = dir / "inb";
    c.binkd->log = dir / "binkd.log";
    c.settings.BbsListFile = dir / "zembrik.lst";
  }
  testsupport::TempDir dir;
  Configured c;
};

// Only the BBS's lists still in the inbound, the newest of each name first.
TEST_F(Lists, TheNewestOfEachNameFromThatBbs) {
  // GONE.TXT is left out on purpose: the log below reports it received, but it is no longer in the
  // inbound.
  for (const char* f : {"FILES.ZIP", "FILES.ZIP.1", "ALLFILES.TXT", "PKZ204G.EXE", "OTHER.ZIP"})
    dir.Write("inb/" + std::string(f), "x");
  // Makes OTHER.ZIP a list by mask. The entry belongs to 2:5020/1 although 2:5020/77 sends the
  // file, so the mask counts whoever the sender is.
  dir.Write("zembrik.lst", "OTHER.ZIP Name Somebody Aka 2:5020/1\r\n");
  dir.Write(
      "binkd.log",
      Rcvd(50, 1, "FILES.ZIP", "2:5020/1234@fidonet") + Rcvd(40, 2, "ALLFILES.TXT", "2:5020/1234@fidonet") +
          testsupport::BinkdLine(1, "Jan", "00:00:00", 3, "ignored") +
          Rcvd(30, 4, "PKZ204G.EXE", "2:5020/1234@fidonet") + Rcvd(20, 5, "OTHER.ZIP", "2:5020/77@fidonet") +
          Rcvd(10, 6, "GONE.TXT", "2:5020/1234@fidonet") + Rcvd(5, 7, "FILES.ZIP", "2:5020/1234@fidonet"));
  // The second FILES.ZIP went in beside the first: binkd's log says where.
  std::string log = testsupport::ReadAll(dir / "binkd.log");
  const std::string last = Rcvd(5, 7, "FILES.ZIP", "2:5020/1234@fidonet");
  // The new line goes just before the final "rcvd:" line and borrows its start, everything up to
  // "rcvd: ", so both carry the same time and process number.
  log.insert(log.size() - last.size(),
             last.substr(0, last.find("rcvd: ")) + "FILES.ZIP -> " + (dir / "inb/FILES.ZIP.1") + "\n");
  dir.Write("binkd.log", log);
  const BbsLists found = ListsFrom(c, fido::ParseAddress("2:5020/1234"));
  // Of the five files received from this BBS, PKZ204G.EXE is no list, GONE.TXT is missing and the
  // two FILES.ZIP count as one, which leaves two.
  ASSERT_EQ(found.lists.size(), 2u);
  // Received 5 minutes ago against 40 for ALLFILES.TXT, so it comes first, under the name it was
  // stored by.
  EXPECT_EQ(found.lists[0].path, dir / "inb/FILES.ZIP.1");
  EXPECT_EQ(found.lists[1].path, dir / "inb/ALLFILES.TXT");
  EXPECT_TRUE(ListsFrom(c, fido::ParseAddress("2:5020/9")).lists.empty());
  EXPECT_EQ(ListsFrom(c, fido::ParseAddress("2:5020/77")).lists.size(), 1u);
}

TEST_F(Lists, NoneIsOneLineThatSaysWhy) {
  BbsLists none;
  EXPECT_EQ(NoListLine("2:5020/1234", none, c),
            "no file list from 2:5020/1234 in binkd's log and the inbound");
  // A recorded problem takes the place of the general wording.
  none.problems = {"/var/log/binkd/binkd: Permission denied"};
  EXPECT_EQ(NoListLine("2:5020/1234", none, c),
            "no file list from 2:5020/1234: /var/log/binkd/binkd: Permission denied");
  // The problem is still set here, yet the missing binkd settings are what the line reports.
  c.binkd.reset();
  EXPECT_EQ(NoListLine("2:5020/1234", none, c),
            "no file list from 2:5020/1234: --bbs reads binkd's log; set Binkd in the configuration");
}

// Several lists: the pick list names each; Enter opens the one chosen, Esc none.
TEST(ListPick, EnterTakesTheChosenEscNone) {
  // The first entry's name and path differ, as for a second copy stored beside an earlier one; the
  // pick must return the path.
  std::vector<mailer::Arrival> lists(2);
  lists[0].name = "FILES.ZIP";
  lists[0].path = "/var/spool/ftn/inb/FILES.ZIP.1";
  lists[1].name = "ALLFILES.TXT";
  lists[1].path = "/var/spool/ftn/inb/ALLFILES.TXT";
  struct Case {
    std::vector<ui::Key> keys;
    const char* taken;
  } cases[] = {
      {{ui::Key::Char(ui::chr::Enter)}, "/var/spool/ftn/inb/FILES.ZIP.1"},
      {{ui::Key::Ext(ui::scan::Down), ui::Key::Char(ui::chr::Enter)}, "/var/spool/ftn/inb/ALLFILES.TXT"},
      {{ui::Key::Char(ui::chr::Esc)}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.taken);
    // A fresh terminal and screen for each case, so no key or window carries over from the one
    // before.
    ui::ScriptedTerminal term{25, 80};
    ui::Screen screen{25, 80};
    std::string shown;
    term.onRead = [&](const ui::Screen& s) {
      // Keeps the first screen only, drawn before any key has moved the highlight or closed the
      // list.
      if (shown.empty()) shown = testsupport::ScreenText(s, ui::Rect{1, 1, 80, 25});
    };
    for (ui::Key key : k.keys) term.Push(key);
    // Esc gives an empty path, which is how a caller tells that nothing was chosen.
    EXPECT_EQ(PickList(screen, term, ui::Palette{}, lists), k.taken);
    EXPECT_NE(shown.find(" 2 file lists ( Open - Enter ) "), std::string::npos) << shown;
    EXPECT_NE(shown.find("ALLFILES.TXT"), std::string::npos) << shown;
    // The full path is on the screen too, so the user can see which stored copy would open.
    EXPECT_NE(shown.find("/var/spool/ftn/inb/FILES.ZIP.1"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace app
