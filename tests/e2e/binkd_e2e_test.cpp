// Requests in an installation as Debian's binkd package lays it out, made
// in a temporary directory: binkd's own configuration (domains, an
// include, kill-old-bsy), outbounds of mode 2775 in a group of their own,
// the program run with umask 022, then binkd run as another user of that
// group calls the BBS and every requested file arrives.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/binkd_peer.h"
#include "tests/e2e/tmux.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// The group and user of the mailer: numbers no account holds, so nothing
// of the machine's own is touched.
constexpr gid_t kFtnGroup = 54321;
constexpr uid_t kFtnUser = 54321;

using e2e::kSrif;
using e2e::Listening;

class BinkdLayout : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run binkd as another user here";
    if (!e2e::BinkdOnPath() || !e2e::OnPath("python3") || !e2e::OnPath("setpriv"))
      GTEST_SKIP() << "needs binkd (apt-get install binkd), python3 and setpriv";
    // The mailer's user must reach its files.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    if (bbsPid_ > 0) {
      ::kill(bbsPid_, SIGTERM);
      ::waitpid(bbsPid_, nullptr, 0);
    }
  }

  // A directory of the mailer's group, set-group-id, as Debian makes them.
  void FtnDirectory(const std::string& name) {
    fs::create_directories(dir / name);
    ASSERT_EQ(::chown((dir / name).c_str(), 0, kFtnGroup), 0);
    ASSERT_EQ(::chmod((dir / name).c_str(), 02775), 0);
  }

  // The BBS: one binkd with the three addresses, answering requests.
  void StartBbs(int port) {
    for (const char* d : {"bbs/outb", "bbs/fsx", "bbs/inb", "bbs/files"}) fs::create_directories(dir / d);
    for (const char* f :
         {"FILE1.ZIP", "FILE2.ZIP", "FILE3.ZIP", "FILE4.ZIP", "FILE5.ZIP", "FILE6.ZIP", "SECRET.ZIP"})
      dir.Write(std::string("bbs/files/") + f, std::string("contents of ") + f);
    dir.Write("bbs/srif.py", kSrif);
    fs::permissions(dir / "bbs/srif.py", fs::perms::owner_all);
    const std::string b = dir / "bbs";
    dir.Write("bbs/binkd.cfg",
              "domain fidonet " + b +
                  "/outb 2\n"
                  "domain fsxnet " +
                  b +
                  "/fsx 21\n"
                  "address 2:5020/1234@fidonet 2:5020/1235.7@fidonet 21:1/100@fsxnet\n"
                  "sysname \"test BBS\"\nsysop \"test\"\nlocation \"loopback\"\nnodeinfo TCP,BINKP\n"
                  "iport " +
                  std::to_string(port) +
                  "\nbindaddr 127.0.0.1\n"
                  "inbound " +
                  b + "/inb\ninbound-nonsecure " + b +
                  "/inb\n"
                  "log " +
                  b +
                  "/binkd.log\nloglevel 6\nconlog 0\n"
                  "exec \"" +
                  b + "/srif.py *S " + b + "/files " + b + "/requests\" *.req *.REQ\n");
    bbsPid_ = e2e::StartBinkd(b + "/binkd.cfg");
    ASSERT_NE(bbsPid_, -1) << "binkd could not be started";
    ASSERT_TRUE(e2e::WaitUntil([port] { return Listening(port); })) << "the BBS's binkd did not start";
  }

  // The program, started on `list` with umask 022 (what it makes in the
  // outbound is the group's all the same): the two files marked, `typed`
  // as the request line (Done), else G; the notice awaited.
  void Request(const std::string& list, const std::vector<std::string>& typed, const std::string& notice) {
    const std::string session = "b" + std::to_string(++sessions_);
    ASSERT_TRUE(tmux.Start(session, (dir / "work"), e2e::Wrapped("umask 022; ./zembrik lists/" + list)));
    ASSERT_TRUE(tmux.WaitForText(session, "Total")) << tmux.LastSeen();
    tmux.Keys(session, {"Down", "Space", "Space"});
    ASSERT_TRUE(tmux.WaitForText(session, "Col     4")) << tmux.LastSeen();
    if (typed.empty()) {
      tmux.Keys(session, {"G"});
    } else {
      tmux.Keys(session, {"Enter"});
      ASSERT_TRUE(tmux.WaitForText(session, " Ctrl-Enter for create FRQ")) << tmux.LastSeen();
      for (const std::string& k : typed) tmux.Keys(session, {k});
      tmux.Keys(session, {"C-j"});
    }
    ASSERT_TRUE(tmux.WaitForText(session, notice)) << tmux.LastSeen();
    tmux.Keys(session, {"Escape"});
    const auto lines = tmux.WaitForLine(session, "END-MARK");
    ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
    EXPECT_NE(std::find(lines->begin(), lines->end(), "EXIT=0"), lines->end()) << tmux.LastSeen();
  }

  void ExpectMailersOwn(const std::string& name, mode_t mode) {
    SCOPED_TRACE(name);
    struct stat st;
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, kFtnGroup);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }

  testsupport::TempDir dir;
  e2e::Tmux tmux;
  pid_t bbsPid_ = -1;
  int sessions_ = 0;
};

