// Did the files come? Two files requested in tmux through binkd's
// outbound, one the BBS has and one it has not; both wait; then a real
// binkd calls a second one playing the BBS on 127.0.0.1, and the journal
// tells one received (the list opened again says so) and one missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/binkd_peer.h"
#include "tests/e2e/tmux.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// The fields of `zembrik --requests` for one name.
std::vector<std::string> Fields(const std::string& out, const std::string& name) {
  // Cuts each line at its tabs. At the last field find gives npos, and substr clamps the huge
  // count to the end of the line: "a<tab>b" yields "a", then "b" from offset 2. A line counts only
  // with exactly six fields and the name in the third. With no match the result is empty, so
  // callers use at(), which throws, or assert the size before indexing.
  for (const std::string& line : e2e::SplitLines(out)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(line.substr(from, tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (fields.size() == 6 && fields[2] == name) return fields;
  }
  return {};
}

// Two binkd set-ups on one loopback port, bbs answering and op calling, with the program in work
// reading op's configuration. SetUp only writes files; a test makes its requests first and starts
// the BBS when it wants the session.
class JournalE2e : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves SetUp at once and the test body is not run, but TearDown still is, with
    // bbsPid at -1.
    if (!e2e::BinkdOnPath() || !e2e::OnPath("python3") || !e2e::OnPath("timeout"))
      GTEST_SKIP() << "needs binkd (apt-get install binkd), python3 and timeout";
    for (const char* d : {"bbs/outb", "bbs/inb", "bbs/files", "op/outb", "op/inb", "work"})
      fs::create_directories(dir / d);
    ASSERT_NE(port, 0);
    dir.Write("bbs/files/HAVE.ZIP", "the file the BBS has");
    dir.Write("bbs/srif.py", e2e::kSrif);
    // binkd's exec line runs the script by its path, so it needs the execute bit.
    fs::permissions(dir / "bbs/srif.py", fs::perms::owner_all);
    const std::string b = dir / "bbs", o = dir / "op";
    const std::string common =
        "sysname \"x\"\nsysop \"test\"\nlocation \"loopback\"\nnodeinfo TCP,BINKP\n"
        "loglevel 6\nconlog 0\n";
    // The BBS listens on the reserved port, on loopback only. Its exec line hands each arriving
    // .req to the script, with the directory of files to serve and one for the requests.
    dir.Write("bbs/binkd.cfg", "domain fidonet " + b + "/outb 2\naddress 2:5020/1234@fidonet\n" + common +
                                   "iport " + std::to_string(port) + "\nbindaddr 127.0.0.1\ninbound " + b +
                                   "/inb\ninbound-nonsecure " + b + "/inb\nlog " + b + "/binkd.log\nexec \"" +
                                   b + "/srif.py *S " + b + "/files " + b + "/requests\" *.req *.REQ\n");
    // The caller's oport and node line carry the same port as the BBS's iport. The node line has
    // "-" for a password, so both inbound keywords name one directory and a file lands in op/inb
    // whichever applies.
    dir.Write("op/binkd.cfg", "domain fidonet " + o + "/outb 2\naddress 2:5020/9999.1@fidonet\n" + common +
                                  "call-delay 1\nrescan-delay 1\noport " + std::to_string(port) +
                                  "\ninbound " + o + "/inb\ninbound-nonsecure " + o + "/inb\nlog " + o +
                                  "/binkd.log\nnode 2:5020/1234@fidonet 127.0.0.1:" + std::to_string(port) +
                                  " -\n");
    fs::copy_file(ZEMBRIK_BINARY, dir / "work/zembrik");
    fs::permissions(dir / "work/zembrik", fs::perms::owner_all);
    // The Binkd line is the program's only way to op's outbound, inbound and log.
    dir.Write("work/zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nBinkd " + o +
                                      "/binkd.cfg\r\nBBSList zembrik.frq\r\nAttrib Pvt Loc FReq Crsh\r\n");
    dir.Write("work/list.txt",
              "Files of The Test BBS, 2:5020/1234\r\nHAVE.ZIP  1K  here\r\nNOTHERE.ZIP  1K  gone\r\nEnd of "
              "list\r\n");
  }
  void TearDown() override {
    // The guard matters: kill with -1 would signal every process the user may signal. Waiting
    // reaps the child and makes sure it has ended before the fixture's directory is destroyed.
    if (bbsPid > 0) {
      ::kill(bbsPid, SIGTERM);
      ::waitpid(bbsPid, nullptr, 0);
    }
  }

  // A failed ASSERT returns only from this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  void StartBbs() {
    bbsPid = e2e::StartBinkd(dir / "bbs/binkd.cfg");
    ASSERT_NE(bbsPid, -1) << "binkd could not be started";
    const int p = port;
    // A call made before the port is open would be refused, hence the wait.
    ASSERT_TRUE(e2e::WaitUntil([p] { return e2e::Listening(p); })) << "the BBS's binkd did not start";
  }

  std::string Requests() {
    const e2e::ProgramResult r = e2e::RunProgram({dir / "work/zembrik", "--requests"});
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the output goes
    // back even after a failure.
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }

  // Order counts here: members are destroyed in reverse, so tmux goes before the directory its
  // sessions run in, and port is initialised from reserved, which must come first.
  testsupport::TempDir dir;
  e2e::Tmux tmux;
  const e2e::ReservedPort reserved;
  const int port = reserved.number();
  pid_t bbsPid = -1;
};

