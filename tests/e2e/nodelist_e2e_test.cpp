// The nodelist in a real terminal: a packed list named by its base name,
// the newest one taken, a BBS found by part of its SysOp's name in the
// request dialog and requested.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/archives.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// Runs the program on a file list without an address and picks the BBS from the nodelist instead.
// The test writes two weeks of nodelists with set file times, drives the request dialog by keys,
// and checks the bytes of the message that results. Keys wait for the screen or file that the keys
// before them bring, since keys sent early could meet the wrong window. The message is read only
// after the program has ended.
constexpr const char* kSession = "n";

// Nodes given here stand under the Host line of net 5020 in zone 2, so an entry ",1,..." is
// 2:5020/1. Each must end with its own CR LF, as the closing 0x1A, the DOS end-of-file mark,
// follows directly.
std::string Nodelist(int day, const std::string& nodes) {
  return ";A FidoNet Nodelist for Friday -- Day number " + std::to_string(day) +
         " : 12345\r\n"
         "Zone,2,Europe,Europe,Zone_Coordinator,-Unpublished-,300,CM\r\n"
         "Host,5020,Moscow_Net,Moscow,Net_Coordinator,-Unpublished-,300,CM\r\n" +
         nodes + "\x1A";
}

void SetWritten(const std::string& path, std::time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(NodelistE2e, ABbsFoundByPartOfItsSysOpsNameInThePackedNewestListIsRequested) {
  testsupport::TempDir dir;
  fs::copy_file(ZEMBRIK_BINARY, dir / "zembrik");
  fs::permissions(dir / "zembrik", fs::perms::owner_all);
  const std::string netMail = dir / "netmail";
  fs::create_directory(netMail);
  fs::create_directory(dir / "nodelist");
  // A relative base name: the configuration's directory holds the lists.
  dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nNetMail " + netMail +
                               "\r\nNodelist nodelist/NODELIST\r\n");
  dir.Write("FILES.TXT",
            "Files of a BBS that does not say its address\r\nFILE1.ZIP  12K  01-02-97  first\r\n");
  // Last week's list, plain and packed, knows another Petrov; this week's
  // is packed only.
  const std::string old = Nodelist(352, ",7,Old_Station,Tver,Pyotr_Petrovsky,-Unpublished-,300,CM\r\n");
  // Either old file would offer Pyotr Petrovsky at 2:5020/7 for PETRO, so the address 2:5020/1
  // further down proves that the newer list was used. The packed names keep the last two digits of
  // the day: 352 gives Z52.
  SetWritten(dir.Write("nodelist/NODELIST.352", old), 1797500000);
  SetWritten(dir.Write("nodelist/NODELIST.Z52",
                       testsupport::ArchiveBytes(testsupport::ArchiveKind::Zip, {{"NODELIST.352", old}})),
             1797500000);
  const std::string now = Nodelist(359,
                                   ",1,Station_One,Moscow,Ivan_Petrov,7-495-111-11-11,33600,CM,IBN\r\n"
                                   "Down,400,Broken_Station,Tula,Boris_Down,-Unpublished-,300,XA\r\n");
  SetWritten(dir.Write("nodelist/NODELIST.Z59",
                       testsupport::ArchiveBytes(testsupport::ArchiveKind::Zip, {{"NODELIST.359", now}})),
             1798100000);

  e2e::Tmux tmux;
  // The cache goes into the test's own directory, which keeps the user's cache out of it and lets
  // the last check count exactly one file.
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(),
                         e2e::Wrapped("XDG_CACHE_HOME=" + dir / "cache" + " ./zembrik FILES.TXT")));
  ASSERT_TRUE(tmux.WaitForText(kSession, " Total     2")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Down", "Space", "Enter"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "2:5020/9999: not in the nodelist")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "F2 Find")) << tmux.LastSeen();
  tmux.Keys(kSession, {"F2"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "Find in the nodelist")) << tmux.LastSeen();
  tmux.Keys(kSession, {"PETRO", "Enter"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " 1 found ( Take - Enter ) ")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "2:5020/1        Station One")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Enter"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "Station One, Moscow; IBN CM")) << tmux.LastSeen();
  tmux.Keys(kSession, {"PageDown"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "To Ivan Petrov     Address 2:5020/1.0")) << tmux.LastSeen();
  tmux.Keys(kSession, {"G"});
  ASSERT_TRUE(e2e::WaitUntil([&] {
    return fs::exists(netMail + "/2.msg") || fs::exists(netMail + "/1.msg");
  })) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  const auto lines = tmux.WaitForLine(kSession, "END-MARK");
  ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
  EXPECT_NE(std::find(lines->begin(), lines->end(), "EXIT=0"), lines->end()) << tmux.LastSeen();

  std::vector<fs::path> messages;
  for (const auto& e : fs::directory_iterator(netMail)) messages.push_back(e.path());
  ASSERT_EQ(messages.size(), 1u);
  const std::string msg = ReadAll(messages[0].string());
  // The header of a stored message takes 190 bytes, so this check makes the fixed offsets below
  // valid and asks for some text after them.
  ASSERT_GT(msg.size(), 190u);
  EXPECT_EQ(msg.substr(36, 12), "Ivan Petrov" + std::string(1, '\0'));
  // Words are stored low byte first: 5020 is 9C 13, and 0x9C | 0x13 << 8 is 156 + 4864. Without
  // the casts a byte such as 9C could be sign-extended and spoil the high bits.
  const auto word = [&](std::size_t at) {
    return static_cast<unsigned char>(msg[at]) | static_cast<unsigned char>(msg[at + 1]) << 8;
  };
  EXPECT_EQ(word(166), 1) << "to node 1";
  EXPECT_EQ(word(174), 5020) << "of net 5020";
  // The packed list's text is kept for the next start.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "cache/zembrik"), fs::directory_iterator()), 1);
}

}  // namespace
