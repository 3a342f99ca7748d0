// Faults met by the built program in a real terminal: directories it
// cannot write, a file-size limit, files that are FIFOs or directories,
// stop signals in the middle of a request, a resize, hostile bytes and a
// huge line. Each run must end with a clear message or keep working, with
// the terminal given back, the swap file gone, no message file partial or
// replaced, and nothing already written lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/tmux.h"
#include "tests/support/archives.h"
#include "tests/support/lists.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using e2e::ColText;
using e2e::Columns;
using e2e::Row;
using e2e::Wrapped;
using testsupport::FileList;
using testsupport::NumberedLines;
using testsupport::ReadAll;

constexpr const char* kSwap = "TmpView.$$$";
constexpr const char* kSession = "f";

// What the kernel says a process sleeps in ("0" while it runs).
std::string WaitChannel(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::string s;
  std::getline(in, s);
  return s;
}

int PeakMemoryKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::atoi(line.c_str() + 6);
  return -1;
}

// The command prefix under which permission bits hold for the program.
// Root passes them by its capabilities, so it runs the program without
// them (setpriv drops them from the bounding set, and so from the exec).
std::optional<std::string> Unprivileged() {
  if (::geteuid() != 0) return std::string();
  static const bool usable =
      e2e::RunProgram({"setpriv", "--bounding-set=-dac_override,-dac_read_search", "true"}).status == 0;
  if (!usable) return std::nullopt;
  return std::string("setpriv --bounding-set=-dac_override,-dac_read_search ");
}

class Fault : public e2e::ProgramTest {
 protected:
  Fault() : ProgramTest(kSession) {}

  void SetUp() override {
    ProgramTest::SetUp();
    fs::create_directory(netMail);
  }

  // Directories a test closed are opened again, so they can be removed.
  void TearDown() override {
    std::error_code ec;
    for (const std::string& d : {dir.path().string(), netMail, dir / "closed"})
      fs::permissions(d, fs::perms::owner_all, fs::perm_options::add, ec);
  }

