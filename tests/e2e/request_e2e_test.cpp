// The request writer in a real terminal: lines marked in tmux, G, and the
// messages handed to a real tosser (crashmail, through crashmail-check).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using e2e::BinkdOnPath;
using e2e::OnPath;
using testsupport::ReadAll;

constexpr const char* kSession = "r";

std::string CrashmailCheck() {
  const char* env = std::getenv("ZEMBRIK_CRASHMAIL_CHECK");
  return env != nullptr && *env != '\0' ? env : ZEMBRIK_CRASHMAIL_CHECK;
}

std::string BinkdFreqCheck() {
  const char* env = std::getenv("ZEMBRIK_BINKD_FREQ_CHECK");
  return env != nullptr && *env != '\0' ? env : ZEMBRIK_BINKD_FREQ_CHECK;
}

std::vector<std::string> MessageFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RequestE2e : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ZEMBRIK_BINARY, dir / "zembrik");
    fs::permissions(dir / "zembrik", fs::perms::owner_all);
    fs::create_directory(netMail);
    dir.Write("zembrik.lst", "");
    std::string list = "Files of The Test BBS, 2:5020/1234\r\n";
    for (int i = 1; i <= 6; ++i)
      list += "FILE" + std::to_string(i) + ".ZIP  " + std::to_string(i) + "2K  01-02-97  file number " +
              std::to_string(i) + "\r\n";
    dir.Write("list.txt", list);
  }

  void Configure(const std::string& netMailSetting, const std::string& more = "") {
    dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nNetMail " + netMailSetting +
                                 "\r\nBBSList " + dir / "zembrik.frq" + "\r\nFlag " + dir / "netmail.flg" +
                                 "\r\n" + more);
  }

  // Starts the program in tmux, waits for its first screen, and marks
  // FILE1 to FILE5 (the first line names the BBS).
  void StartAndMark() {
    ASSERT_TRUE(tmux.Start(kSession, dir.path().string(),
                           "s=$(stty -g); ./zembrik list.txt; echo EXIT=$?; "
                           "[ \"$s\" = \"$(stty -g)\" ] && echo MODES-KEPT; echo END-MARK; exec sleep 60"));
    ASSERT_TRUE(tmux.WaitForText(kSession, "Total")) << tmux.LastSeen();
    tmux.Keys(kSession, {"Down", "Space", "Space", "Space", "Space", "Space"});
    // The cursor has gone down with each mark.
    ASSERT_TRUE(tmux.WaitForText(kSession, "Col     7")) << tmux.LastSeen();
  }

  // G; once the flag file is there (it comes last), Esc: the program ends
  // with 0.
  void RequestAndLeave() {
    tmux.Keys(kSession, {"G"});
    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(dir / "netmail.flg"); })) << tmux.LastSeen();
    tmux.Keys(kSession, {"Escape"});
    const std::vector<std::string> lines = AfterTheProgram();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "EXIT=0"), lines.end());
  }

  // The shell's lines after the program, up to its end mark.
  std::vector<std::string> AfterTheProgram() {
    auto lines = tmux.WaitForLine(kSession, "END-MARK");
    EXPECT_TRUE(lines.has_value()) << tmux.LastSeen();
    return lines.value_or(std::vector<std::string>{});
  }

  testsupport::TempDir dir;
  const std::string netMail = dir / "netmail";
  e2e::Tmux tmux;
};