TEST_F(BinkdLayout, EveryRequestedFileArrivesThroughBinkdRunAsTheMailersUser) {
  for (const char* d : {"spool/ftn/outb", "spool/ftn/fsx", "spool/ftn/inb", "log/binkd"})
    ASSERT_NO_FATAL_FAILURE(FtnDirectory(d));
  const e2e::ReservedPort reserved;
  const int port = reserved.number();
  ASSERT_NE(port, 0);
  ASSERT_NO_FATAL_FAILURE(StartBbs(port));

  // binkd's configuration as Debian's package has it, its nodes in an
  // included file.
  fs::create_directories(dir / "etc/binkd");
  const std::string s = dir / "spool/ftn";
  dir.Write("etc/binkd/binkd.cfg",
            "log " + dir / "log/binkd/binkd" +
                "\nloglevel 6\nconlog 0\n"
                "domain fidonet " +
                s +
                "/outb 2\n"
                "domain fido alias-for fidonet\n"
                "domain fsxnet " +
                s +
                "/fsx 21\n"
                "address 2:5020/9999@fidonet 21:1/9999@fsxnet\n"
                "sysname \"operator\"\nsysop \"test\"\nlocation \"loopback\"\nnodeinfo TCP,BINKP\n"
                "oport " +
                std::to_string(port) +
                "\n"
                "inbound " +
                s + "/inb\ninbound-nonsecure " + s +
                "/inb\n"
                "kill-old-bsy 12h\n"
                // A call the BBS refuses as busy (its process of the call
                // before still ending) is made again soon, not after a minute.
                "call-delay 1\nrescan-delay 1\n"
                // One call at a time: the BBS answers for all three
                // addresses, and two sessions at once would find each
                // other's locks.
                "maxclients 1\n"
                "include " +
                dir / "etc/binkd/binkd.inc" + "\n");
  const std::string at = " 127.0.0.1:" + std::to_string(port) + " -\n";
  dir.Write("etc/binkd/binkd.inc",
            "node 2:5020/1234@fido" + at + "node 2:5020/1235.7" + at + "node 21:1/100" + at);

  // The program's own files, its binkd named relative to them; a list
  // opened in a directory of its own is known by its name.
  fs::create_directories(dir / "work/lists");
  fs::copy_file(ZEMBRIK_BINARY, dir / "work/zembrik");
  fs::permissions(dir / "work/zembrik", fs::perms::owner_all);
  dir.Write("work/zembrik.cfg",
            "Name Test Operator\r\nAddress 2:5020/9999\r\nBinkd ../etc/binkd/binkd.cfg\r\n"
            "BBSList zembrik.frq\r\nAttrib Pvt Loc FReq Crsh\r\n");
  dir.Write("work/zembrik.lst",
            "node.txt Name Node SysOp Aka 2:5020/1234\r\n"
            "point.txt Name Point SysOp Aka 2:5020/1235.7\r\n"
            "fsx.txt Name Other Net Aka 21:1/100@fsxnet\r\n");
  const auto list = [](int a, int b) {
    return "Files\r\nFILE" + std::to_string(a) + ".ZIP  1K  file\r\nFILE" + std::to_string(b) +
           ".ZIP  1K  file\r\nEnd of list\r\n";
  };
  dir.Write("work/lists/node.txt", list(1, 2));
  dir.Write("work/lists/point.txt", list(3, 4));
  dir.Write("work/lists/fsx.txt", list(5, 6));

  ASSERT_NO_FATAL_FAILURE(Request("node.txt",
                                  {"S", "E", "C", "R", "E", "T", ".", "Z", "I", "P", "Space", "!", "p", "w"},
                                  " 3 files requested from 2:5020/1234: outbound, crash"));
  ASSERT_NO_FATAL_FAILURE(Request("point.txt", {}, " 2 files requested from 2:5020/1235.7: outbound, crash"));
  ASSERT_NO_FATAL_FAILURE(Request("fsx.txt", {}, " 2 files requested from 21:1/100@fsxnet: outbound, crash"));

  EXPECT_EQ(ReadAll(s + "/outb/139c04d2.req"), "SECRET.ZIP !pw\r\nFILE1.ZIP\r\nFILE2.ZIP\r\n");
  // It holds a password: the mailer's group reads it, nobody else.
  ExpectMailersOwn("spool/ftn/outb/139c04d2.req", 0660);
  ExpectMailersOwn("spool/ftn/outb/139c04d2.clo", 0664);
  ExpectMailersOwn("spool/ftn/outb/139c04d3.pnt", 0775);
  ExpectMailersOwn("spool/ftn/outb/139c04d3.pnt/00000007.req", 0664);
  ExpectMailersOwn("spool/ftn/fsx/00010064.req", 0664);

  // binkd as the mailer's user, of the mailer's group only, calls.
  const e2e::ProgramResult r = e2e::RunProgram(
      {"setpriv", "--reuid=" + std::to_string(kFtnUser), "--regid=" + std::to_string(kFtnGroup),
       "--clear-groups", "timeout", "180", "binkd", "-p", dir / "etc/binkd/binkd.cfg"});
  EXPECT_EQ(r.status, 0);
  std::set<std::string> arrived;
  for (const auto& e : fs::directory_iterator(s + "/inb")) arrived.insert(e.path().filename().string());
  EXPECT_EQ(arrived, (std::set<std::string>{"FILE1.ZIP", "FILE2.ZIP", "FILE3.ZIP", "FILE4.ZIP", "FILE5.ZIP",
                                            "FILE6.ZIP", "SECRET.ZIP"}))
      << ReadAll(dir / "log/binkd/binkd");
  // Sent, and gone from the outbound: binkd could remove what we made.
  EXPECT_FALSE(fs::exists(s + "/outb/139c04d2.req"));
  EXPECT_FALSE(fs::exists(s + "/fsx/00010064.req"));
  // The password reached the BBS on its name's line.
  const std::vector<std::string> asked = e2e::SplitLines(ReadAll(dir / "bbs/requests"));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "SECRET.ZIP !pw"), asked.end())
      << ReadAll(dir / "bbs/requests");
}

}  // namespace