  void Configure(const std::string& more = "") {
    dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nNetMail " + netMail +
                                 "\r\nBBSList " + log + "\r\nFlag " + flag + "\r\n" + more);
    dir.Write("zembrik.lst", "");
  }

  // A configuration whose `keyword` names `place` (the request log beside
  // it), an empty BBS list and a list of three files.
  void ConfigureWithPlace(const std::string& keyword, const std::string& place) {
    dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\n" + keyword + " " + place +
                                 "\r\nBBSList " + log + "\r\n");
    dir.Write("zembrik.lst", "");
    dir.Write("list.txt", FileList(3));
  }

  // `command` in the wrapping shell, the pane's title set first: a test
  // sees that nothing of the program changes it.
  static constexpr const char* kTitle = "fault-test-title";
  static std::string Titled(const std::string& command) {
    return "printf '\\033]2;" + std::string(kTitle) + "\\033\\\\'; " + Wrapped(command);
  }

  // Text expected at a row and column of the screen.
  struct Shown {
    int row, col;
    std::string text;
  };
  // The screen once it shows all of `shown` (a screen is drawn from the
  // top down, so a test waits for the rows it reads, not just the top).
  std::vector<std::string> WaitToShow(const std::vector<Shown>& shown) {
    auto rows = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) {
      for (const Shown& s : shown)
        if (Columns(Row(r, s.row), s.col, static_cast<int>(e2e::CellsOf(s.text).size())) != s.text)
          return false;
      return true;
    });
    std::string what;
    for (const Shown& s : shown) what += "row " + std::to_string(s.row) + ": " + s.text + "\n";
    EXPECT_TRUE(rows.has_value()) << "waiting for\n" << what << "seen:\n" << tmux.LastSeen();
    return rows.value_or(std::vector<std::string>{});
  }

  // The normal screen once the wrapping shell has had its say, without
  // its last line. A resize may have pushed blank rows of the normal
  // screen into its history: they are dropped.
  // tmux also keeps rows of the program's screen that a shrink took off,
  // and joins the first line after them: the transcript starts at the
  // wrapping shell's first word.
  std::vector<std::string> WaitForExitLine() {
    std::vector<std::string> lines = ProgramTest::WaitForExitLine();
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.size() >= 11 && l.compare(l.size() - 11, 11, "BEFORE-MARK") == 0;
    });
    if (first != lines.end()) {
      lines.erase(lines.begin(), first);
      lines.front() = "BEFORE-MARK";
    }
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    return lines;
  }

  // The normal screen holds exactly `lines`, the terminal is as it was,
  // the swap file is gone.
  void ExpectOrderlyEnd(const std::vector<std::string>& lines) {
    EXPECT_EQ(WaitForExitLine(), lines);
    // Mouse reporting off again too.
    EXPECT_EQ(
        tmux.Query(kSession,
                   "#{alternate_on} #{cursor_flag} #{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"),
        "0 1 000");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kSwap))) << "swap file left behind";
  }

  // The program started on a new FIFO, waiting for a writer to open it.
  void StartOnFifo(const std::string& fifo, int& pid) {
    Configure();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(tmux.Start(kSession, dir.path().string(),
                           Wrapped("./zembrik " + fs::path(fifo).filename().string())));
    pid = ProgramPid();
    ASSERT_TRUE(WaitForKernelWait(pid, "partner"));
  }

  int ProgramPid() {
    const int pid = e2e::ProgramPid(tmux, kSession);
    EXPECT_GT(pid, 0) << "the program did not start";
    return pid;
  }

  // Waits until the program sleeps in a kernel wait whose name holds `what`.
  bool WaitForKernelWait(int pid, std::string_view what) {
    std::string seen;
    const bool ok = e2e::WaitUntil([&] { return (seen = WaitChannel(pid)).find(what) != std::string::npos; });
    if (!ok) std::cerr << "the program waits in " << seen << ", not in " << what << "\n";
    return ok;
  }

  std::vector<std::string> NetMailFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(netMail)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // A whole message: the header, the text and its end.
  static void ExpectWholeMessage(const std::string& bytes, const std::string& subject) {
    ASSERT_GT(bytes.size(), 190u);
    EXPECT_EQ(SubjectOf(bytes), subject);
    EXPECT_TRUE(bytes.ends_with(std::string("\r\0", 2)));
  }
  static std::string SubjectOf(const std::string& bytes) {
    const std::string field = bytes.substr(72, 72);
    return field.substr(0, field.find('\0'));
  }

  // Whether the flag file is there with its line: it is made empty first
  // and written after, so being there is not yet being done.
  bool FlagWritten() const {
    return fs::exists(flag) && ReadAll(flag).find(" - create Zembrik ") != std::string::npos;
  }

  const std::string netMail = dir / "netmail";
  const std::string log = dir / "zembrik.frq";
  const std::string flag = dir / "netmail.flg";
};

// --- the NetMail directory ---
// (A missing one: request_e2e_test, AMissingNetMailDirectoryRefusesAndTheRunGoesOn.)

TEST_F(Fault, ReadOnlyNetMailRefusesAndKeepsWhatItHolds) {
  const auto prefix = Unprivileged();
  if (!prefix) GTEST_SKIP() << "root, and setpriv cannot drop the capabilities that pass permission bits";
  const std::string earlier = "an earlier message";
  dir.Write("netmail/2.msg", earlier);
  fs::permissions(netMail, fs::perms::owner_read | fs::perms::owner_exec);
  Configure();
  dir.Write("list.txt", FileList(5));
  StartOn(Wrapped(*prefix + "./zembrik list.txt"));
  tmux.Keys(kSession, {"Down", "Space", "Space"});
  AtLine(4);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Permission denied: ")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  // Marked lines were not requested: the question, and Esc ends all the same.
  ASSERT_TRUE(tmux.WaitForText(kSession, "not requested:")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  fs::permissions(netMail, fs::perms::owner_all);
  EXPECT_EQ(NetMailFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(ReadAll(netMail + "/2.msg"), earlier);
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(flag));
}

// A configuration that is there but cannot be opened is named; no way to
// begin is offered, whose copy would put the examples in its place.
TEST_F(Fault, AConfigurationThatCannotBeOpenedOffersNoWayToBegin) {
  const auto prefix = Unprivileged();
  if (!prefix) GTEST_SKIP() << "root, and setpriv cannot drop the capabilities that pass permission bits";
  Configure();
  fs::permissions(dir / "zembrik.cfg", fs::perms::owner_write);
  dir.Write("list.txt", FileList(5));
  const e2e::ProgramResult r =
      e2e::RunProgram({"sh", "-c", *prefix + "./zembrik list.txt </dev/null"}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "♦ Not open ./zembrik.cfg\n");
}

// An outbound we may not write in: G refuses with the cause, nothing is
// made there, and the marks wait for the G that can write them.
TEST_F(Fault, ReadOnlyOutboundRefusesAndKeepsTheMarks) {
  const auto prefix = Unprivileged();
  if (!prefix) GTEST_SKIP() << "root, and setpriv cannot drop the capabilities that pass permission bits";
  const std::string outbound = dir / "outb";
  fs::create_directory(outbound);
  fs::permissions(outbound, fs::perms::owner_read | fs::perms::owner_exec);
  Configure("Outbound " + outbound + "\r\n");
  dir.Write("list.txt", FileList(5));
  StartOn(Wrapped(*prefix + "./zembrik list.txt"));
  tmux.Keys(kSession, {"Down", "Space", "Space"});
  AtLine(4);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Permission denied: ")) << tmux.LastSeen();
  EXPECT_TRUE(fs::is_empty(outbound));
  EXPECT_FALSE(fs::exists(log));
  EXPECT_FALSE(fs::exists(flag));
  fs::permissions(outbound, fs::perms::owner_all);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " 2 files requested from 2:5020/1234: outbound, normal"))
      << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_EQ(ReadAll(outbound + "/139c04d2.req"), "FILE1.ZIP\r\nFILE2.ZIP\r\n");
  EXPECT_TRUE(fs::exists(log));
}

