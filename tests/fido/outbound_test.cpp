#include "fido/outbound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/signal.h"
#include "base/stop.h"
#include "tests/support/filesize.h"
#include "tests/support/tempdir.h"

namespace fido {
namespace {

namespace fs = std::filesystem;

#if !defined(__SANITIZE_ADDRESS__)
// The exit code of `work` run in a child whose address space is what this
// process maps already and `more` bytes: 2 when it throws (out of memory),
// -1 when the child cannot be had or does not exit.
int ExitWithin(std::size_t more, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + more;
    struct rlimit as = {limit, limit};
    if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(3);
    try {
      ::_exit(work());
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif
using namespace std::chrono_literals;
using testsupport::ReadAll;
using testsupport::TempDir;

// One level deep and kept as a set, so a comparison does not depend on directory order and also
// catches files that should not be there.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Net and node are four hex digits each: 5020 is 139c and 1234 is 04d2, giving 139c04d2. A point
// adds a .pnt directory and an eight-digit name, so point 5 is 00000005. A zone other than the
// second argument adds a suffix of at least three hex digits: 1 gives .001 and 4660 gives .1234.
// Zone 0 counts as the outbound's own zone.
TEST(NodeFilesTest, NamesOfNodesPointsAndZones) {
  struct Case {
    std::string what;
    std::string outbound;
    std::uint16_t zone;
    FidoAddress node;
    std::string dir, stem;
  } cases[] = {
      {"a node", "/o", 2, {2, 5020, 1234, 0}, "/o", "/o/139c04d2"},
      {"a point", "/o", 2, {2, 5020, 1234, 5}, "/o/139c04d2.pnt", "/o/139c04d2.pnt/00000005"},
      {"a point over 0xffff digits",
       "/o",
       2,
       {2, 1, 2, 0xabcd},
       "/o/00010002.pnt",
       "/o/00010002.pnt/0000abcd"},
      {"another zone", "/o", 2, {1, 2, 3, 0}, "/o.001", "/o.001/00020003"},
      {"a zone of four hex digits", "/o", 2, {4660, 2, 3, 0}, "/o.1234", "/o.1234/00020003"},
      {"net and node over 0x0fff", "/o", 2, {2, 0xffff, 0x1abc, 0}, "/o", "/o/ffff1abc"},
      {"a slash at the end", "/var/out/", 2, {2, 1, 1, 0}, "/var/out", "/var/out/00010001"},
      {"a node of zone 0 is in the base", "out", 2, {0, 1, 1, 0}, "out", "out/00010001"},
      {"another zone and a point",
       "o",
       1,
       {2, 5020, 1, 1},
       "o.002/139c0001.pnt",
       "o.002/139c0001.pnt/00000001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NodeFiles f = NodeFilesOf(c.outbound, c.zone, c.node);
    EXPECT_EQ(f.dir, c.dir);
    EXPECT_EQ(f.stem, c.stem);
    EXPECT_EQ(f.Request(), c.stem + ".req");
    EXPECT_EQ(f.Busy(), c.stem + ".bsy");
  }
}

// Words match whole and in any letter case, so "Crash" and "Holder" fall back to .flo. Where Hold
// stands beside Crsh or Direct, the other word wins.
TEST(FlavourTest, TheWordsOfTheAttributes) {
  struct Case {
    std::string attrib;
    std::string extension;
  } cases[] = {
      {"Pvt Loc FReq", ".flo"}, {"", ".flo"},       {"Pvt Crsh FReq", ".clo"}, {"crsh", ".clo"},
      {"Hold", ".hlo"},         {"Direct", ".dlo"}, {"DIRECT Loc", ".dlo"},    {"Crsh Hold", ".clo"},
      {"Hold Direct", ".dlo"},  {"Crash", ".flo"},  {"Holder", ".flo"},        {"\tHold\t", ".hlo"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowExtension(FlavourOf(c.attrib)), c.extension) << c.attrib;
}

// The outbound is a subdirectory of the temporary directory, so that the directories of other
// zones, named beside it (out.001), also land inside. Members are initialized in declaration
// order: out needs dir, and node needs out.
class Outbound : public testing::Test {
 protected:
  void SetUp() override { fs::create_directory(out); }
  std::string Read(const std::string& name) const { return ReadAll(out + "/" + name); }

  TempDir dir;
  const std::string out = dir / "out";
  // Zone 2 is passed as the outbound's own, so this node's files lie in out itself, as 139c04d2
  // with their suffixes.
  const NodeFiles node = NodeFilesOf(out, 2, {2, 5020, 1234, 0});
};

// A name counts as waiting if the first word of a line matches it in any letter case; the rest of
// the line plays no part, so "old.zip !pw" is not added beside OLD.ZIP. The returned list holds
// the names really written, without those skipped.
TEST_F(Outbound, RequestLinesAppendedOnceEach) {
  struct Case {
    std::string what;
    std::string existingName, existing;  // none when the name is empty
    std::vector<std::string> names;
    std::string result;
    std::vector<std::string> written;
  } cases[] = {
      {"a new file", "", "", {"A.ZIP", "B.ZIP"}, "A.ZIP\r\nB.ZIP\r\n", {"A.ZIP", "B.ZIP"}},
      {"its lines kept, a waiting name not again",
       "139c04d2.req",
       "OLD.ZIP\r\nA.ZIP !secret\r\n",
       {"a.zip", "B.ZIP"},
       "OLD.ZIP\r\nA.ZIP !secret\r\nB.ZIP\r\n",
       {"B.ZIP"}},
      {"a name asked twice is written once",
       "",
       "",
       {"A.ZIP", "B.ZIP", "A.ZIP"},
       "A.ZIP\r\nB.ZIP\r\n",
       {"A.ZIP", "B.ZIP"}},
      {"an upper-case name is the file appended to",
       "139C04D2.REQ",
       "OLD.ZIP\r\n",
       {"NEW.ZIP"},
       "OLD.ZIP\r\nNEW.ZIP\r\n",
       {"NEW.ZIP"}},
      {"a last line without its end",
       "139c04d2.req",
       "OLD.ZIP",
       {"NEW.ZIP"},
       "OLD.ZIP\r\nNEW.ZIP\r\n",
       {"NEW.ZIP"}},
      // A last line that ends in a lone LF or CR is completed to CR LF.
      {"LF lines of another program",
       "139c04d2.req",
       "OLD.ZIP\nX.ZIP\n",
       {"x.zip", "Y.ZIP"},
       "OLD.ZIP\nX.ZIP\r\nY.ZIP\r\n",
       {"Y.ZIP"}},
      {"a last line ending in a lone CR",
       "139c04d2.req",
       "OLD.ZIP\r",
       {"NEW.ZIP"},
       "OLD.ZIP\r\nNEW.ZIP\r\n",
       {"NEW.ZIP"}},
      {"a lone LF after a whole line",
       "139c04d2.req",
       "OLD.ZIP\r\n\n",
       {"NEW.ZIP"},
       "OLD.ZIP\r\n\r\nNEW.ZIP\r\n",
       {"NEW.ZIP"}},
      {"a file of one LF", "139c04d2.req", "\n", {"NEW.ZIP"}, "\r\nNEW.ZIP\r\n", {"NEW.ZIP"}},
      // A password and an update stamp stay on their name's line.
      {"a name with its password and stamp",
       "139c04d2.req",
       "OLD.ZIP\r\n",
       {"FILES !secret", "NODELIST.* +1700000000", "old.zip !pw"},
       "OLD.ZIP\r\nFILES !secret\r\nNODELIST.* +1700000000\r\n",
       {"FILES !secret", "NODELIST.* +1700000000"}},
      {"every name waiting already", "139c04d2.req", "A.ZIP\r\n", {"A.ZIP"}, "A.ZIP\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& n : Names(out)) fs::remove(out + "/" + n);
    if (!c.existingName.empty()) dir.Write("out/" + c.existingName, c.existing);
    EXPECT_EQ(AppendRequestFile(node, c.names), c.written);
    const std::string name = c.existingName.empty() ? "139c04d2.req" : c.existingName;
    // A single name in the listing shows that 139C04D2.REQ was extended and no lower-case twin
    // made, which a case-sensitive file system would allow.
    EXPECT_EQ(Names(out), std::set<std::string>{name});
    EXPECT_EQ(Read(name), c.result);
  }
}

TEST_F(Outbound, FlowFileCreatedEmptyAndOneThereLeftAsItIs) {
  TouchFlowFile(node, Flavour::Normal);
  EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.flo"});
  EXPECT_EQ(fs::file_size(out + "/139c04d2.flo"), 0u);

  dir.Write("out/139c04d2.clo", "^/files/outgoing.pkt\r\n");
  // Seeded in upper case: the touch for Hold must find it under that name and not create a
  // lower-case .hlo.
  dir.Write("out/139C04D2.HLO", "held\r\n");
  TouchFlowFile(node, Flavour::Crash);
  TouchFlowFile(node, Flavour::Hold);
  TouchFlowFile(node, Flavour::Normal);
  EXPECT_EQ(Read("139c04d2.clo"), "^/files/outgoing.pkt\r\n");
  EXPECT_EQ(Read("139C04D2.HLO"), "held\r\n");
  TouchFlowFile(node, Flavour::Direct);
  EXPECT_EQ(Names(out),
            (std::set<std::string>{"139c04d2.flo", "139c04d2.clo", "139C04D2.HLO", "139c04d2.dlo"}));
}

// Take returns no value once 120 ms have passed with the file still there. A failed attempt must
// leave the holder's text untouched and no file of its own behind.
TEST_F(Outbound, ALockHeldByAnotherIsWaitedForThenGivenUp) {
  dir.Write("out/139c04d2.bsy", "4242\n");
  EXPECT_FALSE(BusyLock::Take(node.Busy(), 120ms).has_value());
  EXPECT_EQ(Read("139c04d2.bsy"), "4242\n");
  EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.bsy"});
}

// With a limit of an hour, it is the callback that ends this wait: it answers false twice and true
// on the third call, and the count of 3 shows it is not asked again.
TEST_F(Outbound, TheWaitEndsWhenToldToStop) {
  dir.Write("out/139c04d2.bsy", "4242\n");
  int asked = 0;
  EXPECT_FALSE(
      BusyLock::Take(node.Busy(), std::chrono::hours(1), [&asked] { return ++asked == 3; }).has_value());
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(Read("139c04d2.bsy"), "4242\n");
}

TEST_F(Outbound, OurLockIsHeldForTheObjectsLifeOnly) {
  {
    std::optional<BusyLock> lock = BusyLock::Take(node.Busy(), 0ms);
    ASSERT_TRUE(lock.has_value());
    EXPECT_EQ(Read("139c04d2.bsy"), std::to_string(::getpid()) + "\n");
    // A second taker (another program) finds it held.
    EXPECT_FALSE(BusyLock::Take(node.Busy(), 0ms).has_value());
    // After the move the object in the optional no longer owns the file, so reset must leave the
    // lock in place; it goes when moved leaves the scope.
    BusyLock moved = std::move(*lock);
    lock.reset();
    EXPECT_TRUE(fs::exists(node.Busy()));
  }
  EXPECT_FALSE(fs::exists(node.Busy()));
  // Unwinding from a stop removes it too.
  try {
    std::optional<BusyLock> lock = BusyLock::Take(node.Busy(), 0ms);
    throw base::IoErrorStop{"x", EIO};
  } catch (const base::IoErrorStop&) {
  }
  EXPECT_TRUE(Names(out).empty());
}

// The mailer's locks are its .bsy and .csy in any letter case. One older
// than binkd's kill-old-bsy is stale: removed, and ours taken; without
// that setting none is stale, and the lock in the way is described.
TEST_F(Outbound, TheMailersLocksInAnyCaseAndStaleOnes) {
  // A process that has ended: its number names nobody.
  const pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  // Until it is waited for, an ended child keeps its number as a zombie and would still look like
  // a process.
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const std::string deadPid = std::to_string(gone) + "\n";
  const std::string ownPid = std::to_string(::getpid()) + "\n";
  using std::chrono::hours;
  // pid and pidRunning are what the holder description should say when the lock is not taken: the
  // number comes from the file's text, and an empty file gives 0 and not running. Rows with taken
  // set do not compare them.
  const struct Case {
    std::string what;
    std::string name, text;
    std::chrono::hours age;
    std::optional<std::chrono::seconds> staleAfter;
    bool taken;
    long pid;
    bool pidRunning;
  } cases[] = {
      {"binkd calling the node", "139c04d2.csy", ownPid, hours(0), std::nullopt, false, ::getpid(), true},
      {"a lock in upper case", "139C04D2.BSY", ownPid, hours(0), std::nullopt, false, ::getpid(), true},
      {"a calling lock in upper case", "139C04D2.CSY", "", hours(0), std::nullopt, false, 0, false},
      {"older than kill-old-bsy", "139c04d2.bsy", deadPid, hours(13), hours(12), true, 0, false},
      {"older than kill-old-bsy, upper case", "139C04D2.CSY", ownPid, hours(13), hours(12), true, 0, false},
      {"younger than kill-old-bsy", "139c04d2.bsy", ownPid, hours(11), hours(12), false, ::getpid(), true},
      {"without kill-old-bsy never stale", "139c04d2.bsy", deadPid, hours(240), std::nullopt, false, gone,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& n : Names(out)) fs::remove(out + "/" + n);
    dir.Write("out/" + c.name, c.text);
    // Age goes by the modification time, so the file is set back after writing: 13 hours is stale
    // against a limit of 12, 11 hours is not, nor is 240 hours without a limit.
    fs::last_write_time(out + "/" + c.name, fs::file_time_type::clock::now() - c.age);
    LockHolder holder;
    int waits = 0;
    LockRules rules;
    rules.others = {node.Calling()};
    rules.staleAfter = c.staleAfter;
    rules.holder = &holder;
    rules.waiting = [&waits] { ++waits; };
    std::optional<BusyLock> lock = BusyLock::Take(node.Busy(), 120ms, {}, rules);
    EXPECT_EQ(lock.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.bsy"});
      EXPECT_EQ(Read("139c04d2.bsy"), ownPid);
      EXPECT_EQ(waits, 0);
      continue;
    }
    EXPECT_EQ(Names(out), std::set<std::string>{c.name});
    EXPECT_EQ(Read(c.name), c.text);
    // The callback runs once for the whole wait, not at each new look during the 120 ms.
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(holder.name, out + "/" + c.name);
    EXPECT_GE(holder.age, c.age - std::chrono::minutes(1));
    EXPECT_EQ(holder.pid, c.pid);
    EXPECT_EQ(holder.pidRunning, c.pidRunning);
  }
}

// Ours is removed only while its name still names the file we made: a
// lock another program made in its place stays.
TEST_F(Outbound, OurLockIsRemovedOnlyWhileItIsOurs) {
  {
    std::optional<BusyLock> lock = BusyLock::Take(node.Busy(), 0ms);
    ASSERT_TRUE(lock.has_value());
    // Another file is about to take the name, so a destructor going by the name alone would delete
    // the mailer's lock.
    fs::remove(node.Busy());
    dir.Write("out/139c04d2.bsy", "4242\n");  // the mailer's now
  }
  EXPECT_EQ(Read("139c04d2.bsy"), "4242\n");
}

// What the program makes in the outbound has the mode the umask allows
// and the group of the directory it is made in, so that the mailer of
// that group (binkd as Debian's ftn) may lock, send and remove it.
TEST_F(Outbound, MadeWithTheUmasksModeInTheGroupOfTheirDirectory) {
  // A group that is not ours: root may give any; another user one of its
  // supplementary groups.
  gid_t group = 0;
  if (::geteuid() == 0) {
    group = 4242;
  } else {
    // With more than 64 groups getgroups returns -1; the loop then does not run, group stays 0 and
    // the test is skipped.
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i)
      if (groups[i] != ::getegid()) group = groups[i];
  }
  if (group == 0 || ::chown(out.c_str(), static_cast<uid_t>(-1), group) != 0)
    GTEST_SKIP() << "no group of another kind to give the outbound";
  struct Umask {
    // The umask belongs to the whole process; the destructor puts it back even when an ASSERT
    // returns early.
    mode_t old = ::umask(002);
    ~Umask() { ::umask(old); }
  } umask002;
  const NodeFiles point = NodeFilesOf(out, 2, {1, 5020, 1234, 7});  // another zone, a point
  // The second argument supplies the group: out.001 is made in the temporary directory, which was
  // not given the other group, yet the table below expects that group on it.
  MakeDirectories(point.dir, out);  // the zone's directory beside the outbound
  {
    std::optional<BusyLock> lock = BusyLock::Take(point.Busy(), 0ms);
    ASSERT_TRUE(lock.has_value());
    struct stat st;
    ASSERT_EQ(::stat(point.Busy().c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
  WriteRequest(point, {"A.ZIP"}, Flavour::Crash);
  const struct Made {
    std::string name;
    mode_t mode;
  } made[] = {
      {out + ".001", 0775},
      {out + ".001/139c04d2.pnt", 0775},
      {point.Request(), 0664},
      {point.stem + ".clo", 0664},
  };
  for (const Made& m : made) {
    SCOPED_TRACE(m.name);
    struct stat st;
    ASSERT_EQ(::stat(m.name.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, m.mode);
  }
}

// A group-writable outbound (Debian's, 2775 in group ftn): what we make
// there is writable by the group whatever the umask, as binkd of that
// group must open, send and remove it.
TEST_F(Outbound, InAGroupWritableOutboundWhatWeMakeIsTheGroupsWhateverTheUmask) {
  ASSERT_EQ(::chmod(out.c_str(), 02775), 0);
  struct Umask {
    mode_t old = ::umask(022);
    ~Umask() { ::umask(old); }
  } umask022;
  const NodeFiles point = NodeFilesOf(out, 2, {2, 5020, 1234, 7});
  MakeDirectories(point.dir, out);
  WriteRequest(point, {"A.ZIP"}, Flavour::Hold);
  {
    std::optional<BusyLock> lock = BusyLock::Take(point.Busy(), 0ms);
    ASSERT_TRUE(lock.has_value());
    struct stat st;
    ASSERT_EQ(::stat(point.Busy().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
  const struct {
    std::string name;
    mode_t mode;
  } made[] = {{point.dir, 02775}, {point.Request(), 0664}, {point.stem + ".hlo", 0664}};
  for (const auto& m : made) {
    SCOPED_TRACE(m.name);
    struct stat st;
    ASSERT_EQ(::stat(m.name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, m.mode);
  }
}

// A lock in the way gives an empty result, but one that cannot be created is thrown as a stop with
// the file and errno, here ENOENT for the absent directory.
TEST_F(Outbound, ALockThatCannotBeMadeStops) {
  const NodeFiles missing = NodeFilesOf(dir / "missing", 2, {2, 1, 1, 0});
  try {
    BusyLock::Take(missing.Busy(), 0ms);
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& e) {
    EXPECT_EQ(e.file, missing.Busy());
    EXPECT_EQ(e.error, ENOENT);
  }
}

// Zone 1 under an outbound of zone 2 needs three levels made: new, outbound.001 and 00020003.pnt.
// The second call must pass quietly over what exists.
TEST_F(Outbound, MissingDirectoriesAreCreated) {
  const NodeFiles point = NodeFilesOf(dir / "new/outbound", 2, {1, 2, 3, 4});
  MakeDirectories(point.dir);
  EXPECT_TRUE(fs::is_directory(dir / "new/outbound.001/00020003.pnt"));
  MakeDirectories(point.dir);  // already there
}

// A mailer running as another user of the group must enter the new
// directories: each gets the mode the umask allows and the group of the
// directory it is made in.
TEST_F(Outbound, NewDirectoriesTakeTheUmasksModeAndTheGroupOfTheirDirectory) {
  // A group other than ours for the outbound's directory, where we may give one.
  gid_t group = ::getegid();
  std::vector<gid_t> ours(64);
  const int n = ::getgroups(static_cast<int>(ours.size()), ours.data());
  for (int i = 0; i < n; ++i)
    if (ours[static_cast<std::size_t>(i)] != group) group = ours[static_cast<std::size_t>(i)];
  // Root may give a group it is not a member of, so one is made up when the loop has found no
  // other.
  if (group == ::getegid() && ::geteuid() == 0) group = ::getegid() + 4242;
  // The modes are 0777 less the umask: 022 leaves 0755 and 077 leaves 0700.
  const struct { mode_t umask, mode; } cases[] = {{002, 0775}, {022, 0755}, {077, 0700}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
    const TempDir base;
    ASSERT_EQ(::chmod(base.path().c_str(), 0755), 0);
    // Where the chown is refused or no other group was found, the modes are still checked and the
    // group is left out.
    const bool otherGroup =
        ::chown(base.path().c_str(), static_cast<uid_t>(-1), group) == 0 && group != ::getegid();
    const NodeFiles point = NodeFilesOf(base / "outbound", 2, {1, 2, 3, 4});
    const mode_t old = ::umask(c.umask);
    MakeDirectories(point.dir);
    ::umask(old);
    for (const std::string& made : {base / "outbound.001", point.dir}) {
      SCOPED_TRACE(made);
      struct stat st;
      ASSERT_EQ(::stat(made.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
      if (otherGroup) {
        EXPECT_EQ(st.st_gid, group);
      }
    }
  }
}

TEST_F(Outbound, AnOutboundThatCannotBeCreatedStops) {
  dir.Write("file", "a file, not a directory");
  // In both rows the stop names the plain file in the way, not the path asked for beneath it, and
  // gives ENOTDIR even where that file is the last part of the path.
  struct Case {
    std::string dir, failed;
    int error;
  } cases[] = {
      {dir / "file/out", dir / "file", ENOTDIR},
      {dir / "file", dir / "file", ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    try {
      MakeDirectories(c.dir);
      FAIL() << "no stop";
    } catch (const base::IoErrorStop& e) {
      EXPECT_EQ(e.file, c.failed);
      EXPECT_EQ(e.error, c.error);
    }
  }
  EXPECT_EQ(ReadAll(dir / "file"), "a file, not a directory");
}

TEST_F(Outbound, AnOutboundInADirectoryClosedToUsStops) {
  fs::create_directory(dir / "closed");
  fs::permissions(dir / "closed", fs::perms::owner_read | fs::perms::owner_exec);
  if (::access((dir / "closed").c_str(), W_OK) == 0) GTEST_SKIP() << "root passes permission bits";
  try {
    // Two levels are absent; the stop must name the upper one, out.002, where creation fails
    // first.
    MakeDirectories(dir / "closed/out.002/00010001.pnt");
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& e) {
    EXPECT_EQ(e.file, dir / "closed/out.002");
    EXPECT_EQ(e.error, EACCES);
  }
  EXPECT_TRUE(Names(dir / "closed").empty());
}

// A file-size limit stands for a full disk: the request file is put back
// byte for byte (a lone LF written over comes back), nothing of the new
// lines stays, a request file made for them is gone, and so is the flow
// file made for them.
TEST_F(Outbound, AFullDiskPutsTheRequestFileBackByteForByte) {
  const std::string big(1000, 'x');
  const struct Case {
    std::string what;
    std::string old;  // empty: no request file before
  } cases[] = {
      {"whole lines", "OLD.ZIP\r\n" + big + "\r\n"},
      {"a last line ending in LF", "OLD.ZIP\r\n" + big + "\n"},
      {"a last line ending in CR", "OLD.ZIP\r\n" + big + "\r"},
      {"a last line without its end", "OLD.ZIP\r\n" + big},
      {"no request file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& n : Names(out)) fs::remove(out + "/" + n);
    if (!c.old.empty()) dir.Write("out/139c04d2.req", c.old);
    // Four bytes beyond the old size let the write begin and then fail partway, since FIRST.ZIP
    // with its CR LF is 11 bytes. In the first row 1011 bytes give a limit of 1015, so part of a
    // line has to be taken back.
    testsupport::FileSizeLimit limit(c.old.size() + 4);
    ASSERT_TRUE(limit.ok());
    int error = 0;
    std::string file;
    try {
      WriteRequest(node, {"FIRST.ZIP", "SECOND.ZIP", "THIRD.ZIP"}, Flavour::Crash);
    } catch (const base::IoErrorStop& e) {
      error = e.error;
      file = e.file;
    }
    limit.Lift();
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(file, out + "/139c04d2.req");
    if (c.old.empty()) {
      EXPECT_TRUE(Names(out).empty());
    } else {
      EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.req"});
      EXPECT_EQ(Read("139c04d2.req"), c.old);
    }
  }
}

// Where the flow file cannot be made, nothing goes into the request file:
// never a request without its poll. Run as a user the permission bits
// hold (root's child drops to nobody).
TEST_F(Outbound, NoFlowFileMeansNoNewRequestLines) {
  const std::string old = "OLD.ZIP\r\n";
  dir.Write("out/139c04d2.req", old);
  // The request file itself stays writable to the child, so its unchanged text shows that the flow
  // file comes first, not that the write was refused.
  fs::permissions(out + "/139c04d2.req", fs::perms::all);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
  // Read and search without write: existing files can be opened, but no new one created, which is
  // what stops the flow file.
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                           fs::perms::others_exec | fs::perms::group_read | fs::perms::group_exec);
  // A process that gives up root cannot take it back, so the call runs in a child. Its exit status
  // tells the outcome: 0 the expected stop, 1 no stop, 2 a stop with other details, 3 or 4 a skip.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first; after setuid the process no longer has the right to do it.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    if (::access(out.c_str(), W_OK) == 0) ::_exit(4);  // the bits do not hold
    try {
      WriteRequest(node, {"NEW.ZIP"}, Flavour::Normal);
    } catch (const base::IoErrorStop& e) {
      ::_exit(e.error == EACCES && e.file == out + "/139c04d2.flo" ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::permissions(out, fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4)
    GTEST_SKIP() << "cannot run where the permission bits hold";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("139c04d2.req"), old);
  EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.req"});
}

// The request file is read in blocks: a huge one needs no more memory
// than a small one, and a stop signal ends the reading.
TEST_F(Outbound, AHugeRequestFileIsReadInBlocksAndAStopSignalEndsIt) {
  const std::string name = out + "/139c04d2.req";
  {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 29), 0);  // 512 MiB of NULs, sparse
    ::close(fd);
  }
  {
    struct Reset {
      ~Reset() { base::NoteStopSignal(0); }
    } reset;
    base::NoteStopSignal(SIGTERM);
    EXPECT_THROW(AppendRequestFile(node, {"A.ZIP"}), base::Interrupted);
  }
  EXPECT_EQ(fs::file_size(name), std::uintmax_t{1} << 29);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit and the sanitizer do not mix";
#else
  // A fourth of the file.
  EXPECT_EQ(
      ExitWithin(
          std::size_t{128} << 20,
          [&] { return AppendRequestFile(node, {"A.ZIP"}) == std::vector<std::string>{"A.ZIP"} ? 0 : 1; }),
      0);
  // Completed to CR LF, then the name.
  EXPECT_EQ(fs::file_size(name), (std::uintmax_t{1} << 29) + 9);
#endif
}

TEST_F(Outbound, ARequestFileThatIsNoRegularFileStops) {
  // Opening a FIFO can block until its other end is opened; the call must come back with EINVAL
  // instead.
  ASSERT_EQ(::mkfifo((out + "/139c04d2.req").c_str(), 0600), 0);
  // The link's target does not exist. ELOOP shows that the link itself was refused, and the last
  // check that nothing was created through it.
  fs::create_symlink(dir / "elsewhere", out + "/00010001.req");
  struct Case {
    NodeFiles node;
    int error;
  } cases[] = {{node, EINVAL}, {NodeFilesOf(out, 2, {2, 1, 1, 0}), ELOOP}};
  for (const Case& c : cases) {
    try {
      AppendRequestFile(c.node, {"A.ZIP"});
      FAIL() << "no stop";
    } catch (const base::IoErrorStop& e) {
      EXPECT_EQ(e.file, c.node.Request());
      EXPECT_EQ(e.error, c.error);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

// A line of any length is taken out in blocks: a huge one needs no more
// memory than a short one.
TEST_F(Outbound, AHugeLineIsTakenOutOfTheRequestFileInBlocks) {
  const std::string name = out + "/139c04d2.req";
  constexpr off_t kHuge = off_t{192} << 20;
  {
    const std::string start = "A.ZIP\r\nB.ZIP ";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    ASSERT_EQ(::ftruncate(fd, kHuge), 0);  // the rest of the line NULs, sparse
    ::close(fd);
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit and the sanitizer do not mix";
#else
  // A third of the line.
  EXPECT_EQ(ExitWithin(std::size_t{64} << 20,
                       [&] {
                         const Removal r = RemoveFromRequestFile(name, "B.ZIP");
                         return r.found && !r.emptied && r.problem.empty() ? 0 : 1;
                       }),
            0);
  ASSERT_EQ(fs::file_size(name), 7u);
  EXPECT_EQ(ReadAll(name), "A.ZIP\r\n");
#endif
}

TEST(RequestFileNamesTest, TheFirstWordOfEachLine) {
  // Blanks before a name are dropped, an empty line gives no entry, and a line may end in CR LF,
  // LF or nothing.
  EXPECT_EQ(RequestFileNames("A.ZIP\r\n  B.ZIP !pw\r\n\r\nC.ZIP $\nD.ZIP"),
            (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}));
  EXPECT_TRUE(RequestFileNames("").empty());
}

TEST_F(Outbound, TheNamesWaitingInARequestFile) {
  const std::string req = dir.Write("out/139c04d2.req", "a.zip !pw\r\n\r\n  B.ZIP +1700000000\nc.Zip\rD.ZIP");
  EXPECT_EQ(WaitingNames(req), (std::unordered_set<std::string>{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}));
  EXPECT_TRUE(WaitingNames(dir / "out/missing.req").empty());
  EXPECT_TRUE(WaitingNames(out).empty());  // a directory
}

// Del takes one name out: every other byte stays, a file left without a
// name goes, and the mailer's group and mode stay whatever the umask.
TEST_F(Outbound, ANameTakenOutOfTheRequestFile) {
  const struct Case {
    std::string what, before, name, after;
    bool found, emptied;
  } cases[] = {
      {"among others", "A.ZIP\r\nb.zip !pw\r\nC.ZIP\r\n", "B.ZIP", "A.ZIP\r\nC.ZIP\r\n", true, false},
      {"every line of it", "B.ZIP\nA.ZIP\r\nB.ZIP +1700000000\n", "b.zip", "A.ZIP\r\n", true, false},
      {"the last line, without an end", "A.ZIP\nB.ZIP", "B.ZIP", "A.ZIP\n", true, false},
      {"a lone LF kept as it is", "A.ZIP\nB.ZIP\r\nC.ZIP", "B.ZIP", "A.ZIP\nC.ZIP", true, false},
      {"lines ending in a lone CR", "A.ZIP\rB.ZIP\rC.ZIP\r", "B.ZIP", "A.ZIP\rC.ZIP\r", true, false},
      {"a CR, then the LF in the next line", "A.ZIP\r\nB.ZIP\r\r\nC.ZIP", "C.ZIP", "A.ZIP\r\nB.ZIP\r\r\n",
       true, false},
      {"the only name", "B.ZIP\r\n\r\n", "B.ZIP", "", true, true},
      {"a name not there", "A.ZIP\r\n", "B.ZIP", "A.ZIP\r\n", false, false},
      {"a long line of another name kept whole", "A.ZIP " + std::string(10000, 'x') + "\r\nB.ZIP\r\n",
       "B.ZIP", "A.ZIP " + std::string(10000, 'x') + "\r\n", true, false},
      {"a long line of the name taken out whole", "B.ZIP !" + std::string(10000, 'p') + "\r\nA.ZIP\n",
       "B.ZIP", "A.ZIP\n", true, false},
      {"a long line whose CR ends its first bytes", "A.ZIP" + std::string(4090, 'y') + "\r\nB.ZIP", "B.ZIP",
       "A.ZIP" + std::string(4090, 'y') + "\r\n", true, false},
      {"a long blank line is no name", "B.ZIP\r\n" + std::string(10000, ' ') + "\r\n", "B.ZIP", "", true,
       true},
  };
  struct Umask {
    mode_t old = ::umask(077);
    ~Umask() { ::umask(old); }
  } umask077;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string req = dir.Write("out/139c04d2.req", c.before);
    ASSERT_EQ(::chmod(req.c_str(), 0664), 0);
    const Removal r = RemoveFromRequestFile(req, c.name);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.found, c.found);
    EXPECT_EQ(r.emptied, c.emptied);
    EXPECT_EQ(Names(out), c.emptied ? std::set<std::string>{} : std::set<std::string>{"139c04d2.req"});
    if (c.emptied) continue;
    EXPECT_EQ(ReadAll(req), c.after);
    struct stat st;
    ASSERT_EQ(::stat(req.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
  }
  const Removal missing = RemoveFromRequestFile(dir / "out/missing.req", "A.ZIP");
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.problem, dir / "out/missing.req" + ": No such file or directory");
}

}  // namespace
}  // namespace fido
