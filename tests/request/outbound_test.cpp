// Requests into a Binkley-style outbound: the request file, the flow file,
// the lock, and what the lines, the log and the flag file get.
#include "request/outbound.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/signal.h"
#include "base/stop.h"
#include "fido/address.h"
#include "mailer/binkdconfig.h"
#include "request/run.h"
#include "tests/request/request_fixture.h"
#include "tests/support/filesize.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace request {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadAll;

class Outbound : public RequestTest {
 protected:
  void SetUp() override {
    RequestTest::SetUp();
    settings.Address = "2:5020/9999.1";
    settings.OwnAddress = fido::ParseAddress(settings.Address);
    settings.NetMail = dir / "netmail/";
    fs::create_directory(dir / "netmail");
    settings.Picture = "{{F {{D";
    settings.Flag = dir / "flag";
    settings.Outbound = out;
    // The outbound is the mailer's, made before the program runs.
    fs::create_directory(out);
    config::BindText(dir / "zembrik.frq", log);
    SetBbs("2:5020/1234");
    Lines({"A.ZIP 1 [] alpha", "B.ZIP 2 [] beta", "C.ZIP 3 [] gamma"});
    now = base::DateTime{2024, 3, 5, 14, 5, 9, 42};
    terminal = &term;
    busyWait = 100ms;
  }
  void SetBbs(const std::string& a) {
    bbs.BbsAddressText = a;
    bbs.BbsAddress = fido::ParseAddress(a);
  }
  std::set<std::string> Files(const std::string& d) const {
    std::set<std::string> names;
    if (!fs::exists(d)) return names;
    for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
    return names;
  }
  // Nothing of the request happened: no file in the outbound but those
  // given, the lines still queued, no log, no flag.
  void ExpectNothingWritten(const std::set<std::string>& outbound) {
    EXPECT_EQ(Files(out), outbound);
    EXPECT_EQ(Stored(1), kQueued + "A.ZIP 1 [] alpha");
    EXPECT_EQ(list.count, 2);
    EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
    EXPECT_FALSE(fs::exists(dir / "flag"));
  }

  const std::string out = dir / "outbound";
  ui::ScriptedTerminal term;
};

TEST_F(Outbound, GWritesTheRequestFileAndAPoll) {
  requestLine = "README.TXT  A.ZIP";
  Queue({1, 2});
  Create();
  EXPECT_EQ(Files(out), (std::set<std::string>{"139c04d2.req", "139c04d2.flo"}));
  // Typed first; a name both typed and marked once.
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"), "README.TXT\r\nA.ZIP\r\nB.ZIP\r\n");
  EXPECT_EQ(fs::file_size(out + "/139c04d2.flo"), 0u);
  EXPECT_EQ(Stored(1), kRequested + "A.ZIP 1 [] alpha");
  EXPECT_EQ(Stored(2), kRequested + "B.ZIP 2 [] beta");
  EXPECT_EQ(Stored(3), "C.ZIP 3 [] gamma");
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(requestLine, "");
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "A.ZIP alpha\r\nB.ZIP beta\r\n");
  EXPECT_EQ(ReadAll(dir / "flag"), "14:05:09 - Ruvud NetMail - create Zembrik 1.08/Test");
  EXPECT_TRUE(Files(dir / "netmail").empty());
  EXPECT_EQ(screen.at(2, 2).attr, palette.CursorRequestedAttr);  // redrawn
  EXPECT_EQ(term.bells, 0);
}

TEST_F(Outbound, AppendsToTheRequestFileThereAndLeavesItsFlowFile) {
  fs::create_directory(out);
  dir.Write("outbound/139C04D2.REQ", "OLD.ZIP\r\nb.zip\r\n");
  dir.Write("outbound/139c04d2.flo", "^/var/spool/out.pkt\r\n");
  Queue({1, 2});
  Create();
  EXPECT_EQ(Files(out), (std::set<std::string>{"139C04D2.REQ", "139c04d2.flo"}));
  EXPECT_EQ(ReadAll(out + "/139C04D2.REQ"), "OLD.ZIP\r\nb.zip\r\nA.ZIP\r\n");
  EXPECT_EQ(ReadAll(out + "/139c04d2.flo"), "^/var/spool/out.pkt\r\n");
  // The waiting name is requested all the same.
  EXPECT_EQ(Stored(2), kRequested + "B.ZIP 2 [] beta");
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "A.ZIP alpha\r\nB.ZIP beta\r\n");
}

