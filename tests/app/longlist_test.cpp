// A list far longer than the old bound of 64000 lines, through the
// viewer's loop: moves, search and marking reach every line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/session_fixture.h"
#include "tests/support/keys.h"
#include "viewer/linestore.h"

namespace app {
namespace {

using testsupport::Join;
using testsupport::Typed;
using ui::Key;
namespace sc = ui::scan;

const Key kSpace = Key::Char(' '), kEnter = Key::Char(0x0D), kEnd = Key::Ext(sc::End),
          kHome = Key::Ext(sc::Home), kPgDn = Key::Ext(sc::PgDn), kF7 = Key::Ext(sc::F7);

class LongList : public SessionTest {
 protected:
  static constexpr int kEntries = 150000;  // and the BBS's line before them
  // The BBS's line, then entries F1.ZIP on: names of DOS length to line 150000.
  static std::string List() {
    std::string list = "Files of The Test BBS, 2:5020/1234\r\n";
    for (int i = 1; i <= kEntries; ++i) {
      list += 'F';
      list += std::to_string(i);
      list += ".ZIP  12K  01-02-97  file\r\n";
    }
    return list;
  }
  std::string TopRight() const { return s.screen.TextAt(58, 1, 23); }
  std::string Row(int r) const { return s.screen.TextAt(2, r + 1, 30); }
};

TEST_F(LongList, EndHomePgDnSearchAndMarksReachEveryLine) {
  Start(List());
  ASSERT_EQ(s.view.LineCount, kEntries + 1);
  EXPECT_EQ(TopRight(), "Col      1 Total 150001");

  Run({kEnd});
  EXPECT_EQ(s.view.CurrentLine(), kEntries + 1);
  EXPECT_EQ(TopRight(), "Col 150001 Total 150001");
  EXPECT_EQ(Row(23), "F150000.ZIP  12K  01-02-97  fi");
  EXPECT_EQ(Row(1), "F149978.ZIP  12K  01-02-97  fi");

  Run({kHome});
  EXPECT_EQ(s.view.CurrentLine(), 1);
  Run({kPgDn});
  EXPECT_EQ(s.view.TopLine, 24);
  EXPECT_EQ(Row(1), "F23.ZIP  12K  01-02-97  file  ");

  // A search from here finds a line past the old bound, and marks go there.
  Run(Join({{kF7}, Typed("f149999.zip"), {kEnter}}));
  EXPECT_EQ(s.view.CurrentLine(), 150000);
  EXPECT_EQ(TopRight(), "Col 150000 Total 150001");
  Run({kSpace, kSpace});
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 150000)), viewer::Marker::Queued);
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 150001)), viewer::Marker::Queued);
  EXPECT_EQ(std::vector<int>(s.requestList.slots.begin() + 1, s.requestList.slots.begin() + 1 + s.requestList.count),
            (std::vector<int>{150000, 150001}));
  Run({kHome, kEnd});
  EXPECT_EQ(s.screen.at(2, 24).attr, s.palette.CursorQueuedAttr);
  EXPECT_EQ(s.screen.at(2, 23).attr, s.palette.QueuedAttr);
}

}  // namespace
}  // namespace app
