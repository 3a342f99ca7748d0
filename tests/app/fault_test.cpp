// Faults of the request log, the flag file and the swap file, through the
// viewer's loop on a scripted terminal: what the operator is told, and
// what is written all the same.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "app/startup.h"
#include "base/stop.h"
#include "fido/address.h"
#include "tests/app/session_fixture.h"
#include "tests/support/archives.h"
#include "tests/support/filesize.h"
#include "tests/support/keys.h"
#include "tests/support/lists.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/keyname.h"
#include "viewer/keyloop.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testsupport::Join;
using testsupport::ReadAll;
using testsupport::Typed;
using ui::Key;

using namespace ui::literals;

// A run that blocks ends the test process instead of hanging it.
struct HangGuard {
  HangGuard() { ::alarm(20); }
  ~HangGuard() { ::alarm(0); }
};

class Fault : public RequestSession {
 protected:
  void Start(const std::string& bytes) {
    config::BindText(s.settings.BBSList, s.requestLog);
    RequestSession::Start(bytes);
  }
};

// --- the request log ---

enum class Blocked { Directory, Fifo, MissingDirectory };

std::string Occupy(const testsupport::TempDir& dir, Blocked how, const std::string& name) {
  switch (how) {
    case Blocked::Directory: fs::create_directory(dir / name); return dir / name;
    case Blocked::Fifo: ::mkfifo((dir / name).c_str(), 0600); return dir / name;
    case Blocked::MissingDirectory: return dir / ("gone/" + name);
  }
  return {};
}

std::string NameOf(Blocked how) {
  switch (how) {
    case Blocked::Directory: return "Directory";
    case Blocked::Fifo: return "FifoNobodyReads";
    case Blocked::MissingDirectory: return "InAMissingDirectory";
  }
  return "";
}
std::string NameOf(const testing::TestParamInfo<Blocked>& i) { return NameOf(i.param); }
void PrintTo(Blocked how, std::ostream* os) { *os << NameOf(how); }

class FaultLog : public Fault, public testing::WithParamInterface<Blocked> {};

TEST_P(FaultLog, ThatCannotBeCreatedIsShownForEachFileAndTheRequestGoesOn) {
  const HangGuard guard;
  s.settings.BBSList = Occupy(dir, GetParam(), "zembrik.frq");
  Start(Entries(4));
  Run({"Space"_key, "Space"_key, "G"_key, Key::Ext(ui::scan::Down)});
  EXPECT_EQ(shown, std::vector<std::string>(2, "Not greate " + s.settings.BBSList));
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_TRUE(ReadAll(netMail + "2.msg").ends_with(std::string("\r\0", 2)));
  EXPECT_EQ(ReadAll(dir / "netmail.flg"), "14:05:09 - Ruvud NetMail - create Zembrik 1.08/Test");
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 1),
            "\xFE"
            "F1.ZIP 100 [0] d1");
  // Still working: the keys after G move the cursor.
  EXPECT_EQ(s.view.CursorRow, 4);
  if (GetParam() == Blocked::Fifo) {
    EXPECT_TRUE(fs::is_fifo(s.settings.BBSList));
  }
}

// (One in a missing directory: request_test, ALogThatCannotBeCreatedIsShownAndTheRequestGoesOn.)
INSTANTIATE_TEST_SUITE_P(Names, FaultLog, testing::Values(Blocked::Directory, Blocked::Fifo),
                         [](const testing::TestParamInfo<Blocked>& i) { return NameOf(i); });

// --- the flag file ---

class FaultFlag : public Fault, public testing::WithParamInterface<Blocked> {};

TEST_P(FaultFlag, ThatCannotBeCreatedIsShownAndNothingElseHappens) {
  const HangGuard guard;
  s.settings.Flag = Occupy(dir, GetParam(), "netmail.flg");
  Start(Entries(3));
  Run({"Space"_key, "Space"_key, "G"_key});
  EXPECT_EQ(shown, std::vector<std::string>{"Not greate " + s.settings.Flag});
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "F1.ZIP d1\r\nF2.ZIP d2\r\n");
  EXPECT_EQ(s.requestList.count, 0);
  // A second request is written as the first was.
  Run({Key::Ext(ui::scan::Down), "Space"_key, "G"_key});
  EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(shown.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Names, FaultFlag,
                         testing::Values(Blocked::Directory, Blocked::Fifo, Blocked::MissingDirectory),
                         [](const testing::TestParamInfo<Blocked>& i) { return NameOf(i); });

// --- text of the list and the BBS's address ---

// A name with a NUL is no file name: it cannot be marked, so no marked
// file is ever missing from its message.
TEST_F(Fault, ALineWhoseNameHoldsANulCannotBeMarked) {
  Start(std::string("F1.ZIP 100 [0] d1\r\nF2\0X.ZIP 200 [0] d2\r\nF3.ZIP 300 [0] d3\r\n", 59));
  Run({"Space"_key, "Space"_key, Key::Ext(ui::scan::Down), "Space"_key, "G"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(Subject(2), "F1.ZIP F3.ZIP ");
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "F1.ZIP d1\r\nF3.ZIP d3\r\n");
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 2), std::string("F2\0X.ZIP 200 [0] d2", 19));
}