// A name already waiting in the request file is not written again, and
// the top row says so: the files requested now, the ones already waiting.
TEST_F(Outbound, TheTopRowSaysWhichNamesWereAlreadyWaiting) {
  struct Case {
    const char* waiting;  // the request file before G; null: none
    const char* notice;
  } cases[] = {
      {nullptr, " 2 files requested from 2:5020/1234: outbound, normal"},
      {"b.zip\r\n", " 1 file requested, 1 already waiting for 2:5020/1234"},
      {"OLD.ZIP\r\nA.ZIP\r\nB.ZIP !pw\r\n", " 2 files already waiting for 2:5020/1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    fs::remove(out + "/139c04d2.req");
    if (c.waiting != nullptr) dir.Write("outbound/139c04d2.req", c.waiting);
    Lines({"A.ZIP 1 [] alpha", "B.ZIP 2 [] beta", "C.ZIP 3 [] gamma"});
    Queue({1, 2});
    Create();
    EXPECT_EQ(screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
              (std::string(c.notice) + std::string(viewer::TopRow::kEntryWidth, ' '))
                  .substr(0, viewer::TopRow::kEntryWidth));
    EXPECT_EQ(Stored(1), kRequested + "A.ZIP 1 [] alpha");
    EXPECT_EQ(list.count, 0);
  }
}

TEST_F(Outbound, TheFlavourOfTheAttrib) {
  const std::pair<std::string, std::string> cases[] = {
      {"Pvt Loc FReq", "flo"}, {"Pvt Crsh FReq", "clo"}, {"Loc Hold", "hlo"}, {"Direct FReq", "dlo"}};
  for (const auto& [attrib, flow] : cases) {
    SCOPED_TRACE(attrib);
    fs::remove_all(out);
    fs::create_directory(out);
    settings.Attrib = attrib;
    Queue({3});
    Create();
    EXPECT_EQ(Files(out), (std::set<std::string>{"139c04d2.req", "139c04d2." + flow}));
    Lines({"A.ZIP 1 [] alpha", "B.ZIP 2 [] beta", "C.ZIP 3 [] gamma"});
  }
}

TEST_F(Outbound, PointsAndOtherZones) {
  struct Case {
    std::string own, bbs, file;
  } cases[] = {
      {"2:5020/9999.1", "2:5020/1234.7", "outbound/139c04d2.pnt/00000007.req"},
      {"2:5020/9999.1", "1:123/4", "outbound.001/007b0004.req"},
      // Without an own address the outbound is the BBS's zone.
      {"", "1:123/4", "outbound/007b0004.req"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    settings.Address = c.own;
    settings.OwnAddress = fido::ParseAddress(c.own);
    SetBbs(c.bbs);
    Queue({1});
    Create();
    EXPECT_EQ(ReadAll(dir / c.file), "A.ZIP\r\n");
    const std::string stem = c.file.substr(0, c.file.size() - 3);
    EXPECT_TRUE(fs::exists(dir / (stem + "flo")));
    EXPECT_FALSE(fs::exists(dir / (stem + "bsy")));
    Lines({"A.ZIP 1 [] alpha"});
  }
}

TEST_F(Outbound, AMailerInSessionMakesTheRequestWaitThenGiveUp) {
  // A lock of a running mailer (this very process stands for it).
  dir.Write("outbound/139c04d2.bsy", std::to_string(::getpid()) + "\n");
  requestLine = "R.ZIP";
  Queue({1, 2});
  Create();
  ExpectNothingWritten({"139c04d2.bsy"});
  EXPECT_EQ(ReadAll(out + "/139c04d2.bsy"), std::to_string(::getpid()) + "\n");
  EXPECT_EQ(requestLine, "R.ZIP");
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(screen.TextAt(1, 1, 46), " Mailer busy with 2:5020/1234.0: G again later");

  // The session over, G again writes it all.
  fs::remove(out + "/139c04d2.bsy");
  Create();
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"), "R.ZIP\r\nA.ZIP\r\nB.ZIP\r\n");
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(Files(out), (std::set<std::string>{"139c04d2.req", "139c04d2.flo"}));
}

// While the request waits for the mailer's lock, the top row says so.
TEST_F(Outbound, TheTopRowSaysWhileTheRequestWaitsForTheLock) {
  struct Watching : ui::ScriptedTerminal {
    std::vector<std::string> tops;
    void Present(const ui::Screen& shown) override {
      tops.push_back(shown.TextAt(1, 1, viewer::TopRow::kEntryWidth));
    }
  } watching;
  terminal = &watching;
  dir.Write("outbound/139C04D2.CSY", std::to_string(::getpid()) + "\n");  // binkd calling it
  Queue({1, 2});
  Create();
  ASSERT_FALSE(watching.tops.empty());
  EXPECT_EQ(watching.tops.front(),
            (" Waiting for the mailer's lock on 2:5020/1234" + std::string(viewer::TopRow::kEntryWidth, ' '))
                .substr(0, viewer::TopRow::kEntryWidth));
  EXPECT_EQ(watching.bells, 1);
  ExpectNothingWritten({"139C04D2.CSY"});
}

// A lock left by a program that has gone: without binkd's kill-old-bsy it
// is never stale, and the top row says how old it is and that its process
// is gone; with it, an older lock is stale, removed, and the request made.
TEST_F(Outbound, ALeftLockIsDescribedOrStaleAsBinkdTakesIt) {
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  dir.Write("outbound/139c04d2.bsy", std::to_string(gone) + "\n");
  fs::last_write_time(out + "/139c04d2.bsy", fs::file_time_type::clock::now() - std::chrono::hours(30));
  Queue({1, 2});
  Create();
  ExpectNothingWritten({"139c04d2.bsy"});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
            (" Lock 139c04d2.bsy 30h old, pid " + std::to_string(gone) + " gone: G again later" +
             std::string(viewer::TopRow::kEntryWidth, ' '))
                .substr(0, viewer::TopRow::kEntryWidth));

  mailer::BinkdConfig binkd;
  binkd.killOldBsy = std::chrono::hours(12);
  binkd.defnode = true;
  RequestContext c{settings, viewer(),    list,     requestLine, log,     sink,
                   clock,    "1.08/Test", &serials, terminal,    busyWait};
  c.binkd = &binkd;
  CreateRequest(c);
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(Files(out), (std::set<std::string>{"139c04d2.req", "139c04d2.flo"}));
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"), "A.ZIP\r\nB.ZIP\r\n");
  EXPECT_EQ(list.count, 0);
}

// A stop signal while the mailer holds the lock ends the wait and the run
// in order, with nothing written.
TEST_F(Outbound, AStopSignalEndsTheWaitForTheLock) {
  struct Reset {
    ~Reset() { base::NoteStopSignal(0); }
  } reset;
  fs::create_directory(out);
  dir.Write("outbound/139c04d2.bsy", "777\n");
  Queue({1, 2});
  base::NoteStopSignal(SIGTERM);
  int signal = 0;
  try {
    RequestContext c{settings,
                     viewer::Viewer{screen, palette, *store, view, bbs, entry},
                     list,
                     requestLine,
                     log,
                     sink,
                     clock,
                     "1.08/Test",
                     &serials,
                     &term,
                     std::chrono::hours(1)};
    CreateRequest(c);
  } catch (const base::Interrupted& i) {
    signal = i.signal;
  }
  EXPECT_EQ(signal, SIGTERM);
  ExpectNothingWritten({"139c04d2.bsy"});
  EXPECT_EQ(term.bells, 0);
}

// A request that cannot be written is refused: the bell, the place and
// the cause on the top row, nothing marked, logged or written, the lines
// still queued, and the run goes on.
TEST_F(Outbound, WhereTheRequestCannotBeWrittenGRefusesAndKeepsTheMarks) {
  dir.Write("blocker", "a file");
  const struct Case {
    std::string what;
    std::string outbound;  // the setting
    std::string bbs;
    std::string notice;
  } cases[] = {
      {"the outbound missing", dir / "missing", "2:5020/1234", " No such file or directory: "},
      {"the outbound a file", dir / "blocker", "2:5020/1234", " Not a directory: "},
      {"a zone directory that cannot be made", dir / "outbound", "1:123/4", " Not a directory: "},
  };
  dir.Write("outbound.001", "a file where the zone's directory goes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.Outbound = c.outbound;
    SetBbs(c.bbs);
    term.bells = 0;
    list = RequestList();
    Lines({"A.ZIP 1 [] alpha", "B.ZIP 2 [] beta", "C.ZIP 3 [] gamma"});
    Queue({1, 2});
    EXPECT_NO_THROW(Create());
    ExpectNothingWritten({});
    EXPECT_EQ(term.bells, 1);
    const std::string top = screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
    EXPECT_EQ(top.rfind(c.notice, 0), 0u) << top;
  }
}

TEST_F(Outbound, AFullDiskIsRefusedWithTheRequestFileAsItWasAndNoLockLeft) {
  const std::string old = "OLD.ZIP\r\n";
  dir.Write("outbound/139c04d2.req", old);
  Queue({1, 2});
  testsupport::FileSizeLimit limit(old.size() + 4);
  ASSERT_TRUE(limit.ok());
  EXPECT_NO_THROW(Create());
  limit.Lift();
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"), old);
  ExpectNothingWritten({"139c04d2.req"});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(screen.TextAt(1, 1, 16), " File too large:");
  // Room again: G writes it all.
  Create();
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"), old + "A.ZIP\r\nB.ZIP\r\n");
  EXPECT_EQ(list.count, 0);
}

TEST_F(Outbound, ControlBytesOfANameAreBlanksAndSplitNoLine) {
  requestLine = std::string("X.ZIP\x01Y.ZIP\tZ.ZIP");
  Create();
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"), "X.ZIP\r\nY.ZIP\r\nZ.ZIP\r\n");
}

// The BBS's password goes with every name that has none of its own, a
// file we have gets the time of our copy; neither the screen, the request
// log nor the journal shows the password, and others cannot read the file.
TEST_F(Outbound, ThePasswordOfTheBbsAndTheStampOfOurCopyGoWithTheNames) {
  bbs.Password = "s3cret";
  bbs.PasswordOf = fido::ParseAddress("5020/1234");
  requestLine = "README.TXT OWN.ZIP !mine";
  journalPath = dir / "journal";
  ourCopy = [](std::string_view name) -> std::int64_t { return name == "A.ZIP" ? 1700000000 : 0; };
  const mode_t mask = ::umask(002);
  Queue({1, 2});
  Create();
  EXPECT_EQ(ReadAll(out + "/139c04d2.req"),
            "README.TXT !s3cret\r\nOWN.ZIP !mine\r\nA.ZIP !s3cret +1700000000\r\nB.ZIP !s3cret\r\n");
  EXPECT_EQ(fs::status(out + "/139c04d2.req").permissions() & fs::perms::others_all, fs::perms::none);
  EXPECT_NE(fs::status(out + "/139c04d2.req").permissions() & fs::perms::group_read, fs::perms::none);
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "A.ZIP alpha\r\nB.ZIP beta\r\n");
  const std::string journal = ReadAll(journalPath);
  EXPECT_NE(journal.find("\tA.ZIP\t"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("s3cret"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("mine"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("1700000000"), std::string::npos) << journal;
  EXPECT_EQ(testsupport::ScreenText(screen, ui::Rect{1, 1, 80, 25}).find("s3cret"), std::string::npos);
  EXPECT_EQ(screen.TextAt(1, 1, 53), " 4 files requested from 2:5020/1234: outbound, normal");
  ::umask(mask);
}

// The password is the entry's BBS's: an address typed for another BBS
// gets none of it.
TEST_F(Outbound, AnotherBbsTypedGetsNoPassword) {
  bbs.Password = "s3cret";
  bbs.PasswordOf = fido::ParseAddress("2:5020/1234");
  SetBbs("2:5020/77");
  Queue({1});
  Create();
  EXPECT_EQ(ReadAll(out + "/139c004d.req"), "A.ZIP\r\n");
}

// Without a password the request file stays as the umask makes it.
TEST_F(Outbound, ARequestFileWithoutAPasswordKeepsItsMode) {
  const mode_t mask = ::umask(002);
  Queue({1});
  Create();
  EXPECT_NE(fs::status(out + "/139c04d2.req").permissions() & fs::perms::others_read, fs::perms::none);
  ::umask(mask);
}

TEST(RequestedNamesTest, TypedWordsThenTheFiles) {
  FileRequest r;
  r.requestLine = "  A.ZIP   B.ZIP ";
  r.files = {{1, {true, "C.ZIP", 1, ""}}, {2, {true, "D.ZIP", 1, "d"}}};
  EXPECT_EQ(RequestedNames(r), (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}));
}

// A password and an update stamp stay with the name before them.
TEST(RequestedNamesTest, APasswordAndAStampStayWithTheirName) {
  struct Case {
    std::string line;
    std::vector<std::string> names;
  } cases[] = {
      {"FILES !secret", {"FILES !secret"}},
      {"NODELIST.* +1700000000 FILES !pw A.ZIP", {"NODELIST.* +1700000000", "FILES !pw", "A.ZIP"}},
      {"FILES !pw +1700000000", {"FILES !pw +1700000000"}},
      {"!lonely A.ZIP", {"!lonely", "A.ZIP"}},
      {"A.ZIP +soon", {"A.ZIP", "+soon"}},
      {"A.ZIP ! B.ZIP", {"A.ZIP", "!", "B.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(RequestLineNames(c.line), c.names);
  }
}

}  // namespace
}  // namespace request