TEST_F(JournalE2e, OneFileReceivedTheOtherMissing) {
  ASSERT_TRUE(tmux.Start("j1", dir / "work", e2e::Wrapped("./zembrik list.txt")));
  ASSERT_TRUE(tmux.WaitForText("j1", "Total")) << tmux.LastSeen();
  tmux.Keys("j1", {"Down", "Space", "Space"});
  ASSERT_TRUE(tmux.WaitForText("j1", "Col     4")) << tmux.LastSeen();
  tmux.Keys("j1", {"G"});
  ASSERT_TRUE(tmux.WaitForText("j1", "2 files requested from 2:5020/1234")) << tmux.LastSeen();
  tmux.Keys("j1", {"Escape"});
  // The end mark shows the program has finished, so the outbound is complete before it is read.
  ASSERT_TRUE(tmux.WaitForLine("j1", "END-MARK").has_value()) << tmux.LastSeen();

  // Before the session both wait in the outbound.
  std::string out = Requests();
  EXPECT_EQ(Fields(out, "HAVE.ZIP").at(3), "waiting") << out;
  EXPECT_EQ(Fields(out, "NOTHERE.ZIP").at(3), "waiting") << out;
  // The heading gives no point; the journal writes it out as .0.
  EXPECT_EQ(Fields(out, "HAVE.ZIP").at(1), "2:5020/1234.0") << out;

  ASSERT_NO_FATAL_FAILURE(StartBbs());
  // With -p binkd works through its outbound and quits. If the 180 seconds run out, timeout ends
  // it with a status other than 0.
  const e2e::ProgramResult call = e2e::RunProgram({"timeout", "180", "binkd", "-p", dir / "op/binkd.cfg"});
  EXPECT_EQ(call.status, 0);
  // Checked first, so that a later failure lies with the journal and not with the transfer.
  ASSERT_TRUE(fs::exists(dir / "op/inb/HAVE.ZIP")) << ReadAll(dir / "op/binkd.log");

  out = Requests();
  const std::vector<std::string> have = Fields(out, "HAVE.ZIP"), gone = Fields(out, "NOTHERE.ZIP");
  ASSERT_EQ(have.size(), 6u) << out;
  ASSERT_EQ(gone.size(), 6u) << out;
  EXPECT_EQ(have[3], "received") << out << ReadAll(dir / "op/binkd.log");
  EXPECT_EQ(have[5], dir / "op/inb/HAVE.ZIP");
  EXPECT_EQ(gone[3], "missing") << out << ReadAll(dir / "op/binkd.log");
  EXPECT_EQ(gone[5], "-");

  // The list opened again says so on the top row of each line.
  ASSERT_TRUE(tmux.Start("j2", dir / "work", e2e::Wrapped("./zembrik list.txt")));
  ASSERT_TRUE(tmux.WaitForText("j2", "Total")) << tmux.LastSeen();
  tmux.Keys("j2", {"Down"});
  // The fifth field begins with year-month-day and the screen shows it turned round: 2026-12-20
  // becomes "received 20.12.2026".
  EXPECT_TRUE(tmux.WaitForText(
      "j2", "received " + have[4].substr(8, 2) + "." + have[4].substr(5, 2) + "." + have[4].substr(0, 4)))
      << tmux.LastSeen();
  tmux.Keys("j2", {"Down"});
  EXPECT_TRUE(tmux.WaitForText("j2", "missing ")) << tmux.LastSeen();
  tmux.Keys("j2", {"Escape"});
  EXPECT_TRUE(tmux.WaitForLine("j2", "END-MARK").has_value()) << tmux.LastSeen();
}

