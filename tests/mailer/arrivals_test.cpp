// Files binkd received: where it kept each (its renaming followed) and
// which BBS sent it.
#include "mailer/arrivals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

namespace mailer {
namespace {

namespace fs = std::filesystem;
using testsupport::BinkdLine;
using testsupport::RcvdLine;

const std::string kFirst = "2:5020/1234@fidonet", kSecond = "2:5020/77@fidonet";

// A line of binkd's dated `minutesAgo` before now: the files of a test are
// made now, and a file's arrival is looked for back from its making.
std::string Line(int minutesAgo, int pid, const std::string& text) {
  return testsupport::BinkdLineAgo(minutesAgo, pid, text);
}
std::string Rcvd(int minutesAgo, int pid, const std::string& name, const std::string& from) {
  return Line(minutesAgo, pid, "rcvd: " + name + " (7, 7.00 CPS, " + from + ")");
}

class Arrivals : public testing::Test {
 protected:
  void SetUp() override { fs::create_directory(dir / "inb"); }
  std::string Inb(const std::string& name) const { return dir / ("inb/" + name); }
  std::string Log(const std::string& text) const { return dir.Write("binkd.log", text); }
  std::string Sender(const std::string& file, const std::string& log) const {
    const std::optional<Arrival> a = ArrivalOf(file, log, {dir / "inb"});
    return a ? fido::FormatAddress(a->from) : "none";
  }
  testsupport::TempDir dir;
};

// Two BBSes send lists of one name: binkd keeps the second under a name of
// its own and logs which; each file is known by its own sender.
TEST_F(Arrivals, TheSameNameFromTwoBbsesIsKnownByItsSender) {
  dir.Write("inb/FILES.ZIP", "first");
  dir.Write("inb/FILES.ZIP.1", "second");
  dir.Write("inb/LOOSE.ZIP", "never logged");
  const std::string log =
      Log(Rcvd(30, 10, "FILES.ZIP", kFirst) +
          Line(20, 11, "error renaming `FILES.ZIP' to `" + Inb("FILES.ZIP") + "': File exists") +
          Line(20, 11, "FILES.ZIP -> " + Inb("FILES.ZIP.1")) + Rcvd(20, 11, "FILES.ZIP", kSecond) +
          Rcvd(10, 12, "GONE.ZIP", kFirst));
  const mailer::Arrivals got = ReadArrivals(log, {dir / "inb"}, LogQuery{});
  ASSERT_EQ(got.files.size(), 2u);
  EXPECT_EQ(got.files[0].path, Inb("FILES.ZIP.1"));
  EXPECT_EQ(fido::FormatAddress(got.files[0].from), "2:5020/77.0@fidonet");
  EXPECT_EQ(got.files[1].path, Inb("FILES.ZIP"));
  EXPECT_EQ(fido::FormatAddress(got.files[1].from), "2:5020/1234.0@fidonet");

  struct Case {
    std::string file;
    const char* sender;
  } cases[] = {
      {Inb("FILES.ZIP.1"), "2:5020/77.0@fidonet"},
      {Inb("FILES.ZIP"), "2:5020/1234.0@fidonet"},
      // The same name in another directory is another file.
      {dir.Write("FILES.ZIP", "first"), "none"},
      {Inb("LOOSE.ZIP"), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Sender(c.file, log), c.sender);
  }
  // Through a link of its own name, the file is the same.
  fs::create_symlink(dir / "inb", dir / "link");
  EXPECT_EQ(Sender(dir / "link/FILES.ZIP.1", log), "2:5020/77.0@fidonet");
}

// A BBS that presents two addresses is known by the one its lines name;
// a file binkd already had is known by the session that offered it.
TEST_F(Arrivals, TheAddressTheSessionsLinesName) {
  dir.Write("inb/FSX.ZIP", "x");
  dir.Write("inb/HAD.ZIP", "y");
  const std::string log = Log(Line(5, 7, "addr: " + kSecond) + Line(5, 7, "addr: 21:1/100@fsxnet") +
                              Rcvd(5, 7, "FSX.ZIP", kSecond) +
                              Line(4, 8, "already have HAD.ZIP (" + Inb("HAD.ZIP") + ", 1 byte(s))") +
                              Rcvd(4, 8, "OTHER.ZIP", kFirst));
  EXPECT_EQ(Sender(Inb("FSX.ZIP"), log), "2:5020/77.0@fidonet");
  EXPECT_EQ(Sender(Inb("HAD.ZIP"), log), "2:5020/1234.0@fidonet");
  EXPECT_EQ(Sender(Inb("FSX.ZIP"), ""), "none");
}

TEST(KeptLine, ANameBinkdTookIsRead) {
  const std::optional<LogLine> l =
      ParseLogLine("+ 03 Jan 21:20:35 [28707] FILES.ZIP -> /var/inb/FILES.ZIP.1");
  ASSERT_TRUE(l && l->event);
  EXPECT_EQ(l->event->kind, LogEvent::Kind::Kept);
  EXPECT_EQ(l->event->file, "FILES.ZIP");
  EXPECT_EQ(l->event->path, "/var/inb/FILES.ZIP.1");
  for (const char* other : {"+ 03 Jan 21:20:35 [1] a b -> /x", "+ 03 Jan 21:20:35 [1] A -> relative",
                            "+ 03 Jan 21:20:35 [1]  -> /x"}) {
    const std::optional<LogLine> o = ParseLogLine(other);
    ASSERT_TRUE(o) << other;
    EXPECT_FALSE(o->event) << other;
  }
}

}  // namespace
}  // namespace mailer