// A name holding control bytes (here a Binkd value that would clear the
// screen, reset the terminal and ring the bell) is shown in the error line
// with their PC glyphs; none reaches the terminal.
TEST_F(Fault, ControlBytesInAnErrorLineShowAsGlyphs) {
  const std::string gone = dir /
                           "gone\x1b[2J\x07\x0e\x1b"
                           "c";
  ConfigureWithPlace("Binkd", gone);
  // Refused before the screen is taken.
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Titled("./zembrik list.txt")));
  ExpectOrderlyEnd({"BEFORE-MARK", "zembrik: Binkd " + dir / "gone←[2J•♫←c: No such file or directory",
                    "EXIT=1", "MODES-KEPT"});
  EXPECT_EQ(tmux.Query(kSession, "#{pane_title}"), kTitle);
}

// The same in the notice of a refused request, on the screen.
TEST_F(Fault, ControlBytesInARefusalShowAsGlyphs) {
  const std::string gone = dir /
                           "g\x1b[2J\x07\x0e\x1b"
                           "c";
  ConfigureWithPlace("NetMail", gone);
  StartOn(Titled("./zembrik list.txt"));
  tmux.Keys(kSession, {"Down", "Space"});
  AtLine(3);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "g←[2J•♫←c/2.msg")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  // Marked lines were not requested: the question, and Esc ends all the same.
  ASSERT_TRUE(tmux.WaitForText(kSession, "not requested:")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_EQ(tmux.Query(kSession, "#{pane_title}"), kTitle);
}