TEST_F(RequestE2e, MarkedLinesReachTheTosser) {
  const std::string check = CrashmailCheck();
  if (::access(check.c_str(), X_OK) != 0)
    GTEST_SKIP() << "crashmail-check not found at " << check << " (set ZEMBRIK_CRASHMAIL_CHECK)";
  if (!OnPath("crashmail") || !OnPath("python3"))
    GTEST_SKIP() << "crashmail-check needs crashmail (apt-get install crashmail) and python3";

  Configure(netMail);
  StartAndMark();
  ASSERT_NO_FATAL_FAILURE(RequestAndLeave());

  EXPECT_EQ(MessageFiles(netMail), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"),
            "FILE1.ZIP    [0000] file number 1\r\nFILE2.ZIP    [0000] file number 2\r\n"
            "FILE3.ZIP    [0000] file number 3\r\nFILE4.ZIP    [0000] file number 4\r\n"
            "FILE5.ZIP    [0000] file number 5\r\n");
  EXPECT_EQ(ReadAll(dir / "netmail.flg").size(), 51u);

  const e2e::ProgramResult r = e2e::RunProgram({check, netMail});
  std::cout << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("== 2.msg: EXPORTED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("== 3.msg: EXPORTED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("subject \"FILE1.ZIP FILE2.ZIP FILE3.ZIP FILE4.ZIP \""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("subject \"FILE5.ZIP \""), std::string::npos) << r.out;
}

// With Outbound set, G writes the request into binkd's outbound; a real
// binkd calls a second one playing the BBS and fetches every file.
TEST_F(RequestE2e, MarkedLinesReachTheBbsThroughBinkd) {
  const std::string check = BinkdFreqCheck();
  if (::access(check.c_str(), X_OK) != 0)
    GTEST_SKIP() << "binkd-freq-check not found at " << check << " (set ZEMBRIK_BINKD_FREQ_CHECK)";
  if (!BinkdOnPath() || !OnPath("python3"))
    GTEST_SKIP() << "binkd-freq-check needs binkd (apt-get install binkd) and python3";

  const std::string outbound = dir / "outbound";
  fs::create_directory(outbound);  // binkd's, made by its package
  Configure(netMail, "Outbound " + outbound + "\r\nAttrib Pvt Loc FReq Crsh\r\n");
  fs::create_directory(dir / "files");
  for (int i = 1; i <= 6; ++i)
    dir.Write("files/FILE" + std::to_string(i) + ".ZIP", "contents " + std::to_string(i));
  StartAndMark();
  ASSERT_NO_FATAL_FAILURE(RequestAndLeave());

  EXPECT_TRUE(MessageFiles(netMail).empty());
  EXPECT_EQ(MessageFiles(outbound), (std::vector<std::string>{"139c04d2.clo", "139c04d2.req"}));
  EXPECT_EQ(ReadAll(outbound + "/139c04d2.req"),
            "FILE1.ZIP\r\nFILE2.ZIP\r\nFILE3.ZIP\r\nFILE4.ZIP\r\nFILE5.ZIP\r\n");
  EXPECT_EQ(ReadAll(dir / "zembrik.frq").size(), 5 * 35u);

  const e2e::ProgramResult r = e2e::RunProgram({check, outbound, "--bbs", "2:5020/1234", "--files",
                                                dir / "files", "--own", "2:5020/9999.1",
                                                // Room for a loaded machine.
                                                "--timeout", "180"});
  std::cout << r.out;
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(RequestE2e, AWholeRequestThroughTheDialog) {
  Configure(netMail);
  StartAndMark();
  tmux.Keys(kSession, {"Enter"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Ctrl-Enter for create FRQ, ESC - Abort ")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "Test Operator 2:5020/9999.1")) << tmux.LastSeen();
  tmux.Keys(kSession, {"R", "E", "A", "D", "M", "E", ".", "T", "X", "T", "C-j"});
  // The request line's message first, then the five marked lines in two.
  ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(dir / "netmail.flg"); })) << tmux.LastSeen();
  EXPECT_EQ(MessageFiles(netMail), (std::vector<std::string>{"2.msg", "3.msg", "4.msg"}));
  const std::string first = ReadAll(netMail + "/2.msg");
  ASSERT_GT(first.size(), 190u);
  EXPECT_EQ(first.substr(72, 11), std::string("README.TXT") + '\0');
  EXPECT_EQ(ReadAll(netMail + "/3.msg").substr(72, 41),
            "FILE1.ZIP FILE2.ZIP FILE3.ZIP FILE4.ZIP " + std::string(1, '\0'));
  // The dialog wrote the address back in full; the bottom line shows it.
  ASSERT_TRUE(tmux.WaitForText(kSession, "Address 2:5020/1234.0")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  const std::vector<std::string> lines = AfterTheProgram();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EXIT=0"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MODES-KEPT"), lines.end());
}

