#include "fido/outbound.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/stop.h"
#include "tests/support/filesize.h"
#include "tests/support/tempdir.h"

namespace fido {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadAll;
using testsupport::TempDir;

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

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
      {"a point over 0xffff digits", "/o", 2, {2, 1, 2, 0xabcd}, "/o/00010002.pnt", "/o/00010002.pnt/0000abcd"},
      {"another zone", "/o", 2, {1, 2, 3, 0}, "/o.001", "/o.001/00020003"},
      {"a zone of four hex digits", "/o", 2, {4660, 2, 3, 0}, "/o.1234", "/o.1234/00020003"},
      {"net and node over 0x0fff", "/o", 2, {2, 0xffff, 0x1abc, 0}, "/o", "/o/ffff1abc"},
      {"a slash at the end", "/var/out/", 2, {2, 1, 1, 0}, "/var/out", "/var/out/00010001"},
      {"a node of zone 0 is in the base", "out", 2, {0, 1, 1, 0}, "out", "out/00010001"},
      {"another zone and a point", "o", 1, {2, 5020, 1, 1}, "o.002/139c0001.pnt", "o.002/139c0001.pnt/00000001"},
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

TEST(FlavourTest, TheWordsOfTheAttributes) {
  struct Case {
    std::string attrib;
    std::string extension;
  } cases[] = {
      {"Pvt Loc FReq", ".flo"}, {"", ".flo"},          {"Pvt Crsh FReq", ".clo"}, {"crsh", ".clo"},
      {"Hold", ".hlo"},         {"Direct", ".dlo"},    {"DIRECT Loc", ".dlo"},    {"Crsh Hold", ".clo"},
      {"Hold Direct", ".dlo"},  {"Crash", ".flo"},     {"Holder", ".flo"},        {"\tHold\t", ".hlo"},
  };
  for (const Case& c : cases) EXPECT_EQ(FlowExtension(FlavourOf(c.attrib)), c.extension) << c.attrib;
}

class Outbound : public testing::Test {
 protected:
  void SetUp() override { fs::create_directory(out); }
  std::string Read(const std::string& name) const { return ReadAll(out + "/" + name); }

