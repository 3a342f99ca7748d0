// The operator's week with two BBSes and a real binkd: both send a list of
// the same name, binkd keeps the second under a name of its own, and each
// list's requests go to the BBS that sent it; one BBS's files need its
// request password; a file we have is asked as an update and sent only
// once the BBS's copy is newer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/binkd_peer.h"
#include "tests/e2e/tmux.h"
#include "tests/support/lists.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// A request processor that keeps its BBS's rules: a name listed in
// `passwords` goes only with its password ("NAME !pw"), and an update
// request ("NAME +time") only when the BBS's copy is newer.
constexpr const char* kStrictSrif = R"(#!/usr/bin/env python3
import fnmatch, os, sys
srif = dict(l.split(None, 1) for l in open(sys.argv[1], errors='replace').read().splitlines() if ' ' in l)
files, seen = sys.argv[2], sys.argv[3]
locked = dict(l.split() for l in open(sys.argv[4]).read().splitlines() if l.strip())
with open(srif['ResponseList'].strip(), 'w') as out, open(seen, 'a') as log:
    for line in open(srif['RequestList'].strip(), 'rb').read().decode('latin-1').splitlines():
        log.write(line + '\n')
        words = line.split()
        if not words:
            continue
        pw = next((w[1:] for w in words[1:] if w.startswith('!')), '')
        since = next((int(w[1:]) for w in words[1:] if w.startswith('+') and w[1:].isdigit()), None)
        for n in sorted(os.listdir(files)):
            path = os.path.join(files, n)
            if not fnmatch.fnmatchcase(n.upper(), words[0].upper()):
                continue
            if n.upper() in locked and locked[n.upper()] != pw:
                continue
            if since is not None and int(os.path.getmtime(path)) <= since:
                continue
            out.write('+' + path + '\n')
)";

class Week : public testing::Test {
 protected:
  struct Bbs {
    std::string name;     // its directory
    std::string address;  // 2:5020/N@fidonet
    std::string stem;     // its files in our outbound
    std::string list;     // the text of its FILES.TXT
  };