// A file-size limit stands for a full disk. The shell leaves SIGXFSZ at
// its default, which would kill the program: it must ignore it itself.
TEST_F(Fault, FileSizeLimitRefusesAndKeepsTheMessagesWritten) {
  Configure();
  dir.Write("list.txt", FileList(6, "long enough to make four of them pass 512 bytes"));
  StartOn(Wrapped("(ulimit -f 1; exec ./zembrik list.txt)"));
  // One file first: a message below the limit of 512 bytes.
  tmux.Keys(kSession, {"Down", "Space"});
  AtLine(3);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return FlagWritten(); })) << tmux.LastSeen();
  const std::string first = ReadAll(netMail + "/2.msg");
  ASSERT_LT(first.size(), 512u);
  const std::string flagText = ReadAll(flag);
  // Then four, whose message passes it.
  tmux.Keys(kSession, {"Space", "Space", "Space", "Space"});
  AtLine(7);
  tmux.Keys(kSession, {"G"});

  ASSERT_TRUE(tmux.WaitForText(kSession, " File too large: ")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  // Marked lines were not requested: the question, and Esc ends all the same.
  ASSERT_TRUE(tmux.WaitForText(kSession, "not requested:")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_EQ(NetMailFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(ReadAll(netMail + "/2.msg"), first);
  ExpectWholeMessage(first, "FILE1.ZIP ");
  EXPECT_EQ(ReadAll(flag), flagText);
  // The log holds the first file's line only: nothing of the refused
  // message was logged.
  const std::string logText = ReadAll(log);
  EXPECT_EQ(logText, "FILE1.ZIP    [0000] long enough to make four of them pass 512 bytes 1\r\n") << logText;
}

// --- the request log and the flag file ---

TEST_F(Fault, LogThatIsAFifoNobodyReadsLeavesTheRequestGoingOn) {
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  Configure();
  dir.Write("list.txt", FileList(5));
  StartOn(Wrapped("./zembrik list.txt"));
  tmux.Keys(kSession, {"Down", "Space", "Space"});
  AtLine(4);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return FlagWritten(); })) << tmux.LastSeen();
  EXPECT_EQ(NetMailFiles(), std::vector<std::string>{"2.msg"});
  ExpectWholeMessage(ReadAll(netMail + "/2.msg"), "FILE1.ZIP FILE2.ZIP ");
  // Still working.
  tmux.Keys(kSession, {"Down"});
  AtLine(5);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_TRUE(fs::is_fifo(log));
}

TEST_F(Fault, LogAndFlagInAReadOnlyDirectoryLeaveTheRequestGoingOn) {
  const auto prefix = Unprivileged();
  if (!prefix) GTEST_SKIP() << "root, and setpriv cannot drop the capabilities that pass permission bits";
  const std::string closed = dir / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
  dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nNetMail " + netMail +
                               "\r\nBBSList " + closed + "/zembrik.frq\r\nFlag " + closed +
                               "/netmail.flg\r\n");
  dir.Write("zembrik.lst", "");
  dir.Write("list.txt", FileList(5));
  StartOn(Wrapped(*prefix + "./zembrik list.txt"));
  tmux.Keys(kSession, {"Down", "Space", "Space"});
  AtLine(4);
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return NetMailFiles() == std::vector<std::string>{"2.msg"}; }));
  tmux.Keys(kSession, {"Down"});
  AtLine(5);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  ExpectWholeMessage(ReadAll(netMail + "/2.msg"), "FILE1.ZIP FILE2.ZIP ");
  EXPECT_TRUE(fs::is_empty(closed));
  fs::permissions(closed, fs::perms::owner_all);
}

// --- the swap file ---

// The swap file goes to $XDG_RUNTIME_DIR, else $TMPDIR, when the current
// directory cannot take it; the run goes on as ever.
std::string WithRuntimeDir(const fs::path& run, const std::string& command) {
  return "XDG_RUNTIME_DIR=" + run.string() + " TMPDIR=/nonexistent-zembrik-test " + command;
}

TEST_F(Fault, SwapFileOfAReadOnlyDirectoryGoesToTheRuntimeDirectory) {
  const auto prefix = Unprivileged();
  if (!prefix) GTEST_SKIP() << "root, and setpriv cannot drop the capabilities that pass permission bits";
  Configure();
  dir.Write("list.gz", testsupport::Gzipped(NumberedLines(5)));
  const fs::path run = dir / "run";
  fs::create_directory(run);
  fs::permissions(run, fs::perms::all);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  ASSERT_TRUE(
      tmux.Start(kSession, dir.path().string(), Wrapped(WithRuntimeDir(run, *prefix + "./zembrik list.gz"))));
  AtLine(1);
  EXPECT_EQ(e2e::SwapFilesIn(run).size(), 1u);
  EXPECT_FALSE(fs::exists(dir / kSwap));
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_TRUE(e2e::SwapFilesIn(run).empty());
  fs::permissions(dir.path(), fs::perms::owner_all);
}

// A name the swap file cannot take, or may not take over: whatever has the
// name is left as it was, byte for byte and its mode too, and the swap
// file is made in the runtime directory.
enum class SwapName { DanglingLink, Directory, HardLink, OtherUsersFile };

std::string NameOf(SwapName n) {
  switch (n) {
    case SwapName::DanglingLink: return "DanglingLink";
    case SwapName::Directory: return "Directory";
    case SwapName::HardLink: return "HardLinkToAnotherFile";
    case SwapName::OtherUsersFile: return "AnotherUsersWritableFile";
  }
  return "";
}

