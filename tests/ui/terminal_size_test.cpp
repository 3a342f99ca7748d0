/*
 * Checks how a terminal's size is settled and judged. TerminalSizeOf takes the system's figures
 * when both are non-zero, else the two variables, and cuts the result to 500 rows and 1000
 * columns; with neither pair usable it gives 0 by 0, for which known() is false. The other tests
 * cover the smallest usable size, the keys that still act below it, and the request for no
 * colours.
 */
#include <gtest/gtest.h>

#include "ui/terminal.h"

namespace ui {
namespace {

TEST(TerminalSize, TheReportedSizeElseTheVariablesAndNeverMoreThanIsDrawn) {
  const struct Case {
    int rows, columns;               // what the system reports
    const char *lines, *columnsVar;  // LINES, COLUMNS
    int wantRows, wantColumns;
  } cases[] = {
      {24, 80, nullptr, nullptr, 24, 80},
      {60, 200, "30", "100", 60, 200},  // the system's size wins
      {0, 0, "30", "100", 30, 100},     // none reported: the variables
      {0, 80, "30", "100", 30, 100},    // half a size is none
      {0, 0, "100000", "100000", 500, 1000},
      {65535, 65535, nullptr, nullptr, 500, 1000},
      {0, 0, "abc", "80", 0, 0},
      {0, 0, "24x", "80", 0, 0},
      {0, 0, "", "", 0, 0},
      {0, 0, "-5", "80", 0, 0},
      {0, 0, "99999999999999999999", "80", 500, 80},
      {0, 0, nullptr, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " LINES=" << (c.lines ? c.lines : "-")
                                    << " COLUMNS=" << (c.columnsVar ? c.columnsVar : "-"));
    const TerminalSize t = TerminalSizeOf(c.rows, c.columns, c.lines, c.columnsVar);
    EXPECT_EQ(t.rows, c.wantRows);
    EXPECT_EQ(t.columns, c.wantColumns);
    // Rows alone can decide, because the table wants both figures zero or neither: "abc" with "80"
    // gives 0 by 0.
    EXPECT_EQ(t.known(), c.wantRows != 0);
  }
}

TEST(TerminalSize, UsableFrom80By24AndOnlyEscAndF10ActWhenTooSmall) {
  EXPECT_TRUE(UsableSize(kMinRows, kMinColumns));
  EXPECT_FALSE(UsableSize(kMinRows - 1, kMinColumns));
  EXPECT_FALSE(UsableSize(kMinRows, kMinColumns - 1));
  EXPECT_TRUE(ActsWhileTooSmall(Key::Char(chr::Esc)));
  EXPECT_TRUE(ActsWhileTooSmall(Key::Ext(scan::F10)));
  for (Key k : {Key::Char(chr::Space), Key::Ext(scan::Down), Key::Ext(scan::Ins), Key::Char('q'),
                Key::Mouse(Pointer{Pointer::Act::Press, 1, 5, 5})})
    EXPECT_FALSE(ActsWhileTooSmall(k));
  // Rows are passed first but the sentence names columns first, so swapped arguments would show
  // here.
  EXPECT_EQ(TooSmallLine(23, 80),
            "the terminal has 80 columns and 23 rows; at least 80 columns and 24 rows are needed");
}

TEST(TerminalSize, NoColorAsksForNoColoursUnlessEmpty) {
  EXPECT_TRUE(NoColourAsked("1"));
  EXPECT_TRUE(NoColourAsked("0"));
  EXPECT_FALSE(NoColourAsked(""));
  EXPECT_FALSE(NoColourAsked(nullptr));
}

}  // namespace
}  // namespace ui
