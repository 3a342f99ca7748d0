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

#include "tests/app/request_session.h"
#include "app/session.h"
#include "app/startup.h"
#include "config/stop.h"
#include "fido/address.h"
#include "tests/support/tempdir.h"
#include "ui/scripted_terminal.h"
#include "viewer/keyloop.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using ui::Key;

const Key kSpace = Key::Char(' '), kG = Key::Char('G'), kEsc = Key::Char(0x1B);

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
    case Blocked::Directory:
      fs::create_directory(dir / name);
      return dir / name;
    case Blocked::Fifo:
      ::mkfifo((dir / name).c_str(), 0600);
      return dir / name;
    case Blocked::MissingDirectory:
      return dir / ("gone/" + name);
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
  Run({kSpace, kSpace, kG, Key::Ext(ui::scan::Down)});
  EXPECT_EQ(shown, std::vector<std::string>(2, "Not greate " + s.settings.BBSList));
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_TRUE(ReadAll(netMail + "2.msg").ends_with(std::string("\r\0", 2)));
  EXPECT_EQ(ReadAll(dir / "netmail.flg"), "14:05:09 - Ruvud NetMail - create Zembrik 1.08/Test");
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 1), "\xFE" "F1.ZIP 100 [0] d1");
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
  Run({kSpace, kSpace, kG});
  EXPECT_EQ(shown, std::vector<std::string>{"Not greate " + s.settings.Flag});
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "F1.ZIP d1\r\nF2.ZIP d2\r\n");
  EXPECT_EQ(s.requestList.count, 0);
  // A second request is written as the first was.
  Run({Key::Ext(ui::scan::Down), kSpace, kG});
  EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(shown.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Names, FaultFlag,
                         testing::Values(Blocked::Directory, Blocked::Fifo, Blocked::MissingDirectory),
                         [](const testing::TestParamInfo<Blocked>& i) { return NameOf(i); });

// --- the swap file ---

// A swap file that cannot grow (a full disk; here a file-size limit of
// one page) ends the load through the fatal line, and is removed.
TEST_F(Fault, SwapFileThatCannotGrowEndsThroughTheFatalLine) {
  constexpr std::size_t kPage = viewer::LineStore::kRecordsPerPage * viewer::LineStore::kRecordSize;
  s.storeBudget = kPage;
  const std::string file = dir.Write("list.txt", Entries(1000));
  struct rlimit before = {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  struct rlimit small = before;
  small.rlim_cur = kPage;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string message;
  try {
    std::string error;
    StartViewer(s, file, error);
  } catch (const config::FatalCondition& f) {
    message = f.message;
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(message, "Error while writing to swap file");
  EXPECT_TRUE(fs::exists(s.swapName));
  term.Push(kSpace);
  ShowFatal(s, message);
  EXPECT_EQ(term.pendingKeys(), 0u);
  EXPECT_FALSE(fs::exists(s.swapName));
  EXPECT_FALSE(s.mainWindowOpen);
}

}  // namespace
}  // namespace app
