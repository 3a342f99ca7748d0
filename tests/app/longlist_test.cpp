// A list far longer than the old bound of 64000 lines, through the
// viewer's loop: moves, search and marking reach every line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/signal.h"
#include "tests/app/session_fixture.h"
#include "tests/support/keys.h"
#include "ui/keyname.h"
#include "viewer/reading/linestore.h"

namespace app {
namespace {

using testsupport::Join;
using testsupport::Typed;
using ui::Key;
namespace sc = ui::scan;

using namespace ui::literals;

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

  Run({"End"_key});
  EXPECT_EQ(s.view.CurrentLine(), kEntries + 1);
  EXPECT_EQ(TopRight(), "Col 150001 Total 150001");
  EXPECT_EQ(Row(23), "F150000.ZIP  12K  01-02-97  fi");
  EXPECT_EQ(Row(1), "F149978.ZIP  12K  01-02-97  fi");

  Run({"Home"_key});
  EXPECT_EQ(s.view.CurrentLine(), 1);
  Run({"PgDn"_key});
  EXPECT_EQ(s.view.TopLine, 24);
  EXPECT_EQ(Row(1), "F23.ZIP  12K  01-02-97  file  ");

  // A search from here finds a line past the old bound, and marks go there.
  Run(Join({{"F7"_key}, Typed("f149999.zip"), {"Enter"_key}}));
  EXPECT_EQ(s.view.CurrentLine(), 150000);
  EXPECT_EQ(TopRight(), "Col 150000 Total 150001");
  Run({"Space"_key, "Space"_key});
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 150000)), viewer::Marker::Queued);
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 150001)), viewer::Marker::Queued);
  EXPECT_EQ(std::vector<int>(s.requestList.slots.begin() + 1,
                             s.requestList.slots.begin() + 1 + s.requestList.count),
            (std::vector<int>{150000, 150001}));
  Run({"Home"_key, "End"_key});
  EXPECT_EQ(s.screen.at(2, 24).attr, s.palette.CursorQueuedAttr);
  EXPECT_EQ(s.screen.at(2, 23).attr, s.palette.QueuedAttr);
}

// A terminal that notes, at each frame it is shown, how many lines were in
// and what the first text row held; `onFrame` may act then.
struct FrameNotes : ui::ScriptedTerminal {
  void Present(const ui::Screen& screen) override {
    ui::ScriptedTerminal::Present(screen);
    if (session == nullptr) return;
    loaded.push_back(session->view.LineCount);
    firstRow.push_back(screen.TextAt(2, 2, 12));
    if (onFrame) onFrame();
  }
  const Session* session = nullptr;
  std::vector<int> loaded;
  std::vector<std::string> firstRow;
  std::function<void()> onFrame;
};

// More lines than the opening's two steps of 3 ms can load anywhere.
std::string MillionLines() {
  std::string list;
  list.reserve(14'000'000);
  char line[32];
  for (int i = 1; i <= 1'000'000; ++i) {
    std::snprintf(line, sizeof line, "Line %07d\r\n", i);
    list += line;
  }
  return list;
}

// A session on a list of a million lines, its terminal noting each frame.
class LongListStart : public testing::Test {
 protected:
  LongListStart() {
    term.session = &x;
    x.swapName = dir / "TmpView.$$$";
  }
  testsupport::TempDir dir;
  const std::string list = dir.Write("list.txt", MillionLines());
  FrameNotes term;
  Session x{term};
};

// The first page is shown while the rest still loads; the top row's
// total and the whole list follow before the first key.
TEST_F(LongListStart, TheFirstPageIsShownBeforeTheRestIsIn) {
  std::string error;
  ASSERT_TRUE(StartViewer(x, list, error)) << error;
  EXPECT_EQ(x.view.LineCount, 1'000'000);
  EXPECT_EQ(x.screen.TextAt(56, 1, 25), "Col       1 Total 1000000");
  bool early = false;
  for (std::size_t i = 0; i < term.loaded.size(); ++i)
    early = early || (term.firstRow[i] == "Line 0000001" && term.loaded[i] < 1'000'000);
  EXPECT_TRUE(early) << "no frame showed the first page before the load ended";
}

// A stop signal once the first page shows ends the load there, in order:
// the window stays for the orderly end, the rest is never read.
TEST_F(LongListStart, AStopSignalAfterTheFirstPageEndsTheLoadInOrder) {
  term.onFrame = [this] {
    if (term.firstRow.back() == "Line 0000001") base::NoteStopSignal(SIGTERM);
  };
  EXPECT_EQ(SignalThatEndsTheStart(x, list), SIGTERM);
  EXPECT_TRUE(x.mainWindowOpen);
  EXPECT_GE(x.view.LineCount, x.view.PageRows);
  EXPECT_LT(x.view.LineCount, 1'000'000);
  EXPECT_EQ(x.screen.TextAt(2, 2, 12), "Line 0000001");
}

}  // namespace
}  // namespace app
