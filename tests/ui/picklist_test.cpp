/*
 * Runs PickWindow on scripted keys and mouse events and checks the command it returns, the choice
 * it writes back and the cells it draws. Peek feeds the keys and copies the screen at each read,
 * Items supplies the texts through a callback, and Pick joins the two with fixed colours and
 * header. A script normally ends in Esc, Enter or a click, since PickWindow reads on until the
 * list is closed. Item numbers count from 1, and the items lie one row and one column inside the
 * frame.
 */
#include "ui/picklist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/keys.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "ui/keyname.h"

namespace ui {
namespace {

using testsupport::AllCells;
using testsupport::Patterned;

using namespace ui::literals;
Key Ctrl(std::uint8_t c) { return Key::Char(c); }

// In order the attributes of an item, the frame, the header and the highlighted row, as the cell
// checks below expect them.
const PickColours kColours{0x1B, 0x30, 0x3E, 0x4F};
const std::string kHeader = " List file ( Delete - Enter) ";

// Keeps the screen as it was at each key read.
struct Peek : ScriptedTerminal {
  std::vector<Screen> seen;
  // Runs after the copy is taken and before the key is handed over, so a change it makes is
  // missing from that copy but there for the next drawing.
  std::function<void()> onKey;
  Key ReadKey(const Screen& screen) override {
    seen.push_back(screen);
    if (onKey) onKey();
    return ScriptedTerminal::ReadKey(screen);
  }
};

// Items "Item 1", "Item 2", ... read from a vector the test may change.
struct Items {
  std::vector<std::string> texts;
  explicit Items(int n) {
    for (int i = 1; i <= n; ++i) texts.push_back("Item " + std::to_string(i));
  }
  int count() const { return static_cast<int>(texts.size()); }
  // Items are numbered from 1 and the vector from 0. at() throws for a number outside the list, so
  // a request for item 0 or count() + 1 fails the test. The callback holds a pointer to this
  // object, which has to outlive it.
  std::function<std::string(int)> callback() {
    return [this](int i) { return texts.at(static_cast<std::size_t>(i - 1)); };
  }
};

// The text of an item row: the item padded with blanks to 73 columns.
std::string Row(const std::string& text) {
  std::string r = text;
  // 73 is what columns 4 to 76 hold; resize cuts a longer text as well as padding a short one.
  r.resize(73, ' ');
  return r;
}

// The count is fixed for the call, while the texts are fetched as rows are drawn. choice is both
// the item to start on and the result.
PickCommand Pick(Screen& s, Peek& t, Items& items, Rect frame, int& choice, bool framed = true) {
  return PickWindow(s, t, {items.callback(), items.count(), frame, framed, kColours, kHeader}, choice);
}

TEST(PickList, OneItemShowsFrameHeaderAndHighlightedRow) {
  Screen s = Patterned();
  const Screen before = s;
  Peek t;
  t.Push("Esc"_key);
  Items items(1);
  items.texts[0] = "PKZ204G.EXE  202574  PKZIP 2.04g";
  int choice = 1;
  EXPECT_EQ(Pick(s, t, items, Rect{3, 11, 77, 13}, choice), PickCommand::Quit);
  ASSERT_EQ(t.seen.size(), 1u);
  const Screen& v = t.seen[0];
  EXPECT_EQ(v.at(3, 11), (Cell{0xD5, 0x30}));
  EXPECT_EQ(v.at(77, 11), (Cell{0xB8, 0x30}));
  EXPECT_EQ(v.at(3, 13), (Cell{0xD4, 0x30}));
  EXPECT_EQ(v.at(77, 13), (Cell{0xBE, 0x30}));
  EXPECT_EQ(v.at(3, 12), (Cell{0xB3, 0x30}));
  EXPECT_EQ(v.at(77, 12), (Cell{0xB3, 0x30}));
  for (int x = 4; x <= 76; ++x) EXPECT_EQ(v.at(x, 13), (Cell{0xCD, 0x30})) << x;
  // The header of 29 characters starts at 3 + (75 - 29) / 2.
  EXPECT_EQ(v.TextAt(26, 11, 29), kHeader);
  for (int x = 26; x < 55; ++x) EXPECT_EQ(v.at(x, 11).attr, 0x3E) << x;
  EXPECT_EQ(v.at(25, 11), (Cell{0xCD, 0x30}));
  EXPECT_EQ(v.at(55, 11), (Cell{0xCD, 0x30}));
  EXPECT_EQ(v.TextAt(4, 12, 73), Row(items.texts[0]));
  for (int x = 4; x <= 76; ++x) EXPECT_EQ(v.at(x, 12).attr, 0x4F) << x;
  // Nothing drawn outside the window and its shadow.
  EXPECT_EQ(v.at(3, 14), before.at(3, 14));
  // Row 14 lies under the window. Here the shadow may change the attribute, so the character alone
  // is compared; the cell at column 3 must be wholly unchanged.
  EXPECT_EQ(v.at(40, 14).ch, before.at(40, 14).ch);
  EXPECT_EQ(v.at(40, 10), before.at(40, 10));
  EXPECT_EQ(v.at(2, 12), before.at(2, 12));
}

// The bottom row is y1 + count + 1, but not below the frame given: 20 items from row 1 end at 22,
// although the frame reaches 24, and 25 items from row 2 would end at 28 and stop at 24.
TEST(PickList, WindowShrinksToTheItems) {
  struct Case {
    Rect frame;
    int count;
    int bottom;  // the bottom frame row shown
  };
  const Case cases[] = {
      {{3, 11, 77, 13}, 1, 13}, {{3, 10, 77, 13}, 2, 13}, {{3, 9, 77, 15}, 5, 15}, {{3, 1, 77, 24}, 20, 22},
      {{3, 2, 77, 24}, 21, 24}, {{3, 2, 77, 24}, 25, 24}, {{3, 2, 77, 24}, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " items from row " << c.frame.y1);
    Screen s = Patterned();
    const Screen before = s;
    Peek t;
    t.Push("Esc"_key);
    Items items(c.count);
    int choice = 1;
    Pick(s, t, items, c.frame, choice);
    ASSERT_EQ(t.seen.size(), 1u);
    const Screen& v = t.seen[0];
    EXPECT_EQ(v.at(3, c.frame.y1).ch, 0xD5);
    EXPECT_EQ(v.at(3, c.bottom).ch, 0xD4);
    EXPECT_EQ(v.at(77, c.bottom).ch, 0xBE);
    if (c.bottom < 25) {
      EXPECT_EQ(v.at(3, c.bottom + 1), before.at(3, c.bottom + 1));
    }
    for (int y = c.frame.y1 + 1; y < c.bottom; ++y) {
      EXPECT_EQ(v.at(3, y).ch, 0xB3) << y;
      EXPECT_EQ(v.TextAt(4, y, 73), Row("Item " + std::to_string(y - c.frame.y1))) << y;
    }
  }
}

// With 20 items the window is one row shorter, so the bottom edge to look at is 23 and not 24.
// Exactly 21 items still fit and show plain border where the hint would be.
TEST(PickList, ScrollHintOnlyWhenItemsAreHidden) {
  // Frame rows 2..24 hold 21 items.
  for (int count : {20, 21, 22, 25}) {
    SCOPED_TRACE(count);
    Screen s = Patterned();
    Peek t;
    t.Push("Esc"_key);
    Items items(count);
    int choice = 1;
    Pick(s, t, items, Rect{3, 2, 77, 24}, choice);
    const Screen& v = t.seen.at(0);
    const int bottom = 2 + std::min(count, 21) + 1;
    const std::string hint = v.TextAt(63, bottom, 13);
    if (count > 21) EXPECT_EQ(hint, " \x20\x19 for more ");
    else EXPECT_EQ(hint, std::string(13, '\xCD'));
  }
}

// Copy n shows the list after n keys. Twenty Downs reach item 21, the last visible row, without
// scrolling; one more moves the view to item 2. End puts up the last page, starting at 25 - 21 + 1
// = 5. An arrow byte gives way to a blank when nothing is hidden in its direction.
TEST(PickList, ScrollHintArrowsFollowTheHiddenItems) {
  Screen s = Patterned();
  Peek t;
  for (int i = 0; i < 21; ++i) t.Push("Down"_key);
  t.Push({"End"_key, "Esc"_key});
  Items items(25);
  int choice = 1;
  Pick(s, t, items, Rect{3, 2, 77, 24}, choice);
  ASSERT_EQ(t.seen.size(), 23u);
  struct Case {
    std::size_t shot;
    const char* hint;
    int top;  // the item on the first row
    int highlighted;
  };
  const Case cases[] = {
      {0, " \x20\x19 for more ", 1, 1},
      {20, " \x20\x19 for more ", 1, 21},
      {21, " \x18\x19 for more ", 2, 22},
      {22, " \x18\x20 for more ", 5, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    const Screen& v = t.seen[c.shot];
    // 13 characters ending at column 77 - 2, in the frame colour.
    EXPECT_EQ(v.TextAt(63, 24, 13), c.hint);
    for (int x = 63; x <= 75; ++x) EXPECT_EQ(v.at(x, 24).attr, 0x30) << x;
    EXPECT_EQ(v.at(62, 24), (Cell{0xCD, 0x30}));
    EXPECT_EQ(v.at(76, 24), (Cell{0xCD, 0x30}));
    EXPECT_EQ(v.at(77, 24), (Cell{0xBE, 0x30}));
    for (int r = 0; r < 21; ++r) {
      const int item = c.top + r;
      EXPECT_EQ(v.TextAt(4, 3 + r, 73), Row("Item " + std::to_string(item))) << r;
      EXPECT_EQ(v.at(4, 3 + r).attr, item == c.highlighted ? 0x4F : 0x1B) << r;
      EXPECT_EQ(v.at(76, 3 + r).attr, item == c.highlighted ? 0x4F : 0x1B) << r;
    }
  }
}

// The frame holds 21 items, and a page key moves the highlight by that many and stops at the ends:
// from 1 to 22, then to 25 and not 43. Ctrl-Q takes the next key whatever it is; one that makes no
// command with it is dropped, even an Esc.
TEST(PickList, KeysMoveTheHighlight) {
  struct Case {
    const char* what;
    int count;
    int start;
    std::vector<Key> keys;
    int expected;
  };
  const Case cases[] = {
      {"nothing", 25, 7, {}, 7},
      {"Down", 25, 1, {"Down"_key}, 2},
      {"Ctrl-X", 25, 1, {Ctrl(chr::CtrlX)}, 2},
      {"Ctrl-Z", 25, 1, {Ctrl(chr::CtrlZ)}, 2},
      {"Up", 25, 3, {"Up"_key}, 2},
      {"Ctrl-E", 25, 3, {Ctrl(chr::CtrlE)}, 2},
      {"Ctrl-W", 25, 3, {Ctrl(chr::CtrlW)}, 2},
      {"Up at the first", 25, 1, {"Up"_key, "Up"_key}, 1},
      {"Down at the last", 25, 25, {"Down"_key}, 25},
      {"Down past the page", 25, 21, {"Down"_key, "Down"_key}, 23},
      {"PgDn", 25, 1, {"PgDn"_key}, 22},
      {"Ctrl-C", 25, 1, {Ctrl(chr::CtrlC)}, 22},
      {"PgDn twice stops at the last", 25, 1, {"PgDn"_key, "PgDn"_key}, 25},
      {"PgDn at the last", 25, 25, {"PgDn"_key}, 25},
      {"PgUp", 25, 25, {"PgUp"_key}, 4},
      {"Ctrl-R", 25, 25, {Ctrl(chr::CtrlR)}, 4},
      {"PgUp twice stops at the first", 25, 25, {"PgUp"_key, "PgUp"_key}, 1},
      {"PgUp at the first", 25, 1, {"PgUp"_key}, 1},
      {"PgDn all visible", 5, 2, {"PgDn"_key}, 5},
      {"PgUp all visible", 5, 4, {"PgUp"_key}, 1},
      {"Home", 25, 17, {"Home"_key}, 1},
      {"End", 25, 3, {"End"_key}, 25},
      {"Ctrl-Q Ctrl-R", 25, 17, {Ctrl(chr::CtrlQ), Ctrl(chr::CtrlR)}, 1},
      {"Ctrl-Q Ctrl-C", 25, 3, {Ctrl(chr::CtrlQ), Ctrl(chr::CtrlC)}, 25},
      {"Ctrl-Q then Down is dropped", 25, 3, {Ctrl(chr::CtrlQ), "Down"_key}, 3},
      {"Ctrl-Q then R is dropped", 25, 17, {Ctrl(chr::CtrlQ), Key::Char('R')}, 17},
      {"Ctrl-Q then Esc is dropped", 25, 3, {Ctrl(chr::CtrlQ), "Esc"_key, "Down"_key}, 4},
      // The second Ctrl-Q is the dropped key; Ctrl-R is then a page up.
      {"Ctrl-Q Ctrl-Q Ctrl-R", 25, 25, {Ctrl(chr::CtrlQ), Ctrl(chr::CtrlQ), Ctrl(chr::CtrlR)}, 4},
      {"other keys",
       25,
       5,
       {Key::Char('a'), Key::Char(' '), Key::Char(chr::Tab), Key::Ext(scan::Left), Key::Ext(scan::Right),
        Key::Ext(scan::F1), Key::Ext(scan::CtrlPgDn), Key::Char(0x84)},
       5},
      {"one item", 1, 1, {"Down"_key, "PgDn"_key, "End"_key, "Up"_key}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = Patterned();
    Peek t;
    for (Key k : c.keys) t.Push(k);
    t.Push("Esc"_key);
    Items items(c.count);
    int choice = c.start;
    EXPECT_EQ(Pick(s, t, items, Rect{3, 2, 77, 24}, choice), PickCommand::Quit);
    EXPECT_EQ(choice, c.expected);
    // Shows that a dropped Esc did not close the list, since the keys behind it would be left.
    EXPECT_EQ(t.pendingKeys(), 0u);
  }
}

// View and highlight are limited separately. With 50 items the last page starts at 30: PgDn from
// view 1, item 3 gives 22 and 24; the next would give 43 and 45, so the view stops at 30 while the
// highlight reaches 45 and sits lower on the page. A third brings the highlight to 50.
TEST(PickList, ViewFollowsThePageMovesAndTheStart) {
  struct Case {
    const char* what;
    int count;
    int start;
    std::vector<Key> keys;
    int top;  // the item on the first row when the last key is read
    int highlighted;
  };
  const Case cases[] = {
      {"a start on the first page", 50, 12, {}, 1, 12},
      {"a start below the first page is on the last row", 50, 30, {}, 10, 30},
      {"PgDn moves view and highlight a page", 50, 3, {"PgDn"_key}, 22, 24},
      {"PgDn stops the view at the last page", 50, 3, {"PgDn"_key, "PgDn"_key}, 30, 45},
      {"PgDn then lands on the last", 50, 3, {"PgDn"_key, "PgDn"_key, "PgDn"_key}, 30, 50},
      {"PgUp moves view and highlight a page", 50, 50, {"PgUp"_key}, 9, 29},
      {"PgUp stops the view at the first page", 50, 50, {"PgUp"_key, "PgUp"_key}, 1, 8},
      {"PgDn with the view clamped", 25, 1, {"PgDn"_key}, 5, 22},
      {"End shows the last page", 50, 1, {"End"_key}, 30, 50},
      {"Home shows the first page", 50, 50, {"Home"_key}, 1, 1},
      {"Up above the view scrolls one at a time", 50, 30, std::vector<Key>(22, "Up"_key), 8, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = Patterned();
    Peek t;
    for (Key k : c.keys) t.Push(k);
    t.Push("Esc"_key);
    Items items(c.count);
    int choice = c.start;
    Pick(s, t, items, Rect{3, 2, 77, 24}, choice);
    EXPECT_EQ(choice, c.highlighted);
    const Screen& v = t.seen.back();
    EXPECT_EQ(v.TextAt(4, 3, 73), Row("Item " + std::to_string(c.top)));
    const int row = 3 + c.highlighted - c.top;
    ASSERT_TRUE(row >= 3 && row <= 23);
    EXPECT_EQ(v.TextAt(4, row, 73), Row("Item " + std::to_string(c.highlighted)));
    for (int y = 3; y <= 23; ++y) EXPECT_EQ(v.at(10, y).attr, y == row ? 0x4F : 0x1B) << y;
  }
}

// Enter and Esc act at once and leave later keys unread, which keysLeft counts. Moves made before
// Esc are kept: Down, Esc quits with choice 2.
TEST(PickList, EnterSelectsAndEscQuits) {
  struct Case {
    std::vector<Key> keys;
    PickCommand command;
    int choice;
    std::size_t keysLeft;
  };
  const Case cases[] = {
      {{"Down"_key, "Down"_key, "Enter"_key}, PickCommand::Select, 3, 0},
      {{"Down"_key, "Esc"_key}, PickCommand::Quit, 2, 0},
      {{"Enter"_key, "Down"_key}, PickCommand::Select, 1, 1},
      {{"Esc"_key, "Enter"_key}, PickCommand::Quit, 1, 1},
  };
  for (const Case& c : cases) {
    Screen s = Patterned();
    Peek t;
    for (Key k : c.keys) t.Push(k);
    Items items(5);
    int choice = 1;
    EXPECT_EQ(Pick(s, t, items, Rect{3, 9, 77, 15}, choice), c.command);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(t.pendingKeys(), c.keysLeft);
    EXPECT_EQ(s.windowCount(), 0);
  }
}

// A number outside the list goes to 1 and not to the nearest end, so 26 of 25 items starts at 1.
TEST(PickList, ChoiceOutsideTheItemsStartsAtOne) {
  struct Case {
    int start;
    int expected;
  };
  const Case cases[] = {{0, 1}, {-3, 1}, {26, 1}, {1000, 1}, {25, 25}, {1, 1}, {13, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    Screen s = Patterned();
    Peek t;
    t.Push("Esc"_key);
    Items items(25);
    int choice = c.start;
    Pick(s, t, items, Rect{3, 2, 77, 24}, choice);
    EXPECT_EQ(choice, c.expected);
    const Screen& v = t.seen.at(0);
    // A start beyond the first page is shown on the last row: 25 gives a top of 5 and row 3 + 25 -
    // 5 = 23.
    const int top = c.expected > 21 ? c.expected - 20 : 1;
    EXPECT_EQ(v.at(4, 3 + c.expected - top).attr, 0x4F);
    EXPECT_EQ(v.TextAt(4, 3 + c.expected - top, 73), Row("Item " + std::to_string(c.expected)));
  }
}

TEST(PickList, ScreenBeneathIsPutBackCellByCell) {
  struct Case {
    std::vector<Key> keys;
    Rect frame;
    int count;
  };
  const Case cases[] = {
      {{"Down"_key, "PgDn"_key, "Enter"_key}, {3, 2, 77, 24}, 25},
      {{"End"_key, "Esc"_key}, {3, 2, 77, 24}, 25},
      {{"Esc"_key}, {3, 10, 77, 13}, 2},
      {{"Esc"_key}, {3, 1, 77, 24}, 20},
  };
  for (const Case& c : cases) {
    Screen s = Patterned();
    // Another window with text is already open, so the list has to restore what that window shows
    // and close no window but its own.
    s.OpenWindow(WindowLayout{Rect{1, 1, 80, 25}, "", 0x30, 0x30, 0x17});
    s.WriteInWindow(1, 5, "a line of the file list under the pick list", 0x17);
    const std::vector<Cell> before = AllCells(s);
    const int windows = s.windowCount();
    Peek t;
    for (Key k : c.keys) t.Push(k);
    Items items(c.count);
    int choice = 1;
    Pick(s, t, items, c.frame, choice);
    EXPECT_EQ(AllCells(s), before);
    EXPECT_EQ(s.windowCount(), windows);
    // The window was really on the screen before.
    ASSERT_FALSE(t.seen.empty());
    // Without this the comparison above would also pass for a list that drew nothing.
    EXPECT_NE(AllCells(t.seen[0]), before);
  }
}

// One key is given, so the second read throws. The window must be closed and the cells beneath it
// restored while the exception passes through PickWindow.
TEST(PickList, ScreenIsPutBackWhenTheKeysEndInAThrow) {
  Screen s = Patterned();
  const std::vector<Cell> before = AllCells(s);
  Peek t;
  t.Push("Down"_key);
  Items items(4);
  int choice = 1;
  EXPECT_THROW(Pick(s, t, items, Rect{3, 9, 77, 15}, choice), ScriptExhausted);
  EXPECT_EQ(AllCells(s), before);
  EXPECT_EQ(s.windowCount(), 0);
}

// With nothing to pick the call returns before it draws or reads: no present, and the Enter still
// queued.
TEST(PickList, NoItemsQuitsWithoutDrawing) {
  Screen s = Patterned();
  const std::vector<Cell> before = AllCells(s);
  Peek t;
  t.Push("Enter"_key);
  Items items(0);
  int choice = 1;
  EXPECT_EQ(Pick(s, t, items, Rect{3, 11, 77, 13}, choice), PickCommand::Quit);
  EXPECT_EQ(t.presents, 0);
  EXPECT_EQ(t.pendingKeys(), 1u);
  EXPECT_EQ(AllCells(s), before);
  EXPECT_EQ(s.windowCount(), 0);
}

TEST(PickList, ItemsAreReadAgainEachTimeTheyAreDrawn) {
  Screen s = Patterned();
  Items items(3);
  int choice = 1;
  {
    Peek t;
    t.Push("Esc"_key);
    Pick(s, t, items, Rect{3, 10, 77, 14}, choice);
    EXPECT_EQ(t.seen.at(0).TextAt(4, 12, 73), Row("Item 2"));
  }
  items.texts[1] = "NEWFILE.ZIP";
  {
    Peek t;
    t.Push("Esc"_key);
    Pick(s, t, items, Rect{3, 10, 77, 14}, choice);
    EXPECT_EQ(t.seen.at(0).TextAt(4, 12, 73), Row("NEWFILE.ZIP"));
  }
  // Within one call, too: a text changed while a key is awaited shows
  // after the key.
  Peek t;
  // The change comes after the first copy. Down moves the highlight between items 1 and 2, so item
  // 3 shows the new text only if its row is drawn again too.
  t.onKey = [&] { items.texts[2] = "CHANGED.ARJ"; };
  t.Push({"Down"_key, "Esc"_key});
  Pick(s, t, items, Rect{3, 10, 77, 14}, choice);
  ASSERT_EQ(t.seen.size(), 2u);
  EXPECT_EQ(t.seen[0].TextAt(4, 13, 73), Row("Item 3"));
  EXPECT_EQ(t.seen[1].TextAt(4, 13, 73), Row("CHANGED.ARJ"));
}

TEST(PickList, TextsAreCutOrPaddedAndDrawnAsBytes) {
  Screen s = Patterned();
  Peek t;
  t.Push("Esc"_key);
  Items items(3);
  items.texts[0] = std::string(100, 'x') + "END";
  items.texts[1] = "";
  // The length is given and the zero added on its own so the string really holds it; the z behind
  // it shows that drawing goes by length and does not stop at a zero.
  items.texts[2] = std::string("\x18\x1B\xB0\xCD\xFF", 5) + std::string(1, '\0') + "z";
  // The empty item is the highlighted one, so its row must be coloured across the full width
  // without any text.
  int choice = 2;
  Pick(s, t, items, Rect{3, 10, 77, 14}, choice);
  const Screen& v = t.seen.at(0);
  EXPECT_EQ(v.TextAt(4, 11, 73), std::string(73, 'x'));
  // The 103 characters must stop at column 76 and leave the frame alone.
  EXPECT_EQ(v.at(77, 11), (Cell{0xB3, 0x30}));
  EXPECT_EQ(v.TextAt(4, 12, 73), std::string(73, ' '));
  for (int x = 4; x <= 76; ++x) EXPECT_EQ(v.at(x, 12).attr, 0x4F) << x;
  EXPECT_EQ(v.TextAt(4, 13, 73), Row(items.texts[2]));
  for (int x = 4; x <= 76; ++x) EXPECT_EQ(v.at(x, 13).attr, 0x1B) << x;
}

// The ring keeps its place but becomes blanks in the item colour, so items stay on the same cells.
// Four of the 25 items are hidden, yet the bottom row has no hint.
TEST(PickList, WithoutAFrameTheRingIsBlankAndNoHeader) {
  Screen s = Patterned();
  Peek t;
  t.Push("Esc"_key);
  Items items(25);
  int choice = 1;
  Pick(s, t, items, Rect{3, 2, 77, 24}, choice, false);
  const Screen& v = t.seen.at(0);
  for (int x = 3; x <= 77; ++x) {
    EXPECT_EQ(v.at(x, 2), (Cell{' ', 0x1B})) << x;
    EXPECT_EQ(v.at(x, 24), (Cell{' ', 0x1B})) << x;
  }
  for (int y = 3; y <= 23; ++y) {
    EXPECT_EQ(v.at(3, y), (Cell{' ', 0x1B})) << y;
    EXPECT_EQ(v.at(77, y), (Cell{' ', 0x1B})) << y;
  }
  EXPECT_EQ(v.TextAt(4, 3, 73), Row("Item 1"));
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

Key Mouse(Pointer::Act act, int col, int row) {
  Pointer p;
  p.act = act;
  p.col = static_cast<std::uint16_t>(col);
  p.row = static_cast<std::uint16_t>(row);
  return Key::Mouse(p);
}

// A click on an item picks it, a click beside the window closes it, a
// click on the frame does nothing; the wheel moves three items.
TEST(PickList, MouseClickPicksOrClosesAndTheWheelScrolls) {
  using Act = Pointer::Act;
  // The frame shows 5 of the 8 items. Wheel steps down take the highlight from 1 to 4, 7 and then
  // 8, the last, even with the pointer outside the window. The view then starts at 8 - 5 + 1 = 4,
  // so a click on row 10 picks item 4: clicks count from the first visible item.
  struct Case {
    const char* what;
    std::vector<Key> keys;
    PickCommand command;
    int choice;
  };
  // Frame {3, 9, 77, 15}: item rows 10 to 14, columns 4 to 76.
  const Case cases[] = {
      {"click on the third item", {Mouse(Act::Press, 20, 12)}, PickCommand::Select, 3},
      {"click on the first item's last column", {Mouse(Act::Press, 76, 10)}, PickCommand::Select, 1},
      {"click beside the window", {Mouse(Act::Press, 20, 20)}, PickCommand::Quit, 1},
      {"click on the frame, then Esc", {Mouse(Act::Press, 3, 12), "Esc"_key}, PickCommand::Quit, 1},
      {"wheel down, Enter", {Mouse(Act::WheelDown, 20, 12), "Enter"_key}, PickCommand::Select, 4},
      {"wheel down twice, up, Enter",
       {Mouse(Act::WheelDown, 1, 1), Mouse(Act::WheelDown, 1, 1), Mouse(Act::WheelUp, 1, 1), "Enter"_key},
       PickCommand::Select,
       4},
      {"wheel down to the end, click the top row",
       {Mouse(Act::WheelDown, 1, 1), Mouse(Act::WheelDown, 1, 1), Mouse(Act::WheelDown, 1, 1),
        Mouse(Act::Press, 20, 10)},
       PickCommand::Select,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = Patterned();
    Peek t;
    for (Key k : c.keys) t.Push(k);
    Items items(8);
    int choice = 1;
    EXPECT_EQ(Pick(s, t, items, Rect{3, 9, 77, 15}, choice), c.command);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(t.pendingKeys(), 0u);
    EXPECT_EQ(s.windowCount(), 0);
  }
}

}  // namespace
}  // namespace ui
