#include "viewer/status.h"

#include <gtest/gtest.h>

#include "fido/address.h"
#include "tests/support/viewer_parts.h"
#include "viewer/reading/loader.h"
#include "viewer/toprow.h"
#include "viewer/view.h"

namespace viewer {
namespace {

TEST(TransferTime, ShowsOnlyTheLastHourDigit) {
  EXPECT_EQ(TransferTime(5), "0:00:05");
  EXPECT_EQ(TransferTime(3599), "0:59:59");
  EXPECT_EQ(TransferTime(3600 + 61), "1:01:01");
  EXPECT_EQ(TransferTime(36000), "0:00:00");
  EXPECT_EQ(TransferTime(256LL * 3600 + 7), "6:00:07");
  EXPECT_EQ(TransferTime(-5), "0:00:00");
}

// A loaded list to show the status of.
struct Shown : testsupport::ViewerParts {
  explicit Shown(const std::string& bytes) {
    Viewer v = viewer();
    bool found = false;
    std::string t, n;
    LoadFile(v, dir.Write("l.txt", bytes), found, t, n);
  }
  std::string TopRow(int count) const { return screen.TextAt(1, 1, count); }
};

TEST(ShowStatus, Layouts) {
  Shown s(
      "file.zip 1234 01-01-97 Text\r\nNOTE on this\r\n\xFF"
      "big.arj 36000\r\n");
  Viewer v = s.viewer();
  s.bbs.Cps = 230;
  ShowStatus(v);
  EXPECT_EQ(s.TopRow(35), " FILE.ZIP        1234  Time 0:00:05");
  EXPECT_EQ(s.screen.at(1, 1).attr, s.palette.HeaderAttr);
  EXPECT_TRUE(s.entry.Valid);
  EXPECT_EQ(s.entry.FileName, "file.zip");

  // A valid line while Cps is 0 leaves the old time standing after column 20.
  s.bbs.Cps = 0;
  ShowStatus(v);
  EXPECT_EQ(s.TopRow(35), "FILE.ZIP        12344  Time 0:00:05");

  // Not an entry: 59 blanks; the line indicator is not touched.
  s.screen.WriteAt(60, 1, "Col     9", s.palette.HeaderAttr);
  s.view.CursorRow = 2;
  ShowStatus(v);
  EXPECT_EQ(s.TopRow(68), std::string(viewer::TopRow::kEntryWidth, ' ') + "Col     9");
  EXPECT_FALSE(s.entry.Valid);

  // A queued line shows as the bare line; Cps 1 and 36000 bytes is 10 hours.
  s.view.CursorRow = 3;
  s.bbs.Cps = 1;
  ShowStatus(v);
  EXPECT_EQ(s.TopRow(35), " BIG.ARJ        36000  Time 0:00:00");
}

// A BBS known by who sent the list says so at the end of the bottom row,
// in fewer words where the row has less room, never past column 80.
TEST(ShowBottomLine, ABbsKnownByBinkdsLogSaysSo) {
  struct Case {
    const char* name;
    const char* end;
  } cases[] = {
      {"Olga Kim", "Address 2:5020/1234.0@fidonet* from binkd's log"},
      {"Olga Kim Petrova", "Address 2:5020/1234.0@fidonet* (binkd)"},
      {"Olga Kim Petrova-Vodkina", "Address 2:5020/1234.0@fidonet*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shown s("FILES.ZIP 1 x\r\n");
    s.bbs.ToName = c.name;
    s.bbs.FromList = true;
    s.bbs.FromMailerLog = true;
    s.bbs.BbsAddress = fido::ParseAddress("2:5020/1234@fidonet");
    Viewer v = s.viewer();
    ShowBottomLine(v);
    const std::string row = s.screen.TextAt(1, 25, 80);
    EXPECT_NE(
        row.find(std::string(c.end) + std::string(80 - row.find(c.end) - std::string(c.end).size(), ' ')),
        std::string::npos)
        << row;
  }
}

TEST(ShowStatus, LongSizesAreNotCut) {
  Shown s("A.ZIP 123456789012\r\n");
  Viewer v = s.viewer();
  s.bbs.Cps = 0;
  ShowStatus(v);
  EXPECT_EQ(s.TopRow(24), "A.ZIP       123456789012");
}

// The state of an earlier request stands beside the time where it fits,
// in its place where it does not, and after the bare figures without one.
TEST(ShowStatus, StateOfAnEarlierRequestBesideOrInPlaceOfTheTime) {
  struct Case {
    const char* line;
    int cps;
    std::string top;
  };
  const std::string state = "received 24.12.2026";
  const Case cases[] = {
      {"file.zip 1234 01-01-97 Text", 230, " FILE.ZIP        1234  Time 0:00:05 " + state},
      // A size of many digits leaves no room for both.
      {"file.zip 12345678901234 01-01-97 Text", 230, " FILE.ZIP    12345678901234 " + state},
      {"file.zip 1234 01-01-97 Text", 0, "FILE.ZIP        1234 " + state},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Shown s(std::string(c.line) + "\r\n");
    Viewer v = s.viewer();
    const PastRequests past = [&state](std::string_view) {
      return PastRequest{PastRequest::Shade::Received, state};
    };
    v.past = &past;
    s.bbs.Cps = c.cps;
    ShowStatus(v);
    ASSERT_TRUE(s.entry.Valid);
    EXPECT_EQ(s.TopRow(viewer::TopRow::kEntryWidth),
              c.top + std::string(viewer::TopRow::kEntryWidth - c.top.size(), ' '));
  }
}

}  // namespace
}  // namespace viewer