void PrintTo(SwapName n, std::ostream* os) { *os << NameOf(n); }

class FaultSwapName : public Fault, public testing::WithParamInterface<SwapName> {};

TEST_P(FaultSwapName, CannotBeCreatedAndIsLeftAsItWas) {
  const fs::path swap = dir / kSwap;
  switch (GetParam()) {
    case SwapName::DanglingLink: fs::create_symlink(dir / "elsewhere", swap); break;
    case SwapName::Directory: fs::create_directory(swap); break;
    case SwapName::HardLink:
      dir.Write("other.txt", "another file's lines\r\n");
      fs::permissions(dir / "other.txt",
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      fs::create_hard_link(dir / "other.txt", swap);
      break;
    case SwapName::OtherUsersFile:
      if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
      dir.Write(kSwap, "their swap file");
      fs::permissions(swap, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write | fs::perms::others_read);
      ASSERT_EQ(::chown(swap.c_str(), 65534, 65534), 0);
      break;
  }
  struct stat before {};
  ::lstat(swap.c_str(), &before);
  const std::string bytes = fs::is_regular_file(fs::symlink_status(swap)) ? ReadAll(swap) : "";
  Configure();
  dir.Write("list.gz", testsupport::Gzipped(NumberedLines(5)));
  const fs::path run = dir / "run";
  fs::create_directory(run);
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped(WithRuntimeDir(run, "./zembrik list.gz"))));
  AtLine(1);
  EXPECT_EQ(e2e::SwapFilesIn(run).size(), 1u);
  tmux.Keys(kSession, {"Escape"});
  EXPECT_EQ(WaitForExitLine(), (std::vector<std::string>{"BEFORE-MARK", "EXIT=0", "MODES-KEPT"}));
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  EXPECT_TRUE(e2e::SwapFilesIn(run).empty());
  struct stat after {};
  ASSERT_EQ(::lstat(swap.c_str(), &after), 0) << "the name is gone";
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  if (S_ISREG(after.st_mode)) {
    EXPECT_EQ(ReadAll(swap), bytes);
  }
  if (GetParam() == SwapName::DanglingLink) {
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, FaultSwapName,
                         testing::Values(SwapName::DanglingLink, SwapName::Directory, SwapName::HardLink,
                                         SwapName::OtherUsersFile),
                         [](const testing::TestParamInfo<SwapName>& i) { return NameOf(i.param); });

// --- the middle of a request ---

// The log is a FIFO whose reader takes nothing: the pipe fills, and the
// program blocks in a log write inside a request of 30 files.
class FaultInRequest : public Fault {
 protected:
  void TearDown() override {
    if (reader >= 0) ::close(reader);
    Fault::TearDown();
  }