// A request file of a sparse terabyte is read block by block under the
// BBS's lock: a stop signal meanwhile ends the run in order with its own
// exit code, and nothing of the request stays (no name, poll or lock).
TEST_F(RequestE2e, AStopSignalWhileAHugeRequestFileIsReadEndsTheRun) {
  const std::string outbound = dir / "outbound";
  fs::create_directory(outbound);
  const std::string req = outbound + "/139c04d2.req";
  dir.Write("outbound/139c04d2.req", "");
  fs::resize_file(req, std::uintmax_t{1} << 40);
  Configure(netMail, "Outbound " + outbound + "\r\n");
  StartAndMark();
  const int pid = e2e::ProgramPid(tmux, kSession);
  ASSERT_GT(pid, 0);
  tmux.Keys(kSession, {"G"});
  // The lock is taken before the request file is read.
  ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(outbound + "/139c04d2.bsy"); })) << tmux.LastSeen();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const std::vector<std::string> lines = AfterTheProgram();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EXIT=143"), lines.end()) << tmux.LastSeen();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MODES-KEPT"), lines.end());
  EXPECT_EQ(MessageFiles(outbound), std::vector<std::string>{"139c04d2.req"});
  EXPECT_EQ(fs::file_size(req), std::uintmax_t{1} << 40);
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
}

// G without its NetMail directory refuses with the cause on the top row;
// the marks stay and the run goes on to its normal end.
TEST_F(RequestE2e, AMissingNetMailDirectoryRefusesAndTheRunGoesOn) {
  Configure(dir / "gone");
  StartAndMark();
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " No such file or directory: ")) << tmux.LastSeen();
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_FALSE(fs::exists(dir / "netmail.flg"));
  // Made now, G writes every marked file.
  fs::create_directory(dir / "gone");
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " 2 messages for 2:5020/1234 in NetMail")) << tmux.LastSeen();
  EXPECT_EQ(MessageFiles(dir / "gone"), (std::vector<std::string>{"2.msg", "3.msg"}));
  tmux.Keys(kSession, {"Escape"});
  const std::vector<std::string> lines = AfterTheProgram();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "EXIT=0"), lines.end()) << tmux.LastSeen();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "MODES-KEPT"), lines.end());
  EXPECT_FALSE(fs::exists(dir / "TmpView.$$$"));
}

// A terminal's answers and junk sequences with lines marked: none of their
// bytes is a key (the g of rgb was G, and wrote the request); the keys
// after them still work, and G then writes it.
TEST_F(RequestE2e, TerminalAnswersAndLongSequencesPressNoKeys) {
  Configure(netMail);
  StartAndMark();
  tmux.Bytes(kSession,
             "\x1b]11;rgb:0000/0000/0000\x1b\\"
             "\x1b[" +
                 std::string(100, '1') +
                 "G"
                 "\x1bP1$r0;1m\x1b\\"
                 "\x1b]10;rgb:ffff/ffff/ffff\x07");
  tmux.Keys(kSession, {"Up"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "Col     6")) << tmux.LastSeen();
  EXPECT_EQ(MessageFiles(netMail), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(dir / "netmail.flg"));
  ASSERT_NO_FATAL_FAILURE(RequestAndLeave());
  EXPECT_EQ(MessageFiles(netMail), (std::vector<std::string>{"2.msg", "3.msg"}));
}

}  // namespace