// As an installation has it: the BBS presents addresses in two networks
// and is called at its second, a file it sends is already in the inbound,
// and logrotate has moved binkd's log away before binkd wrote again; then
// a point binkd has no node line for.
TEST_F(JournalE2e, ABbsInTwoNetworksAFileAlreadyThereAndTheLogRotatedAway) {
  // SetUp has already written a plain configuration; the writes below replace both binkd files
  // before any binkd starts.
  for (const char* d : {"bbs/fsx", "op/fsx"}) fs::create_directories(dir / d);
  dir.Write("bbs/files/DOOM19S.ZIP", "a file of the second network");
  dir.Write("bbs/files/TWICE.ZIP", "a file the operator has");
  // Already in the inbound: the same name, size and time.
  fs::copy_file(dir / "bbs/files/TWICE.ZIP", dir / "op/inb/TWICE.ZIP");
  // copy_file does not keep the modification time, and with another time binkd would not take the
  // two for the same file.
  fs::last_write_time(dir / "op/inb/TWICE.ZIP", fs::last_write_time(dir / "bbs/files/TWICE.ZIP"));
  const std::string b = dir / "bbs", o = dir / "op";
  const std::string common =
      "sysname \"x\"\nsysop \"test\"\nlocation \"loopback\"\nnodeinfo TCP,BINKP\nloglevel 6\nconlog 0\n";
  dir.Write("bbs/binkd.cfg", "domain fidonet " + b + "/outb 2\ndomain fsxnet " + b +
                                 "/fsx 21\naddress 2:5020/1234@fidonet 21:1/100@fsxnet\n" + common +
                                 "iport " + std::to_string(port) + "\nbindaddr 127.0.0.1\ninbound " + b +
                                 "/inb\ninbound-nonsecure " + b + "/inb\nlog " + b + "/binkd.log\nexec \"" +
                                 b + "/srif.py *S " + b + "/files " + b + "/requests\" *.req *.REQ\n");
  // The log is named plain "binkd" here, to be rotated to binkd.1. The only node line is for
  // 21:1/100, so the point 2:5020/1234.7 has none.
  dir.Write("op/binkd.cfg", "domain fidonet " + o + "/outb 2\ndomain fsxnet " + o +
                                "/fsx 21\naddress 2:5020/9999.1@fidonet 21:1/9999@fsxnet\n" + common +
                                "call-delay 1\nrescan-delay 1\noport " + std::to_string(port) + "\ninbound " +
                                o + "/inb\ninbound-nonsecure " + o + "/inb\nlog " + o +
                                "/binkd\nnode 21:1/100@fsxnet 127.0.0.1:" + std::to_string(port) + " -\n");
  // The list texts below carry no address, so the Aka given here decides where each request goes.
  dir.Write("work/zembrik.lst",
            "fsx.txt Name Other Net Aka 21:1/100@fsxnet\r\npoint.txt Name Point Aka 2:5020/1234.7\r\n");
  const std::string files = "Files\r\nDOOM19S.ZIP  1K  doom\r\nTWICE.ZIP  1K  twice\r\nEnd of list\r\n";
  dir.Write("work/fsx.txt", files);
  dir.Write("work/point.txt", files);
  const auto request = [this](const std::string& session, const std::string& list,
                              const std::string& notice) {
    ASSERT_TRUE(tmux.Start(session, dir / "work", e2e::Wrapped("./zembrik " + list)));
    ASSERT_TRUE(tmux.WaitForText(session, "Total")) << tmux.LastSeen();
    tmux.Keys(session, {"Down", "Space", "Space"});
    ASSERT_TRUE(tmux.WaitForText(session, "Col     4")) << tmux.LastSeen();
    tmux.Keys(session, {"G"});
    ASSERT_TRUE(tmux.WaitForText(session, notice)) << tmux.LastSeen();
    tmux.Keys(session, {"Escape"});
    ASSERT_TRUE(tmux.WaitForLine(session, "END-MARK").has_value()) << tmux.LastSeen();
  };
  ASSERT_NO_FATAL_FAILURE(request("i1", "fsx.txt", "2 files requested from 21:1/100@fsxnet"));
  // The name is net and node as four hex digits each: 1 is 0001 and 100 is 0064. Zone 21 is the
  // domain's default, so the file lies in fsx itself.
  ASSERT_TRUE(fs::exists(o + "/fsx/00010064.req"));

  ASSERT_NO_FATAL_FAILURE(StartBbs());
  const e2e::ProgramResult call = e2e::RunProgram({"timeout", "180", "binkd", "-p", o + "/binkd.cfg"});
  EXPECT_EQ(call.status, 0);
  ASSERT_TRUE(fs::exists(o + "/inb/DOOM19S.ZIP")) << ReadAll(o + "/binkd");
  // Read before the rename, while the file still has this name; later failure messages print it.
  const std::string log = ReadAll(o + "/binkd");
  EXPECT_NE(log.find("already have TWICE.ZIP"), std::string::npos) << log;
  // logrotate's nocreate: binkd.1, and no binkd until binkd writes again.
  fs::rename(o + "/binkd", o + "/binkd.1");

  const std::string out = Requests();
  const std::vector<std::string> doom = Fields(out, "DOOM19S.ZIP"), twice = Fields(out, "TWICE.ZIP");
  ASSERT_EQ(doom.size(), 6u) << out;
  ASSERT_EQ(twice.size(), 6u) << out;
  EXPECT_EQ(doom[1], "21:1/100.0@fsxnet") << out;
  EXPECT_EQ(doom[3], "received") << out << log;
  EXPECT_EQ(doom[5], o + "/inb/DOOM19S.ZIP");
  // Nothing was transferred for this one: binkd's "already have" line must count as received, with
  // the path of the copy that was there.
  EXPECT_EQ(twice[3], "received") << out << log;
  EXPECT_EQ(twice[5], o + "/inb/TWICE.ZIP");

  // binkd never calls a point through its boss's node line.
  ASSERT_NO_FATAL_FAILURE(
      request("i2", "point.txt", "2 files for 2:5020/1234.7: no node line for the point"));
}