  // The program's process id once it is blocked so.
  int BlockInALogWrite() {
    EXPECT_EQ(::mkfifo(log.c_str(), 0600), 0);
    reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(reader, 0);
    EXPECT_EQ(::fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
    // Log lines of 205 bytes: the pipe takes 19 of them.
    Configure("Picture [[F" + std::string(200, 'x') + "\r\n");
    dir.Write("list.txt", FileList(40));
    StartOn(Wrapped("./zembrik list.txt"));
    const int pid = ProgramPid();
    std::vector<std::string> keys = {"send-keys", "-t", kSession, "Down"};
    keys.insert(keys.end(), 30, "Space");
    tmux.Run(keys);
    AtLine(32);
    tmux.Keys(kSession, {"G"});
    EXPECT_TRUE(WaitForKernelWait(pid, "pipe_write")) << tmux.LastSeen();
    return pid;
  }

  // Whole messages numbered from 2, four different files each, and not
  // all eight: the one being written when the request was cut short was
  // never given a name.
  void ExpectWholeMessages() {
    const std::vector<std::string> files = NetMailFiles();
    ASSERT_FALSE(files.empty());
    ASSERT_LT(files.size(), 8u);
    std::set<std::string> requested;
    for (std::size_t m = 0; m < files.size(); ++m) {
      SCOPED_TRACE(files[m]);
      EXPECT_EQ(files[m], std::to_string(m + 2) + ".msg");
      const std::string bytes = ReadAll(netMail + "/" + files[m]);
      ASSERT_GT(bytes.size(), 190u);
      EXPECT_TRUE(bytes.ends_with(std::string("\r\0", 2)));
      const std::string subject = SubjectOf(bytes);
      EXPECT_TRUE(std::regex_match(subject, std::regex("(FILE[0-9]+\\.ZIP ){4}"))) << subject;
      for (std::size_t at = 0; (at = subject.find("FILE", at)) != std::string::npos; ++at)
        EXPECT_TRUE(requested.insert(subject.substr(at, subject.find(' ', at) - at)).second) << subject;
    }
    EXPECT_FALSE(fs::exists(flag));
  }

  // The log got whole lines, those of every message written at least.
  void ExpectWholeLogLines(const std::string& logText) {
    ASSERT_EQ(logText.size() % 205, 0u);
    EXPECT_GE(logText.size() / 205, 4 * NetMailFiles().size());
    for (std::size_t at = 0; at < logText.size(); at += 205) {
      EXPECT_EQ(logText.substr(at, 4), "FILE");
      EXPECT_EQ(logText.substr(at + 203, 2), "\r\n");
    }
  }

  std::string DrainLog() {
    std::string text;
    char buf[8192];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

  int reader = -1;
};

struct StopSignal {
  int signal;
  const char* name;
};

void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }

class FaultSignalInRequest : public FaultInRequest, public testing::WithParamInterface<StopSignal> {};

TEST_P(FaultSignalInRequest, EndsInOrderKeepingTheWholeMessagesWritten) {
  const int pid = BlockInALogWrite();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  ExpectOrderlyEnd({"BEFORE-MARK", "zembrik: " + log + ": Interrupted system call",
                    "EXIT=" + std::to_string(128 + GetParam().signal), "MODES-KEPT"});
  ExpectWholeMessages();
  ExpectWholeLogLines(DrainLog());
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultSignalInRequest,
                         testing::Values(StopSignal{SIGTERM, "Term"}, StopSignal{SIGHUP, "Hup"},
                                         StopSignal{SIGINT, "Int"}),
                         [](const testing::TestParamInfo<StopSignal>& i) {
                           return std::string(i.param.name);
                         });

// The reader goes away (with what the pipe held) while the program waits
// to write to it: SIGPIPE would kill the program with the terminal still
// taken; EPIPE stops it in order.
TEST_F(FaultInRequest, ALogReaderThatGoesAwayStopsWithCodeOne) {
  BlockInALogWrite();
  ASSERT_FALSE(HasFatalFailure());
  ::close(reader);
  reader = -1;
  ExpectOrderlyEnd({"BEFORE-MARK", "zembrik: " + log + ": Broken pipe", "EXIT=1", "MODES-KEPT"});
  ExpectWholeMessages();
}

// --- a resize ---

// Every resize lays the screen out again at once, both ways; the cursor
// line stays on the screen, so Space after a shrink marks the line shown;
// too small, one line says what is needed and keys wait.
TEST_F(Fault, ResizeBothWaysLaysTheScreenOutAgainAndMarksTheLineShown) {
  Configure();
  dir.Write("list.txt", FileList(40));
  StartOn(Wrapped("./zembrik list.txt"));
  auto resize = [&](int cols, int rows) {
    tmux.Run({"resize-window", "-t", kSession, "-x", std::to_string(cols), "-y", std::to_string(rows)});
  };
  resize(120, 40);
  WaitToShow({{1, 100, ColText(1)}, {2, 120, "│"}, {39, 2, "FILE37.ZIP"}, {40, 120, " "}});
  tmux.Keys(kSession, {"End"});
  WaitToShow({{1, 100, ColText(41)}, {39, 2, "FILE40.ZIP"}});

  resize(80, 24);
  WaitToShow({{1, 60, ColText(41)}, {2, 80, "│"}, {22, 2, "FILE39.ZIP"}, {23, 2, "FILE40.ZIP"}});
  tmux.Keys(kSession, {"Up", "Space", "G"});
  // The message is whole once it has its name (it is written under another).
  std::string name;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    for (const std::string& n : NetMailFiles())
      if (n.ends_with(".msg")) name = n;
    return !name.empty();
  })) << tmux.LastSeen();
  const std::string message = ReadAll(netMail + "/" + name);
  EXPECT_NE(message.find("FILE39.ZIP"), std::string::npos);
  EXPECT_EQ(message.find("FILE40.ZIP"), std::string::npos);

  resize(70, 20);
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Row(r, 1) == "Needs at least 80 x 24 (now 70 x 20)";
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  EXPECT_TRUE(Row(*rows, 2).empty());
  tmux.Keys(kSession, {"Home", "Space"});
  resize(100, 30);
  // The keys of the small terminal did nothing: the cursor is where it was.
  WaitToShow({{1, 80, ColText(41)}, {2, 100, "│"}, {28, 2, "FILE39.ZIP"}, {29, 2, "FILE40.ZIP"}});
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_EQ(NetMailFiles().size(), 1u);
}