// With no address of the BBS anywhere, G and the dialog's Done refuse:
// nothing is written, the lines stay queued, and the dialog takes the
// address for the next try.
class FaultNoAddress : public Fault, public testing::WithParamInterface<bool> {};

TEST_P(FaultNoAddress, RefusesWithNothingWritten) {
  const bool done = GetParam();
  s.settings.Address.clear();
  s.settings.OwnAddress = {};
  s.bbs.BbsAddressText.clear();
  s.bbs.BbsAddress = {};
  Start(Entries(3));
  Run({"Space"_key, "Space"_key});
  Run(done ? Join({{"Enter"_key}, Typed("R.ZIP"), {"Ctrl-Enter"_key}}) : std::vector<Key>{"G"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.screen.TextAt(1, 1, 54), " No BBS address: type it in the request dialog (Enter)");
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_FALSE(fs::exists(dir / "netmail.flg"));
  EXPECT_EQ(s.requestList.count, 2);
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 1),
            "\xFF"
            "F1.ZIP 100 [0] d1");
  EXPECT_EQ(s.requestLine, done ? "R.ZIP" : "");

  // The BBS's address typed in the dialog: without our own a message
  // would go out that the BBS cannot answer, so NetMail still refuses.
  s.requestLine = "R.ZIP";
  Run(Join({{"Enter"_key, Key::Ext(ui::scan::Down), Key::Ext(ui::scan::End)},
            std::vector<Key>(20, Key::Char(0x08)),
            Typed("2:5020/1234"),
            {"Ctrl-Enter"_key}}));
  EXPECT_EQ(term.bells, 2);
  EXPECT_EQ(s.screen.TextAt(1, 1, 50), " No own address: set Address in the configuration ");
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_EQ(s.requestList.count, 2);
  EXPECT_EQ(s.requestLine, "R.ZIP");

  // Our address set, Done writes it all.
  s.settings.Address = "2:5020/9999";
  s.settings.OwnAddress = fido::ParseAddress(s.settings.Address);
  Run(Join({{"Enter"_key}, {"Ctrl-Enter"_key}}));
  EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Subject(2), "R.ZIP");
  EXPECT_EQ(Subject(3), "F1.ZIP F2.ZIP ");
  EXPECT_EQ(s.requestList.count, 0);
}

INSTANTIATE_TEST_SUITE_P(GOrDone, FaultNoAddress, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Done" : "G"; });

// --- the swap file ---

// A swap file that cannot grow (a full disk; here a file-size limit of
// one page) ends the load of a packed list through the fatal line, and is
// removed.
TEST_F(Fault, SwapFileThatCannotGrowEndsThroughTheFatalLine) {
  constexpr std::size_t kPage = viewer::LineStore::kPageBytes;
  s.storeBudget = kPage;
  const std::string file = dir.Write("list.gz", testsupport::Gzipped(Entries(1000)));
  testsupport::FileSizeLimit limit(kPage);
  ASSERT_TRUE(limit.ok());
  std::string message;
  try {
    std::string error;
    StartViewer(s, file, error);
  } catch (const base::FatalCondition& f) {
    message = f.message;
  }
  limit.Lift();

  EXPECT_EQ(message, "Error while writing to swap file");
  EXPECT_TRUE(fs::exists(s.swapName));
  term.Push("Space"_key);
  ShowFatal(s, message);
  EXPECT_EQ(term.pendingKeys(), 0u);
  EXPECT_FALSE(fs::exists(s.swapName));
  EXPECT_FALSE(s.mainWindowOpen);
}

// The viewed list is the swap file's name (an earlier run's file, or one
// of the user's called so), by that name or through a link: it is read,
// never emptied for the swap file, which goes to the next place.
TEST(ViewedSwapFile, TheListIsKeptAndTheSwapFileGoesElsewhere) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "through a link" : "by its name");
    testsupport::TempDir dir;
    std::string bytes;
    for (int i = 1; i <= 30; ++i) bytes += testsupport::Numbered("F", i, ".ZIP 100 a file\r\n");
    const std::string list = dir.Write("TmpView.$$$", bytes);
    ::chmod(list.c_str(), 0600);
    std::string viewed = list;
    if (throughLink) {
      viewed = dir / "FILES.TXT";
      fs::create_symlink(list, viewed);
    }
    fs::create_directory(dir / "next");
    ui::ScriptedTerminal t{25, 80};
    Session x{t};
    x.swapName = list;
    x.swapFallbacks = {dir / "next/TmpView.$$$"};
    std::string error;
    ASSERT_TRUE(StartViewer(x, viewed, error)) << error;
    EXPECT_EQ(x.view.LineCount, 30);
    EXPECT_EQ(x.screen.TextAt(2, 2, 24), "F1.ZIP 100 a file       ");
    // Read where it lies: the swap file made in the next place is given up.
    EXPECT_FALSE(fs::exists(dir / "next/TmpView.$$$"));
    EXPECT_EQ(ReadAll(list), bytes);
    Shutdown(x);
    EXPECT_EQ(ReadAll(list), bytes);
    EXPECT_FALSE(fs::exists(dir / "next/TmpView.$$$"));
  }
}

}  // namespace
}  // namespace app