// A Binkd file that cannot be read refuses --requests as it refuses the
// viewer: no states as if there were no log, exit 1.
TEST_F(JournalE2e, RequestsRefusesABinkdFileThatDoesNotRead) {
  // The first file does not exist; the second has a node line without an address.
  for (const std::string& binkd : {dir / "missing.cfg", dir.Write("bad.cfg", "node\n")}) {
    SCOPED_TRACE(binkd);
    dir.Write("work/zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nBinkd " + binkd + "\r\n");
    // Run directly, since Requests() expects status 0.
    const e2e::ProgramResult r = e2e::RunProgram({dir / "work/zembrik", "--requests"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
  }
}

// A rotated log that unpacks big (months of the BBS's own lines before the
// request): the lines outside the dates asked are dropped as they are
// read, so --requests runs within a quarter of a gigabyte of address space.
TEST(RotatedLogE2e, ALogThatUnpacksBigIsReadWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the bound";
#else
  if (!e2e::OnPath("prlimit")) GTEST_SKIP() << "needs prlimit (util-linux)";
  testsupport::TempDir dir;
  fs::create_directories(dir / "work");
  std::string state;
  // 15 is the length of "XDG_STATE_HOME=", leaving the bare path.
  for (const std::string& v : e2e::TestEnvironment())
    if (v.starts_with("XDG_STATE_HOME=")) state = v.substr(15);
  ASSERT_FALSE(state.empty());
  fs::create_directories(state + "/zembrik");
  dir.Write("binkd.cfg", "domain fidonet " + dir / "outb" + " 2\naddress 2:5020/9999.1@fidonet\nlog " +
                             dir / "binkd" + "\ninbound " + dir / "inb" + "\n");
  fs::copy_file(ZEMBRIK_BINARY, dir / "work/zembrik");
  fs::permissions(dir / "work/zembrik", fs::perms::owner_all);
  dir.Write("work/zembrik.cfg",
            "Name Test Operator\r\nAddress 2:5020/9999.1\r\nBinkd " + dir / "binkd.cfg" + "\r\n");
  // 200 MB of rcvd lines of November, the request of 20 December.
  std::string block;
  for (int i = 0; i < 1000; ++i)
    block += "+ " + std::to_string(10 + i % 18) + " Nov 10:00:00 [" + std::to_string(100 + i) +
             "] rcvd: FILE" + std::to_string(i) + ".ZIP (7, 7.00 CPS, 2:5020/1234@fidonet)\n";
  gzFile gz = ::gzopen((dir / "binkd.1.gz").c_str(), "wb1");
  ASSERT_NE(gz, nullptr);
  // Whole blocks are written until the unpacked total reaches 200 MB; gzwrite returns the unpacked
  // bytes taken, 0 on error.
  for (std::size_t written = 0; written < (200u << 20); written += block.size())
    ASSERT_EQ(::gzwrite(gz, block.data(), static_cast<unsigned>(block.size())),
              static_cast<int>(block.size()));
  ::gzclose(gz);
  // The log lines carry no year; a file changed on 3 January 2027 puts their November in 2026,
  // before the request. Set after gzclose, whose last write would change the time again.
  testsupport::SetChanged(dir / "binkd.1.gz", testsupport::Date(2027, 1, 3, 12, 0, 0));
  const std::string journal = state + "/zembrik/requests";
  // The stream is a temporary, closed at the end of the statement, so the line is on disk before
  // the program runs. The .req it names was not created, so the request is no longer waiting.
  std::ofstream(journal) << "2026-12-20 10:00:00\t2:5020/1234.0\tFILE7.ZIP\toutbound\t"
                         << dir / "outb/139c04d2.req"
                         << "\t-\t-\n";
  fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
  // 268435456 is 256 MB of address space, little more than the unpacked text alone.
  const e2e::ProgramResult r =
      e2e::RunProgram({"prlimit", "--as=268435456", "--", dir / "work/zembrik", "--requests"});
  // Removed before the checks, since it lies outside dir and a failed ASSERT would leave it for
  // other tests.
  fs::remove(journal);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> fields = Fields(r.out, "FILE7.ZIP");
  ASSERT_EQ(fields.size(), 6u) << r.out;
  // Gone from the outbound, and no line after the request tells of its arrival: sent, not
  // received.
  EXPECT_EQ(fields[3], "sent");
#endif
}

}  // namespace