  void SetUp() override {
    if (!e2e::BinkdOnPath() || !e2e::OnPath("python3") || !e2e::OnPath("timeout"))
      GTEST_SKIP() << "needs binkd (apt-get install binkd), python3 and timeout";
    ASSERT_NE(portA.number(), 0);
    ASSERT_NE(portB.number(), 0);
    const std::string common =
        "sysname \"x\"\nsysop \"test\"\nlocation \"loopback\"\nnodeinfo TCP,BINKP\nloglevel 6\nconlog 0\n";
    const auto bbs = [&](const Bbs& b, int port, const std::string& locked) {
      const std::string d = dir / b.name;
      for (const char* sub : {"/outb", "/inb", "/files"}) fs::create_directories(d + sub);
      dir.Write(b.name + "/files/FILES.TXT", b.list);
      dir.Write(b.name + "/locked", locked);
      dir.Write(b.name + "/srif.py", kStrictSrif);
      fs::permissions(d + "/srif.py", fs::perms::owner_all);
      dir.Write(b.name + "/binkd.cfg", "domain fidonet " + d + "/outb 2\naddress " + b.address + "\n" +
                                           common + "iport " + std::to_string(port) +
                                           "\nbindaddr 127.0.0.1\ninbound " + d + "/inb\ninbound-nonsecure " +
                                           d + "/inb\nlog " + d + "/binkd.log\nexec \"" + d + "/srif.py *S " +
                                           d + "/files " + d + "/requests " + d + "/locked\" *.req *.REQ\n");
    };
    bbs(a, portA.number(), "");
    bbs(b, portB.number(), "SECRET.ZIP s3cret\n");
    dir.Write("a/files/A1.ZIP", "first copy of A1");
    dir.Write("b/files/B1.ZIP", "b1");
    dir.Write("b/files/ALLFILES.TXT", "All files of B\r\nB1.ZIP  1K  from B\r\nEnd of list\r\n");
    dir.Write("b/files/SECRET.ZIP", "locked away");
    fs::create_directories(dir / "op/outb");
    fs::create_directories(dir / "op/inb");
    fs::create_directories(dir / "work");
    const std::string o = dir / "op";
    dir.Write("op/binkd.cfg", "domain fidonet " + o + "/outb 2\naddress 2:5020/9999.1@fidonet\n" + common +
                                  "call-delay 1\nrescan-delay 1\ninbound " + o + "/inb\ninbound-nonsecure " +
                                  o + "/inb\nlog " + o + "/binkd.log\nnode " + a.address +
                                  " 127.0.0.1:" + std::to_string(portA.number()) + " -\nnode " + b.address +
                                  " 127.0.0.1:" + std::to_string(portB.number()) + " -\n");
    fs::copy_file(ZEMBRIK_BINARY, dir / "work/zembrik");
    fs::permissions(dir / "work/zembrik", fs::perms::owner_all);
    dir.Write("work/zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nBinkd " + o +
                                      "/binkd.cfg\r\nBBSList zembrik.frq\r\nAttrib Pvt Loc FReq Crsh\r\n");
    // Both masks name the list: by its name alone, every list would be A's.
    dir.Write("work/zembrik.lst",
              "FILES.TXT Name Alice Aka 2:5020/1234\r\nFILES.TXT Password s3cret Name Bob Aka 2:5020/77\r\n");
    fs::permissions(dir / "work/zembrik.lst", fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    for (pid_t p : pids) {
      ::kill(p, SIGTERM);
      ::waitpid(p, nullptr, 0);
    }
  }

  void StartBbses() {
    for (const auto& [b, port] : {std::pair{&a, portA.number()}, std::pair{&b, portB.number()}}) {
      const pid_t pid = e2e::StartBinkd(dir / (b->name + "/binkd.cfg"));
      ASSERT_NE(pid, -1) << "binkd could not be started";
      pids.push_back(pid);
      const int p = port;
      ASSERT_TRUE(e2e::WaitUntil([p] { return e2e::Listening(p); })) << "a BBS's binkd did not start";
    }
  }
  // Our binkd calls whatever the outbound asks for.
  void Call() {
    const e2e::ProgramResult r = e2e::RunProgram({"timeout", "180", "binkd", "-p", dir / "op/binkd.cfg"});
    EXPECT_EQ(r.status, 0) << ReadAll(dir / "op/binkd.log");
  }

  // The program on `args` in tmux: the line `line` marked (a file that came
  // takes a second Space), G, the notice awaited, Esc. No screen shows the
  // password.
  void Request(const std::string& args, const std::string& bottom, int line, const std::string& notice,
               const std::string& pick = "") {
    const std::string session = testsupport::Numbered("w", ++sessions);
    ASSERT_TRUE(tmux.Start(session, dir / "work", e2e::Wrapped("./zembrik " + args)));
    if (!pick.empty()) {
      // Several lists: the one named `pick` is taken from the pick list.
      const auto rows = tmux.WaitForScreen(session, [](const std::vector<std::string>& r) {
        return std::any_of(r.begin(), r.end(), [](const std::string& x) {
          return x.find("2 file lists ( Open - Enter )") != std::string::npos;
        });
      });
      ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
      const auto header = std::find_if(rows->begin(), rows->end(), [](const std::string& x) {
        return x.find("2 file lists") != std::string::npos;
      });
      const auto item = std::find_if(header, rows->end(), [&pick](const std::string& x) {
        return x.find(" " + pick + " ") != std::string::npos;
      });
      ASSERT_NE(item, rows->end()) << tmux.LastSeen();
      for (auto r = header + 2; r <= item; ++r) tmux.Keys(session, {"Down"});
      tmux.Keys(session, {"Enter"});
    }
    ASSERT_TRUE(tmux.WaitForText(session, "Total")) << tmux.LastSeen();
    EXPECT_TRUE(tmux.WaitForText(session, bottom)) << tmux.LastSeen();
    for (int i = 1; i < line; ++i) tmux.Keys(session, {"Down"});
    tmux.Keys(session, {"Space"});
    const auto has = [](const std::vector<std::string>& rows, const std::string& text) {
      return std::any_of(rows.begin(), rows.end(),
                         [&text](const std::string& r) { return r.find(text) != std::string::npos; });
    };
    const auto marked = tmux.WaitForScreen(session, [&](const std::vector<std::string>& rows) {
      return has(rows, e2e::ColText(line + 1)) || has(rows, " came ");
    });
    ASSERT_TRUE(marked.has_value()) << tmux.LastSeen();
    if (!has(*marked, e2e::ColText(line + 1))) {
      tmux.Keys(session, {"Space"});
      ASSERT_TRUE(tmux.WaitForText(session, e2e::ColText(line + 1))) << tmux.LastSeen();
    }
    tmux.Keys(session, {"G"});
    const auto told =
        tmux.WaitForScreen(session, [&](const std::vector<std::string>& rows) { return has(rows, notice); });
    ASSERT_TRUE(told.has_value()) << tmux.LastSeen();
    EXPECT_FALSE(has(*told, "s3cret"));
    tmux.Keys(session, {"Escape"});
    const auto lines = tmux.WaitForLine(session, "END-MARK");
    ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
    EXPECT_NE(std::find(lines->begin(), lines->end(), "EXIT=0"), lines->end()) << tmux.LastSeen();
  }

  std::string Inb(const std::string& name) const { return dir / ("op/inb/" + name); }
  std::vector<std::string> Asked(const Bbs& b) const {
    return e2e::SplitLines(ReadAll(dir / (b.name + "/requests")));
  }

  testsupport::TempDir dir;
  e2e::Tmux tmux;
  const e2e::ReservedPort portA, portB;
  const Bbs a{"a", "2:5020/1234@fidonet", "139c04d2", "Files of A\r\nA1.ZIP  1K  from A\r\nEnd of list\r\n"};
  const Bbs b{"b", "2:5020/77@fidonet", "139c004d",
              "Files of B\r\nB1.ZIP  1K  from B\r\nSECRET.ZIP  1K  locked\r\nEnd of list\r\n"};
  std::vector<pid_t> pids;
  int sessions = 0;
};

TEST_F(Week, EachListsRequestsGoToTheBbsThatSentIt) {
  ASSERT_NO_FATAL_FAILURE(StartBbses());
  // The week's lists, asked of both.
  for (const Bbs* x : {&a, &b}) {
    dir.Write("op/outb/" + x->stem + ".req", x == &b ? "FILES.TXT\r\nALLFILES.TXT\r\n" : "FILES.TXT\r\n");
    dir.Write("op/outb/" + x->stem + ".clo", "");
  }
  Call();
  ASSERT_TRUE(fs::exists(Inb("FILES.TXT.1"))) << ReadAll(dir / "op/binkd.log");
  const bool aFirst = ReadAll(Inb("FILES.TXT")) == a.list;
  const std::string aList = aFirst ? "FILES.TXT" : "FILES.TXT.1";
  ASSERT_EQ(ReadAll(Inb(aFirst ? "FILES.TXT.1" : "FILES.TXT")), b.list);

  // A's list by its place in the inbound, B's by its address alone: of
  // its two lists, the one picked.
  ASSERT_NO_FATAL_FAILURE(Request(Inb(aList), "To Alice     Address 2:5020/1234.0* from binkd's log", 2,
                                  "1 file requested from 2:5020/1234"));
  ASSERT_NO_FATAL_FAILURE(Request("--bbs 2:5020/77", "To Bob     Address 2:5020/77.0* from binkd's log", 3,
                                  "1 file requested from 2:5020/77", "FILES.TXT"));
  EXPECT_EQ(ReadAll(dir / ("op/outb/" + a.stem + ".req")), "A1.ZIP\r\n");
  EXPECT_EQ(ReadAll(dir / ("op/outb/" + b.stem + ".req")), "SECRET.ZIP !s3cret\r\n");
  EXPECT_EQ(fs::status(dir / ("op/outb/" + b.stem + ".req")).permissions() & fs::perms::others_all,
            fs::perms::none);
  Call();
  EXPECT_EQ(ReadAll(Inb("A1.ZIP")), "first copy of A1") << ReadAll(dir / "op/binkd.log");
  EXPECT_EQ(ReadAll(Inb("SECRET.ZIP")), "locked away") << ReadAll(dir / "op/binkd.log");
  EXPECT_EQ(ReadAll(dir / "work/zembrik.frq").find("s3cret"), std::string::npos);

  // A1.ZIP again: we have it, so only a newer copy is asked for.
  struct stat st;
  ASSERT_EQ(::stat(Inb("A1.ZIP").c_str(), &st), 0);
  const std::string update = "A1.ZIP +" + std::to_string(st.st_mtime);
  ASSERT_NO_FATAL_FAILURE(Request(Inb(aList), "from binkd's log", 2, "1 file requested from 2:5020/1234"));
  EXPECT_EQ(ReadAll(dir / ("op/outb/" + a.stem + ".req")), update + "\r\n");
  Call();
  EXPECT_EQ(Asked(a).back(), update);
  EXPECT_FALSE(fs::exists(Inb("A1.ZIP.1"))) << ReadAll(dir / "op/binkd.log");
  EXPECT_EQ(ReadAll(Inb("A1.ZIP")), "first copy of A1");

  // The BBS's copy changes: the same update request brings it.
  dir.Write("a/files/A1.ZIP", "second copy of A1");
  fs::last_write_time(dir / "a/files/A1.ZIP",
                      fs::last_write_time(dir / "a/files/A1.ZIP") + std::chrono::hours(24));
  ASSERT_NO_FATAL_FAILURE(Request(Inb(aList), "from binkd's log", 2, "1 file requested from 2:5020/1234"));
  Call();
  EXPECT_EQ(Asked(a).back(), update);
  const bool replaced = ReadAll(Inb("A1.ZIP")) == "second copy of A1";
  EXPECT_TRUE(replaced || ReadAll(Inb("A1.ZIP.1")) == "second copy of A1") << ReadAll(dir / "op/binkd.log");
}

}  // namespace