// --- the viewed file ---

TEST_F(Fault, ViewedDirectoryEndsThroughTheFatalLine) {
  Configure();
  fs::create_directory(dir / "sub");
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik sub")));
  ASSERT_TRUE(tmux.WaitForText(kSession, "Error while trying to read file. Press any key to return to DOS."))
      << tmux.LastSeen();
  tmux.Keys(kSession, {"Space"});
  ExpectOrderlyEnd({"BEFORE-MARK", "zembrik: sub: Is a directory", "EXIT=1", "MODES-KEPT"});
}

TEST_F(Fault, UnreadableViewedFileEndsThroughTheFatalLine) {
  const auto prefix = Unprivileged();
  if (!prefix) GTEST_SKIP() << "root, and setpriv cannot drop the capabilities that pass permission bits";
  Configure();
  dir.Write("list.txt", NumberedLines(5));
  fs::permissions(dir / "list.txt", fs::perms::none);
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped(*prefix + "./zembrik list.txt")));
  ASSERT_TRUE(tmux.WaitForText(kSession, "Error while trying to open file. Press any key to return to DOS."))
      << tmux.LastSeen();
  tmux.Keys(kSession, {"Space"});
  ExpectOrderlyEnd({"BEFORE-MARK", "zembrik: list.txt: Permission denied", "EXIT=1", "MODES-KEPT"});
}