  TempDir dir;
  const std::string out = dir / "out";
  const NodeFiles node = NodeFilesOf(out, 2, {2, 5020, 1234, 0});
};

TEST_F(Outbound, RequestLinesAppendedOnceEach) {
  struct Case {
    std::string what;
    std::string existingName, existing;  // none when the name is empty
    std::vector<std::string> names;
    std::string result;
    std::vector<std::string> written;
  } cases[] = {
      {"a new file", "", "", {"A.ZIP", "B.ZIP"}, "A.ZIP\r\nB.ZIP\r\n", {"A.ZIP", "B.ZIP"}},
      {"its lines kept, a waiting name not again", "139c04d2.req", "OLD.ZIP\r\nA.ZIP !secret\r\n",
       {"a.zip", "B.ZIP"}, "OLD.ZIP\r\nA.ZIP !secret\r\nB.ZIP\r\n", {"B.ZIP"}},
      {"a name asked twice is written once", "", "", {"A.ZIP", "B.ZIP", "A.ZIP"}, "A.ZIP\r\nB.ZIP\r\n",
       {"A.ZIP", "B.ZIP"}},
      {"an upper-case name is the file appended to", "139C04D2.REQ", "OLD.ZIP\r\n", {"NEW.ZIP"},
       "OLD.ZIP\r\nNEW.ZIP\r\n", {"NEW.ZIP"}},
      {"a last line without its end", "139c04d2.req", "OLD.ZIP", {"NEW.ZIP"}, "OLD.ZIP\r\nNEW.ZIP\r\n",
       {"NEW.ZIP"}},
      {"LF lines of another program", "139c04d2.req", "OLD.ZIP\nX.ZIP\n", {"x.zip", "Y.ZIP"},
       "OLD.ZIP\nX.ZIP\nY.ZIP\r\n", {"Y.ZIP"}},
      {"every name waiting already", "139c04d2.req", "A.ZIP\r\n", {"A.ZIP"}, "A.ZIP\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& n : Names(out)) fs::remove(out + "/" + n);
    if (!c.existingName.empty()) dir.Write("out/" + c.existingName, c.existing);
    EXPECT_EQ(AppendRequestFile(node, c.names), c.written);
    const std::string name = c.existingName.empty() ? "139c04d2.req" : c.existingName;
    EXPECT_EQ(Names(out), std::set<std::string>{name});
    EXPECT_EQ(Read(name), c.result);
  }
}

TEST_F(Outbound, FlowFileCreatedEmptyAndOneThereLeftAsItIs) {
  TouchFlowFile(node, Flavour::Normal);
  EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.flo"});
  EXPECT_EQ(fs::file_size(out + "/139c04d2.flo"), 0u);

  dir.Write("out/139c04d2.clo", "^/files/outgoing.pkt\r\n");
  dir.Write("out/139C04D2.HLO", "held\r\n");
  TouchFlowFile(node, Flavour::Crash);
  TouchFlowFile(node, Flavour::Hold);
  TouchFlowFile(node, Flavour::Normal);
  EXPECT_EQ(Read("139c04d2.clo"), "^/files/outgoing.pkt\r\n");
  EXPECT_EQ(Read("139C04D2.HLO"), "held\r\n");
  TouchFlowFile(node, Flavour::Direct);
  EXPECT_EQ(Names(out), (std::set<std::string>{"139c04d2.flo", "139c04d2.clo", "139C04D2.HLO", "139c04d2.dlo"}));
}

TEST_F(Outbound, ALockHeldByAnotherIsWaitedForThenGivenUp) {
  dir.Write("out/139c04d2.bsy", "4242\n");
  EXPECT_FALSE(BusyLock::Take(node.Busy(), 120ms).has_value());
  EXPECT_EQ(Read("139c04d2.bsy"), "4242\n");
  EXPECT_EQ(Names(out), std::set<std::string>{"139c04d2.bsy"});
}

TEST_F(Outbound, TheWaitEndsWhenToldToStop) {
  dir.Write("out/139c04d2.bsy", "4242\n");
  int asked = 0;
  EXPECT_FALSE(BusyLock::Take(node.Busy(), std::chrono::hours(1), [&asked] { return ++asked == 3; }).has_value());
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

TEST_F(Outbound, MissingDirectoriesAreCreated) {
  const NodeFiles point = NodeFilesOf(dir / "new/outbound", 2, {1, 2, 3, 4});
  MakeDirectories(point.dir);
  EXPECT_TRUE(fs::is_directory(dir / "new/outbound.001/00020003.pnt"));
  MakeDirectories(point.dir);  // already there
}

TEST_F(Outbound, AnOutboundThatCannotBeCreatedStops) {
  dir.Write("file", "a file, not a directory");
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
    MakeDirectories(dir / "closed/out.002/00010001.pnt");
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& e) {
    EXPECT_EQ(e.file, dir / "closed/out.002");
    EXPECT_EQ(e.error, EACCES);
  }
  EXPECT_TRUE(Names(dir / "closed").empty());
}

// A file-size limit stands for a full disk: the request file is put back
// to its old length, nothing of the new lines stays.
TEST_F(Outbound, AFullDiskPutsTheRequestFileBack) {
  const std::string old = "OLD.ZIP\r\n" + std::string(1000, 'x') + "\r\n";
  dir.Write("out/139c04d2.req", old);
  testsupport::FileSizeLimit limit(old.size() + 10);
  ASSERT_TRUE(limit.ok());
  int error = 0;
  std::string file;
  try {
    AppendRequestFile(node, {"FIRST.ZIP", "SECOND.ZIP", "THIRD.ZIP"});
  } catch (const base::IoErrorStop& e) {
    error = e.error;
    file = e.file;
  }
  limit.Lift();
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(file, out + "/139c04d2.req");
  EXPECT_EQ(Read("139c04d2.req"), old);
}

TEST_F(Outbound, ARequestFileThatIsNoRegularFileStops) {
  ASSERT_EQ(::mkfifo((out + "/139c04d2.req").c_str(), 0600), 0);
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

TEST(RequestFileNamesTest, TheFirstWordOfEachLine) {
  EXPECT_EQ(RequestFileNames("A.ZIP\r\n  B.ZIP !pw\r\n\r\nC.ZIP $\nD.ZIP"),
            (std::vector<std::string>{"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}));
  EXPECT_TRUE(RequestFileNames("").empty());
}

}  // namespace
}  // namespace fido
