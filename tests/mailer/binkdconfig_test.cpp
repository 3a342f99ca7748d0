/*
 * Checks how a binkd configuration is read into a BinkdConfig and what is concluded from it: where
 * a request for an address is filed, whether binkd calls that node, and whether hold mail can go
 * to it. The tests write configurations into a temporary directory and hand them to
 * ReadBinkdConfig; Config and Include supply the text that several of them share. Refused input
 * has to surface as a BinkdConfigError with a short message of one line. Two tests run the
 * installed binkd on the same file and compare its reading with ours, and they skip where binkd
 * cannot be run.
 */
#include "mailer/binkdconfig.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tests/support/tempdir.h"

namespace mailer {
namespace {

using fido::FidoAddress;
using testsupport::TempDir;

// What binkd itself needs to start, so that `binkd -d` reads the same file.
constexpr const char* kBinkdNeeds =
    "sysname \"Test\"\nsysop \"Test\"\nlocation \"Here\"\nnodeinfo 1,TCP,BINKP\n";

// With the directories binkd looks for.
std::string Config(const TempDir& dir) {
  // The blank in "fsx net" makes the domain line quote its path, and the path is expected back
  // without the quotes.
  for (const char* d : {"inb", "outb", "fsx net"}) std::filesystem::create_directory(dir / d);
  // Order counts in this text. The include stands before the node lines, so its nodes come first
  // in the list expected of the reader. The first address, 2:5020/9999.1, completes the short node
  // lines: 5020/1234 takes zone 2 from it, and 4321 takes zone 2 and net 5020.
  return std::string(kBinkdNeeds) + "LOG " + dir / "binkd.log" +
         "   # binkd's log\n"
         "domain fidonet " +
         dir / "outb" +
         "/ 2\n"
         "domain fido alias-for fidonet\n"
         "domain fsxnet \"" +
         dir / "fsx net" +
         "\" 21\n"
         "domain fsx alias-for fsxnet\n"
         "address 2:5020/9999.1@fidonet 21:1/999@fsxnet\n"
         "inbound " +
         dir / "inb" +
         "\n"
         "kill-old-bsy 12h\n"
         "try 10\n"
         "exec \"/bin/true *S\" *.req\n"
         "include inc.cfg\n"
         "node 1:2/3@fido -\n"
         "node -md 3:4/5 host.example.org secret\n"
         "\tnode 5020/1234 -\n"
         "node 4321 -\n"
         // As Debian's binkd.cfg has it: a DOS place, relative on Linux.
         "domain pascalnet d:\\\\fido\\\\outbound\\\\pascalne 115\n";
}

// These lines end in CR LF and those of the main file in LF, so one reading meets both.
std::string Include() {
  return "# nodes of the other network\r\n"
         "node 21:1/100 127.0.0.1:24554 -\r\n"
         "node 2:5020/77.5 127.0.0.1:24555 secret c\r\n";
}

TEST(BinkdConfigTest, ReadsDomainsAddressesNodesAndIncludes) {
  TempDir dir;
  const std::string file = dir.Write("binkd.cfg", Config(dir));
  dir.Write("inc.cfg", Include());
  const BinkdConfig c = ReadBinkdConfig(file);

  ASSERT_EQ(c.files.size(), 2u);
  // The include was named without a directory and is found beside the file that names it, not
  // where the test runs.
  EXPECT_EQ(c.files[1], dir / "inc.cfg");
  // Five domain lines give three entries: an alias-for line adds none and is reached through
  // Domain().
  ASSERT_EQ(c.domains.size(), 3u);
  // The backslashes come back as written, two at each place. A domain directory that is relative
  // on Linux is accepted, while a relative inbound or LOG is refused further down.
  EXPECT_EQ(c.domains[2].dir, "d:\\\\fido\\\\outbound\\\\pascalne");
  EXPECT_EQ(c.domains[0].name, "fidonet");
  EXPECT_EQ(c.domains[0].dir, dir / "outb");
  EXPECT_EQ(c.domains[0].zone, 2);
  EXPECT_EQ(c.domains[1].dir, dir / "fsx net");
  EXPECT_EQ(c.domains[1].zone, 21);
  // Pointers are compared here: an alias, in any case, leads to the domain's own entry. The result
  // points into c.domains, so it must not outlive c or a change of that vector.
  EXPECT_EQ(c.Domain("FIDO"), &c.domains[0]);
  EXPECT_EQ(c.Domain("fsx"), &c.domains[1]);
  EXPECT_EQ(c.Domain("othernet"), nullptr);

  const std::vector<FidoAddress> addresses = {{2, 5020, 9999, 1, "fidonet"}, {21, 1, 999, 0, "fsxnet"}};
  EXPECT_EQ(c.addresses, addresses);
  // The order is that of reading, with the include's nodes where its line stands. Each node gets
  // the full name of a domain: 21:1/100 gets fsxnet by its zone, @fido is turned into fidonet, and
  // 3:4/5, whose zone no domain has, falls to the first domain.
  const std::vector<FidoAddress> nodes = {{21, 1, 100, 0, "fsxnet"},     {2, 5020, 77, 5, "fidonet"},
                                          {1, 2, 3, 0, "fidonet"},       {3, 4, 5, 0, "fidonet"},
                                          {2, 5020, 1234, 0, "fidonet"}, {2, 5020, 4321, 0, "fidonet"}};
  EXPECT_EQ(c.nodes, nodes);
  EXPECT_FALSE(c.defnode);
  EXPECT_EQ(c.killOldBsy, std::chrono::hours(12));
  EXPECT_EQ(c.inbound, dir / "inb");
  // The text has no line for this one, so it takes the value of inbound.
  EXPECT_EQ(c.inboundNonsecure, dir / "inb");
  EXPECT_EQ(c.log, dir / "binkd.log");
}

// binkd prints how it read its node lines: each address, 4D with its
// domain and the point left out when 0, in a column of 20 characters.
std::vector<std::string> BinkdNodeLines(const std::string& file) {
  const std::string command = "binkd -d '" + file + "' 2>/dev/null";
  std::FILE* p = ::popen(command.c_str(), "r");
  std::vector<std::string> nodes;
  // An empty list cannot pass for agreement: the caller's configuration has six nodes, so its
  // comparison fails.
  if (p == nullptr) return nodes;
  char buf[512];
  bool inNodes = false;
  while (std::fgets(buf, sizeof buf, p) != nullptr) {
    const std::string line(buf);
    // This line opens the list and is no entry itself; what binkd prints before it is skipped.
    if (line.rfind("node ", 0) == 0) {
      inNodes = true;
      continue;
    }
    if (!inNodes) continue;
    // The entries are indented by at least four blanks, so the first line that is not ends the
    // list.
    if (line.rfind("    ", 0) != 0) break;
    std::istringstream words(line);
    std::string address;
    words >> address;
    nodes.push_back(address);
  }
  ::pclose(p);
  return nodes;
}

// Cuts at 20 characters as binkd's column does. 2:5020/77.5@fidonet has 19 and stays whole;
// 2:5020/9999.1@fidonet has 21 and would lose its last letter.
std::string AsBinkdShowsIt(const FidoAddress& a) {
  std::string text = std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node);
  if (a.Point != 0) text += "." + std::to_string(a.Point);
  text += "@" + a.Domain;
  return text.substr(0, 20);
}

TEST(BinkdConfigTest, ReadsTheNodeLinesAsBinkdDoes) {
  // The shell also returns a non-zero status when it finds no such program, so a missing binkd
  // ends in a skip and not in a failure.
  if (std::system("binkd -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "binkd is not installed";
  TempDir dir;
  // binkd takes a relative include from its current directory: absolute
  // here, so both read the same files.
  std::string text = Config(dir);
  // 15 is the length of "include inc.cfg"; a change of that line in Config has to be followed
  // here.
  text.replace(text.find("include inc.cfg"), 15, "include " + dir / "inc.cfg");
  const std::string file = dir.Write("binkd.cfg", text);
  dir.Write("inc.cfg", Include());
  const BinkdConfig c = ReadBinkdConfig(file);
  std::vector<std::string> ours;
  for (const FidoAddress& n : c.nodes) ours.push_back(AsBinkdShowsIt(n));
  // Both lists are sorted, so the order of printing does not matter, but a node missing or listed
  // twice still shows.
  std::sort(ours.begin(), ours.end());
  std::vector<std::string> binkds = BinkdNodeLines(file);
  std::sort(binkds.begin(), binkds.end());
  EXPECT_EQ(ours, binkds);
}

struct PlaceCase {
  std::string address;
  std::string domain;  // empty: binkd has none for it
  std::string outbound;
  // The zone of the domain line, which need not be that of the address: 1:2/3 is filed under
  // fidonet with zone 2.
  std::uint16_t zone;
  // Independent of the place: the address in an unknown domain is expected to be called although
  // it has no outbound.
  bool called;
};

// The cases follow the order in which a domain is chosen: the one written with the address, then
// that of its node line, then the one with its zone, and last the first domain of the file. A
// written domain that is unknown ends the search, with no falling back to the zone.
TEST(BinkdConfigTest, PlacesARequestWhereBinkdLooksForIt) {
  TempDir dir;
  const std::string file = dir.Write("binkd.cfg", Config(dir));
  dir.Write("inc.cfg", Include());
  const BinkdConfig c = ReadBinkdConfig(file);
  const PlaceCase cases[] = {
      // the domain written after the address, an alias of it, any case
      {"21:1/100@fsxnet", "fsxnet", dir / "fsx net", 21, true},
      {"21:1/100@FSX", "fsxnet", dir / "fsx net", 21, true},
      {"2:5020/1234@fidonet", "fidonet", dir / "outb", 2, true},
      // the domain of the node line: zone 1 files under fidonet
      {"1:2/3", "fidonet", dir / "outb", 2, true},
      // the domain of the zone
      {"21:1/100", "fsxnet", dir / "fsx net", 21, true},
      {"21:3/4", "fsxnet", dir / "fsx net", 21, false},
      // no domain of that zone: the first
      {"7:1/1", "fidonet", dir / "outb", 2, false},
      // a point: its own line only; binkd calls no point by its boss's
      {"2:5020/77.5", "fidonet", dir / "outb", 2, true},
      {"2:5020/1234.3", "fidonet", dir / "outb", 2, false},
      {"2:5020/77.6", "fidonet", dir / "outb", 2, false},
      // 2D: the zone of our first address
      {"5020/1234", "fidonet", dir / "outb", 2, true},
      // a domain binkd does not have
      {"2:5020/1234@othernet", "", "", 0, true},
  };
  for (const PlaceCase& k : cases) {
    SCOPED_TRACE(k.address);
    const BinkdPlace p = c.PlaceOf(fido::ParseAddress(k.address));
    // No domain means a null pointer, with the name that was asked for kept for the message. That
    // name is fixed here, so another case with an empty domain would have to use othernet too.
    if (k.domain.empty()) {
      EXPECT_EQ(p.domain, nullptr);
      EXPECT_EQ(p.unknownDomain, "othernet");
    } else {
      // This has to stop the test, as the next line follows the pointer.
      ASSERT_NE(p.domain, nullptr);
      EXPECT_EQ(p.domain->name, k.domain);
      // The address comes back with the domain's own name: written @FSX, it returns as fsxnet.
      EXPECT_EQ(p.address.Domain, k.domain);
    }
    EXPECT_EQ(p.outbound, k.outbound);
    EXPECT_EQ(p.outboundZone, k.zone);
    EXPECT_EQ(p.called, k.called);
  }
  // The table expects 21:3/4 not to be called; turning on defnode alone, in a copy, changes that.
  BinkdConfig withDefnode = c;
  withDefnode.defnode = true;
  EXPECT_TRUE(withDefnode.Calls(fido::ParseAddress("21:3/4")));
}

// Debian's binkd.cfg has send-if-pwd: hold mail goes only to a node with
// a session password, which binkd may keep where we cannot read it.
TEST(BinkdConfigTest, HoldIsNeverSentWithoutAPasswordUnderSendIfPwd) {
  TempDir dir;
  const std::string nodes = "domain fidonet " + dir / "outb" +
                            " 2\naddress 2:5020/9999\nnode 2:5020/1 host.example secret\n"
                            "node 2:5020/2 host.example -\nnode 2:5020/3 host.example\n";
  struct Case {
    std::string what, extra, address;
    // True only where it is certain that no password exists. A doubt gives false, so mail is not
    // reported as stuck when it may go.
    bool never;
  } cases[] = {
      {"a password", "send-if-pwd\n", "2:5020/1", false},
      {"a password of -", "send-if-pwd\n", "2:5020/2", true},
      {"no password", "send-if-pwd\n", "2:5020/3", true},
      {"no node line", "send-if-pwd\n", "2:5020/4", true},
      {"without send-if-pwd", "", "2:5020/3", false},
      {"passwords in a file of their own", "send-if-pwd\npasswords " + dir / "pw" + "\n", "2:5020/3", false},
      {"an include we cannot read", "send-if-pwd\n", "2:5020/3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinkdConfig cfg = ReadBinkdConfig(dir.Write("binkd.cfg", nodes + c.extra));
    // The unread file is put into the parsed result directly. Like the passwords line, whose file
    // is never created, it means a password may exist out of our sight, so the answer is false for
    // a node that has none here.
    if (c.what == "an include we cannot read") cfg.unread.push_back(dir / "missing.inc");
    EXPECT_EQ(cfg.HoldNeverSent(fido::ParseAddress(c.address)), c.never);
  }
}

struct ErrorCase {
  std::string name;
  std::string text;
  std::string says;  // a part of the message
};

TEST(BinkdConfigTest, RefusesWhatItCannotReadWithTheFileAndLine) {
  TempDir dir;
  dir.Write("loop.cfg", "include loop.cfg\n");
  std::string many;
  for (int i = 0; i < 300; ++i) many += "include " + dir.Write("many" + std::to_string(i), "\n") + "\n";
  std::string big;
  for (int i = 0; i < 5; ++i)
    big += "include " + dir.Write("big" + std::to_string(i), std::string(1000000, '#')) + "\n";
  const std::string longWord(100000, 'x');
  std::string deep;
  // Twenty parts of 151 characters make a path of 3,020. That is within the limits of Linux for a
  // name and for a path, so the answer is a missing file and the long path reaches the message,
  // which has to shorten it.
  for (int i = 0; i < 20; ++i) deep += "/" + std::string(150, 'd');
  const ErrorCase cases[] = {
      {"domain without a zone", "domain fidonet /var/spool/ftn/outb\n", "line 1: domain NAME DIR ZONE"},
      {"domain of zone 0", "domain fidonet /var/spool/ftn/outb 0\n", "line 1: domain NAME DIR ZONE"},
      {"domain of a zone that is no number", "domain fidonet /o two\n", "line 1: domain NAME DIR ZONE"},
      {"alias of nothing", "\n\ndomain fido alias-for fidonet\n", "line 3: domain fidonet is not defined"},
      {"domain twice", "domain f /a 2\ndomain F /b 3\n", "line 2: domain F is given twice"},
      {"address that does not read", "address 2:5020/x\n", "line 1: \"2:5020/x\" is no address"},
      {"node without an address", "node -md\n", "line 1: node without an address"},
      {"stale time that does not read", "kill-old-bsy soon\n", "line 1: kill-old-bsy TIME"},
      {"include that is missing", "include nowhere.cfg\n", "nowhere.cfg: No such file or directory"},
      {"include that loops", "include loop.cfg\n", "includes itself"},
      {"stale time of nothing", "kill-old-bsy 0\n", "line 1: kill-old-bsy TIME"},
      {"stale time past any range", "kill-old-bsy 3000000000w3000000000w3000000000w\n",
       "line 1: kill-old-bsy TIME"},
      {"relative inbound", "\ninbound inb\n", "line 2: inbound \"inb\" is relative"},
      {"relative log", "LOG ../binkd.log\n", "line 1: LOG \"../binkd.log\" is relative"},
      {"too many includes", many, "line 256: include " + dir / "many255: more than 256 files"},
      {"too many bytes", big, "line 5: include " + dir / "big4: more than 4 MiB"},
      {"a long word", "address " + longWord + "\n",
       "line 1: \"" + longWord.substr(0, 64) + "...\" is no address"},
      {"a long include", "include " + longWord + "\n", "File name too long"},
      {"a long place", "include " + deep + "\n", "dd...: No such file or directory"},
  };
  for (const ErrorCase& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string file = dir.Write("binkd.cfg", k.text);
    try {
      ReadBinkdConfig(file);
      ADD_FAILURE() << "read without an error";
    } catch (const BinkdConfigError& e) {
      // Cut to 300 characters, so that a message that wrongly carried a 100,000-letter word would
      // not flood the test's output.
      EXPECT_NE(e.message.find(k.says), std::string::npos) << e.message.substr(0, 300);
      // The message stays on one line and short whatever the input, the longest words included.
      EXPECT_EQ(e.message.find('\n'), std::string::npos);
      EXPECT_LT(e.message.size(), 400u);
    }
  }
  EXPECT_THROW(ReadBinkdConfig(dir / "missing.cfg"), BinkdConfigError);
  EXPECT_THROW(ReadBinkdConfig(dir.path().string()), BinkdConfigError);
  // Never waited for, never read without end.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Opening a fifo that nobody writes to would block, and /dev/zero never ends, so the kind of
  // file has to be settled before its content is read.
  for (const std::string& name : {std::string("/dev/zero"), dir / "fifo"}) {
    SCOPED_TRACE(name);
    try {
      ReadBinkdConfig(name);
      ADD_FAILURE() << "read without an error";
    } catch (const BinkdConfigError& e) {
      EXPECT_EQ(e.message, name + " is not a regular file");
    }
  }
}

// A tree of includes, each file naming the next ten times, is read once
// a file: 13 files, not ten to the twelfth.
TEST(BinkdConfigTest, AFileIncludedAgainIsReadOnce) {
  TempDir dir;
  // Counting each inclusion would break the limit of 256 files early: 1 + 10 + 100 files are 111,
  // and the next level adds 1,000. Half of the includes are spelled with "./", so a file has to be
  // known by what it is and not by how its name is written.
  for (int i = 0; i < 13; ++i) {
    std::string text = "node 2:5020/" + std::to_string(100 + i) + " -\n";
    if (i < 12)
      for (int k = 0; k < 10; ++k)
        text += "include " + std::string(k % 2 ? "./" : "") + "f" + std::to_string(i + 1) + "\n";
    dir.Write("f" + std::to_string(i), text);
  }
  const BinkdConfig c = ReadBinkdConfig(dir / "f0");
  EXPECT_EQ(c.files.size(), 13u);
  EXPECT_EQ(c.nodes.size(), 13u);
}

// Debian's binkd.inc holds the session passwords and is binkd's alone
// (mode 0600): the operator, in binkd's group, may read binkd.cfg only.
TEST(BinkdConfigTest, AnIncludeOnlyBinkdMayReadIsLeftOut) {
  // The directory is opened to everyone below, as the child may run as nobody and still has to
  // reach both files.
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const std::string file =
      dir.Write("binkd.cfg", "domain fidonet /o 2\naddress 2:5020/9999.1\ninclude binkd.inc\n");
  const std::string inc = dir.Write("binkd.inc", "node 2:5020/1234 host secret\n");
  ::chmod(file.c_str(), 0644);
  ::chmod(inc.c_str(), 0600);
  // Giving up root cannot be undone, so the reading happens in a child, and the pipe brings its
  // result back for the parent to check.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on each path, so the test framework and the destructors of
  // objects copied by the fork do not run a second time. Its status tells why it ended: 2 when
  // root could not be given up, 3 when the include is readable after all, 4 when the result was
  // not written whole.
  if (child == 0) {
    // Root reads every file: the reader runs as nobody.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    if (::access(inc.c_str(), R_OK) == 0) ::_exit(3);
    std::string said;
    try {
      const BinkdConfig c = ReadBinkdConfig(file);
      // The result in one line: files read, the first unread one, the number of domains, and
      // whether 2:5020/4242 is called. No line read names that node, but the unread include might,
      // so "called" is expected.
      said = std::to_string(c.files.size()) + " " + (c.unread.empty() ? "" : c.unread.front()) + " " +
             std::to_string(c.domains.size()) + " " +
             (c.Calls(FidoAddress{2, 5020, 4242, 0, "fidonet"}) ? "called" : "passed by");
    } catch (const BinkdConfigError& e) {
      said = e.message;
    }
    const bool written = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(out[1]);
  std::string said;
  char buf[512];
  // The loop ends when no write end of the pipe is open, which is why the parent has closed its
  // own first. Reading comes before waitpid, so the child cannot hang on a full pipe.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the include is readable all the same";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Read without it; whether binkd has a node line for a BBS is then not known.
  EXPECT_EQ(said, "1 " + inc + " 1 called");
}

TEST(BinkdConfigTest, ReadsBinkdsTimes) {
  // Parts with units add up, so 1h30m is 3600 + 1800 seconds, and a bare number is seconds. The
  // sum must fit a signed 32-bit number: 3550w is 2,147,040,000 and fits, 3551w is 2,147,644,800
  // and does not. Zero is read here; kill-old-bsy is what refuses it.
  const std::pair<std::string, std::optional<std::chrono::seconds>> cases[] = {
      {"90", std::chrono::seconds(90)},
      {"2m", std::chrono::minutes(2)},
      {"12h", std::chrono::hours(12)},
      {"1d", std::chrono::hours(24)},
      {"1w", std::chrono::hours(168)},
      {"1h30m", std::chrono::minutes(90)},
      {"0", std::chrono::seconds(0)},
      {"", std::nullopt},
      {"h", std::nullopt},
      {"12x", std::nullopt},
      {"-5", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"2147483647", std::chrono::seconds(2147483647)},
      {"2147483648", std::nullopt},
      {"3550w", std::chrono::hours(3550 * 168)},
      {"3551w", std::nullopt},
      {"3000000000w3000000000w", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseBinkdTime(text), expected);
  }
}

// The stale time we take is the one binkd takes: binkd refuses 0 and a
// time past its range ("incorrect value"), and so do we at start.
TEST(BinkdConfigTest, TakesTheStaleTimesBinkdTakes) {
  if (std::system("binkd -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "binkd is not installed";
  TempDir dir;
  for (const char* time : {"12h", "1h30m", "90", "2147483647", "3550w", "0", "2147483648", "3551w",
                           "3000000000w3000000000w3000000000w", "12x"}) {
    SCOPED_TRACE(time);
    // Made anew in each round without harm: create_directories accepts a directory that exists.
    std::filesystem::create_directories(dir / "outb");
    std::filesystem::create_directories(dir / "inb");
    const std::string file = dir.Write("binkd.cfg", std::string(kBinkdNeeds) + "domain fidonet " +
                                                        dir / "outb" + " 2\naddress 2:5020/9999.1\ninbound " +
                                                        dir / "inb" + "\nkill-old-bsy " + time + "\n");
    bool ours = true;
    try {
      ReadBinkdConfig(file);
    } catch (const BinkdConfigError&) {
      ours = false;
    }
    const std::string command = "binkd -d '" + file + "' >/dev/null 2>&1";
    // binkd's exit status is its verdict on the file. The test compares acceptance alone; the
    // values read are checked in the test above.
    const bool binkds = std::system(command.c_str()) == 0;
    EXPECT_EQ(ours, binkds);
  }
}

}  // namespace
}  // namespace mailer