TEST_F(Fault, ViewedFileRemovedAfterTheStartDoesNotMatter) {
  Configure();
  dir.Write("list.txt", NumberedLines(100));
  StartOn(Wrapped("./zembrik list.txt"));
  ASSERT_TRUE(fs::remove(dir / "list.txt"));
  tmux.Keys(kSession, {"End"});
  WaitToShow({{1, 60, ColText(100)}, {2, 2, "Line 078"}, {24, 2, "Line 100"}});
  tmux.Keys(kSession, {"Home"});
  WaitToShow({{1, 60, ColText(1)}, {2, 2, "Line 001"}, {24, 2, "Line 023"}});
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

// A FIFO is read like a file once a writer comes; while the program waits
// for one, a resize must not end the wait.
TEST_F(Fault, ViewedFifoLoadsWhatItsWriterWrites) {
  const std::string fifo = dir / "list.fifo";
  int pid = 0;
  ASSERT_NO_FATAL_FAILURE(StartOnFifo(fifo, pid));
  tmux.Run({"resize-window", "-t", kSession, "-x", "90", "-y", "26"});
  ASSERT_TRUE(
      e2e::WaitUntil([&] { return tmux.Query(kSession, "#{pane_width}x#{pane_height}") == "90x26"; }));
  ASSERT_TRUE(WaitForKernelWait(pid, "partner")) << "the resize ended the wait";

  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string text = NumberedLines(30);
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(writer);
  // Drawn at the size it now has.
  WaitToShow({{1, 79, " Total    30"}, {2, 2, "Line 001"}, {25, 2, "Line 024"}});
  tmux.Keys(kSession, {"End"});
  WaitToShow({{1, 70, ColText(30)}, {2, 2, "Line 007"}, {25, 2, "Line 030"}});
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A writer that opened the FIFO before the program started, waiting for a
// reader: the program's start must not let it go on to a reader that then
// goes away (its writes would fail), but read all it writes.
TEST_F(Fault, ViewedFifoWhoseWriterCameFirstLoadsAllItWrites) {
  Configure();
  const std::string fifo = dir / "list.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = NumberedLines(30);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    const bool whole = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(whole && ::close(fd) == 0 ? 0 : 3);
  }
  ASSERT_TRUE(WaitForKernelWait(writer, "partner"));
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik list.fifo")));
  WaitToShow({{1, 69, " Total    30"}, {2, 2, "Line 001"}, {24, 2, "Line 023"}});
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer ended with status " << status;
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

// Nobody opens it: the program waits as any reader of a FIFO would; in
// raw mode Ctrl-C is a key it cannot read yet, so a stop signal (kill, or
// the terminal closing) is what ends the wait, in order.
TEST_F(Fault, ViewedFifoNobodyWritesToEndsOnAStopSignal) {
  const std::string fifo = dir / "list.fifo";
  int pid = 0;
  ASSERT_NO_FATAL_FAILURE(StartOnFifo(fifo, pid));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=143", "MODES-KEPT"});
}

// A writer that stops half-way and keeps the FIFO open: the program waits
// for more, and a stop signal ends that wait too.
TEST_F(Fault, ViewedFifoWhoseWriterStallsEndsOnAStopSignal) {
  const std::string fifo = dir / "list.fifo";
  int pid = 0;
  ASSERT_NO_FATAL_FAILURE(StartOnFifo(fifo, pid));
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string text = NumberedLines(2);
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ASSERT_TRUE(WaitForKernelWait(pid, "pipe_read"));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=130", "MODES-KEPT"});
  ::close(writer);
}

// Endless viewed files: a device read up to the byte cap, a sparse file
// whole; each shown as the one line it is, told as cut short, and the keys
// work at once.
class FaultEndlessFile : public Fault, public testing::WithParamInterface<const char*> {};

TEST_P(FaultEndlessFile, LoadsItsFirstPartAndGoesOn) {
  Configure();
  std::string file = GetParam();
  if (file == "sparse") {
    file = dir / "sparse.txt";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);  // a terabyte of holes
    ::close(fd);
  }
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik " + file)));
  if (GetParam() == std::string("sparse")) {
    // A regular file is read whole, its holes passed over; its one line is cut.
    WaitToShow(
        {{1, 1, "Line cut at 4096 characters"}, {1, 69, " Total     1"}, {2, 2, std::string(77, ' ') + "►"}});
  } else {
    WaitToShow({{1, 1, "Only the first 256 MiB read: MaxListSize reads more"},
                {1, 69, " Total    1+"},
                {2, 2, std::string(77, ' ') + "►"}});
  }
  tmux.Keys(kSession, {"End"});
  AtLine(1);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

INSTANTIATE_TEST_SUITE_P(Files, FaultEndlessFile, testing::Values("/dev/zero", "sparse"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.index == 0 ? "DevZero" : "TerabyteSparseFile");
                         });

// --- hostile bytes, a huge line ---

TEST_F(Fault, NulAndEscBytesShowAsGlyphsAndNeverReachTheTerminal) {
  Configure();
  // Sequences that would clear the screen, retitle the window and reset
  // the terminal if they reached it.
  using namespace std::string_literals;
  dir.Write("list.txt",
            "A\0B\x1b[2J\x1b]2;PWNED\x07"
            "C\x1b"
            "c\x0e"
            "D\x7f\x9b"
            "E\r\nsecond line\r\n"s);
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Titled("./zembrik list.txt")));
  WaitToShow({{1, 69, " Total     2"}, {2, 2, "A B←[2J←]2;PWNED•C←c♫D⌂¢E"}, {3, 2, "second line"}});
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on} #{pane_title}"), std::string("1 ") + kTitle);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

TEST_F(Fault, HundredMegabytesInOneLineLoadQuicklyInBoundedMemory) {
  Configure();
  {
    std::ofstream out(dir / "list.txt", std::ios::binary);
    out << "HEAD";
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 100; ++i) out << chunk;
    out << "\r\nsecond line\r\n";
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik list.txt")));
  // The line goes on past the edge: the mark in the last column.
  WaitToShow({{1, 69, " Total     2"}, {2, 2, "HEAD" + std::string(73, 'x') + "►"}, {3, 2, "second line"}});
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  std::cout << "100 MB line: first screen after " << ms << " ms\n";
  const int pid = ProgramPid();
  const int peakKb = PeakMemoryKb(pid);
  std::cout << "100 MB line: peak memory " << peakKb << " kB\n";
  EXPECT_GT(peakKb, 0);
  EXPECT_LT(peakKb, 64 * 1024);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

}  // namespace
