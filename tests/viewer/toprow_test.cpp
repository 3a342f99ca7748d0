#include "viewer/toprow.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/viewer_parts.h"

namespace viewer {
namespace {

// The top row's fields for totals of every width: cell for cell as ever up
// to five digits, then both numbers a blank and the total's digits wide,
// the fields at the row's right end and the entry field shorter.
TEST(TopRow, NumbersWiderThanFiveDigitsTakeTheRoomTheyNeed) {
  struct Case {
    int lines;
    bool cut;
    int current;
    int entryWidth;
    std::string right;  // from the end of the entry field to column 80
  };
  const Case cases[] = {
      {0, false, 1, TopRow::kEntryWidth, "Col     1 Total     0"},
      {99999, false, 99999, TopRow::kEntryWidth, "Col 99999 Total 99999"},
      {99999, true, 7, 57, "Col      7 Total 99999+"},
      {100000, false, 100000, 57, "Col 100000 Total 100000"},
      {1000000, false, 12, 55, "Col      12 Total 1000000"},
      {4473924, true, 4473924, 53, "Col  4473924 Total 4473924+"},
      {999999999, false, 999999999, 51, "Col 999999999 Total 999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.right);
    testsupport::ViewerParts p;
    p.view.LineCount = c.lines;
    p.view.TextCut = c.cut;
    p.view.TopLine = c.current;
    p.view.CursorRow = 1;
    Viewer v = p.viewer();
    ShowCursorLine(v);
    ShowTotal(v);
    ShowNotice(v, std::string(80, 'n'));
    EXPECT_EQ(TopRowOf(p.view).entryWidth, c.entryWidth);
    // A notice leaves a blank before "Col".
    EXPECT_EQ(p.screen.TextAt(1, 1, 80),
              std::string(static_cast<std::size_t>(c.entryWidth - 1), 'n') + " " + c.right);
    // An entry as long as it may be leaves a wide total alone.
    ShowEntryField(v, std::string(TopRow::kEntryMost, 'e'));
    if (c.entryWidth < TopRow::kEntryWidth) {
      EXPECT_EQ(p.screen.TextAt(1, 1, 80),
                std::string(static_cast<std::size_t>(c.entryWidth), 'e') + c.right);
    }
  }
}

// On a wider screen the numbers keep to its right end and the entry field
// and a notice take the room left of them.
TEST(TopRow, OnAWideScreenTheNumbersKeepToTheRightEnd) {
  const struct Case {
    int columns, lines, entryWidth;
    std::string right;
  } cases[] = {
      {132, 100, 111, "Col     1 Total   100"},
      {132, 1000000, 107, "Col       1 Total 1000000"},
      {1000, 5, 979, "Col     1 Total     5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " " << c.lines);
    testsupport::ViewerParts p;
    p.screen = ui::Screen(25, c.columns);
    p.view.Columns = c.columns;
    p.view.LineCount = c.lines;
    Viewer v = p.viewer();
    ShowCursorLine(v);
    ShowTotal(v);
    ShowNotice(v, std::string(2000, 'n'));
    EXPECT_EQ(TopRowOf(p.view).entryWidth, c.entryWidth);
    EXPECT_EQ(p.screen.TextAt(1, 1, c.columns),
              std::string(static_cast<std::size_t>(c.entryWidth - 1), 'n') + " " + c.right);
  }
}

// What a text row shows of a line of any length from the left column: the
// last cell marks a line that goes on past the edge.
TEST(TextRow, ShowsUpToTheEdgeAndMarksWhatGoesOn) {
  const std::string more(1, kMoreMark);
  const struct Case {
    std::string line;
    int left, width;
    std::string shown;
  } cases[] = {
      {"short", 1, 8, "short   "},
      {"12345678", 1, 8, "12345678"},  // exactly the width: nothing follows
      {"123456789", 1, 8, "1234567" + more},
      {"123456789", 2, 8, "23456789"},
      {"123456789abcdefghij", 9, 8, "9abcdef" + more},
      {"123456789", 9, 8, "9       "},
      {"123456789", 10, 8, "        "},
      {"123456789", 50, 8, "        "},
      {std::string(5000, 'x') + "END", 4996, 8, "xxxxxEND"},
      {"", 1, 3, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line.substr(0, 20) << " from " << c.left);
    EXPECT_EQ(VisibleText(c.line, c.left, c.width), c.shown);
  }
}

// A notice naming a place too long for the row keeps the cause after the
// place: the place gives way at its start.
TEST(TopRow, APlaceGivesWayAtItsStartSoTheCauseIsRead) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string fitted;
  };
  const std::string journal = "Request journal /home/ivan/.local/state/zembrik/requests: Permission denied";
  const Case cases[] = {
      {journal, 200, journal},
      {journal, 58, "Request journal ...ate/zembrik/requests: Permission denied"},
      {journal, 40, "Request journal ...ts: Permission denied"},
      // Where the place's going leaves too little room, it stays.
      {journal, 30, journal},
      // An address alone is no place.
      {" 1 file for 2:5020/400 wait: binkd has no node line", 20,
       " 1 file for 2:5020/400 wait: binkd has no node line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string fitted = FitPlace(c.text, c.width);
    EXPECT_EQ(fitted, c.fitted);
  }
}

// A list cut short says so in the entry field, naming the setting.
TEST(TopRow, ACutListIsTold) {
  struct Case {
    std::uint64_t limit;
    int lines;
    bool cut;
    std::string notice;  // empty: the field is left as it was
  };
  const Case cases[] = {
      {std::uint64_t{256} << 20, 4473924, true, "Only the first 256 MiB read: MaxListSize reads more"},
      {std::uint64_t{1024} << 20, 200, true, "Only the first 1024 MiB read: MaxListSize reads more"},
      {std::uint64_t{256} << 20, LineStore::kMaxLines, true, "Only the first 1000000000 lines are shown"},
      {std::uint64_t{256} << 20, 200, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    testsupport::ViewerParts p;
    p.view.TextLimit = c.limit;
    p.view.LineCount = c.lines;
    p.view.TextCut = c.cut;
    Viewer v = p.viewer();
    ShowEntryField(v, "before");
    ShowCutNotice(v);
    const std::size_t width = static_cast<std::size_t>(TopRowOf(p.view).entryWidth);
    std::string field = c.notice.empty() ? "before" : c.notice;
    field.resize(c.notice.empty() ? 6 : width, ' ');
    EXPECT_EQ(p.screen.TextAt(1, 1, static_cast<int>(field.size())), field);
  }
}

}  // namespace
}  // namespace viewer
