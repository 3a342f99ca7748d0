/*
 * Runs EditLine on scripted keys and checks the text it leaves, the exit it returns and the cells
 * it draws. Edit queues the keys with a final Enter or Esc, lets EditLine read until it returns,
 * and hands back exit and text; RunCases does this for tables that end in Enter. Tests of the
 * drawing pass their own Watching terminal, whose copies line up with the key reads: copy i shows
 * the state after i keys. The keys have to be queued beforehand, because EditLine does not return
 * between reads.
 */
#include "ui/lineeditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/keys.h"
#include "tests/support/screen.h"
#include "tests/support/scripted_terminal.h"
#include "ui/keyname.h"

namespace ui {
namespace {

using testsupport::Patterned;
using testsupport::operator+;

using Keys = std::vector<Key>;

using namespace ui::literals;
Key C(std::uint8_t c) { return Key::Char(c); }

// The characters as keys.
Keys T(std::string_view chars) { return testsupport::Typed(chars); }

// The Find window's field: row 9 from column 7, 67 characters in 68 cells.
LineEditorField FindField() { return LineEditorField{9, 7, 68, 67, 0x1B, 0x03}; }

// Keeps the screen as it was at each key read.
struct Watching : ScriptedTerminal {
  // One copy for each read while keep is set, taken before that read's key acts, so the last copy
  // is older than the key that ends the edit.
  std::vector<Screen> seen;
  std::function<void(const Screen&)> onRead;
  bool keep = true;
  Key ReadKey(const Screen& screen) override {
    if (keep) seen.push_back(screen);
    if (onRead) onRead(screen);
    return ScriptedTerminal::ReadKey(screen);
  }
};

struct Outcome {
  EditExit exit;
  std::string text;
};

// The text is taken by value: EditLine changes this copy, and the caller's starting text stays as
// it was for comparing.
Outcome Edit(std::string text, const Keys& keys, Key last, Watching& t, Screen& s,
             const LineEditorField& field = FindField()) {
  for (Key k : keys) t.Push(k);
  t.Push(last);
  const EditExit exit = EditLine(s, t, field, text);
  // An edit that ended on an earlier key could still give the expected text, so the queue must be
  // empty. The outcome is compared even if this check fails.
  EXPECT_EQ(t.pendingKeys(), 0u) << "the edit ended before its last key";
  return {exit, text};
}

Outcome Edit(std::string text, const Keys& keys, Key last) {
  Watching t;
  Screen s(25, 80);
  return Edit(std::move(text), keys, last, t, s);
}

struct Case {
  const char* what;
  std::string start;
  Keys keys;         // Enter is pressed after them
  std::string text;  // accepted
};

// The expected text is the accepted one, with outer blanks trimmed. A case whose own Enter is
// swallowed still needs the one added here to finish.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Edit(c.start, c.keys, "Enter"_key);
    EXPECT_EQ(o.exit, EditExit::Accepted);
    EXPECT_EQ(o.text, c.text);
  }
}

// The starting text is replaced as a whole if the first key to have an effect puts in a character,
// and kept if that key moves, deletes or switches the insert mode. Keys that do nothing, such as
// F1 or an unknown Ctrl-Q pair, leave the choice open for the next key.
TEST(LineEditor, FirstKeyReplacesOrKeeps) {
  // With "OLD" the cursor starts at 3. Left moves it to 2 and settles that the text is kept, so x
  // gives "OLxD"; F1 settles nothing, so x after it gives "x".
  RunCases({
      {"a typed first key replaces", "OLD", T("x"), "x"},
      {"the second character adds", "OLD", T("ab"), "ab"},
      {"Enter alone keeps", "OLD", {}, "OLD"},
      {"End first keeps", "OLD", Keys{"End"_key} + T("x"), "OLDx"},
      {"Left first keeps", "OLD", Keys{"Left"_key} + T("x"), "OLxD"},
      {"Ins first keeps", "OLD", Keys{"Ins"_key} + T("x"), "OLDx"},
      {"Backspace first keeps", "OLD", Keys{"Backspace"_key} + T("x"), "OLx"},
      {"Ctrl-Q S first keeps", "OLD", Keys{C(chr::CtrlQ), C('S')} + T("x"), "xOLD"},
      {"characters after a command never clear", "OLD", Keys{"Left"_key, "Right"_key} + T("ab"), "OLDab"},
      {"Ctrl-P first then a control byte replaces", "OLD", {C(chr::CtrlP), C(0x01)}, "\x01"},
      {"Ctrl-P first then a letter replaces", "OLD", Keys{C(chr::CtrlP)} + T("zy"), "zy"},
      {"F1 first does nothing, the next character replaces", "OLD", Keys{"F1"_key} + T("x"), "x"},
      {"an unused control key first does nothing", "OLD", Keys{C(0x02)} + T("x"), "x"},
      {"Ctrl-Q with an unknown letter first does nothing", "OLD", Keys{C(chr::CtrlQ), C('z')} + T("x"), "x"},
      {"Ctrl-P then an extended key first does nothing", "OLD", Keys{C(chr::CtrlP), "Left"_key} + T("x"),
       "x"},
  });
}

// The x typed after the moves marks where the cursor stood. A move as the first key also keeps the
// text, otherwise x would replace it and hide the position.
TEST(LineEditor, CursorMoves) {
  // Words start at 0, 4 and 9 and the text ends at 14. Word moves left from the end go 14, 9, 4,
  // 0; moves right from the start go 0, 4, 9, 14. The double blank shows that a run of blanks is
  // crossed in one move.
  const std::string w = "ONE TWO  THREE";
  RunCases({
      {"Home", "OLD", Keys{"Home"_key} + T("x"), "xOLD"},
      {"Ctrl-Q S", "OLD", Keys{C(chr::CtrlQ), C('S')} + T("x"), "xOLD"},
      {"Ctrl-Q s", "OLD", Keys{C(chr::CtrlQ), C('s')} + T("x"), "xOLD"},
      {"Ctrl-Q Ctrl-S", "OLD", Keys{C(chr::CtrlQ), C(chr::CtrlS)} + T("x"), "xOLD"},
      {"End", "OLD", Keys{"Home"_key, "End"_key} + T("x"), "OLDx"},
      {"Ctrl-Q D", "OLD", Keys{"Home"_key, C(chr::CtrlQ), C('D')} + T("x"), "OLDx"},
      {"Ctrl-Q d", "OLD", Keys{"Home"_key, C(chr::CtrlQ), C('d')} + T("x"), "OLDx"},
      {"Ctrl-Q Ctrl-D", "OLD", Keys{"Home"_key, C(chr::CtrlQ), C(chr::CtrlD)} + T("x"), "OLDx"},
      {"Left", "OLD", Keys{"Left"_key, "Left"_key} + T("x"), "OxLD"},
      {"Ctrl-S", "OLD", Keys{C(chr::CtrlS), C(chr::CtrlS)} + T("x"), "OxLD"},
      {"Left stops at the start", "OLD", Keys{"Home"_key, "Left"_key} + T("x"), "xOLD"},
      {"Right", "OLD", Keys{"Home"_key, "Right"_key} + T("x"), "OxLD"},
      {"Ctrl-D", "OLD", Keys{"Home"_key, C(chr::CtrlD), C(chr::CtrlD)} + T("x"), "OLxD"},
      {"Right stops at the end", "OLD", Keys{"Right"_key, "Right"_key} + T("x"), "OLDx"},
      {"Ctrl-Left from the end", w, Keys{"Ctrl-Left"_key} + T("x"), "ONE TWO  xTHREE"},
      {"Ctrl-Left twice", w, Keys{"Ctrl-Left"_key, "Ctrl-Left"_key} + T("x"), "ONE xTWO  THREE"},
      {"Ctrl-A inside a word", w, Keys{"Left"_key, "Left"_key, C(chr::CtrlA)} + T("x"), "ONE TWO  xTHREE"},
      {"Ctrl-A stops at the start", w,
       Keys{C(chr::CtrlA), C(chr::CtrlA), C(chr::CtrlA), C(chr::CtrlA)} + T("x"), "xONE TWO  THREE"},
      {"Ctrl-Right from the start", w, Keys{"Home"_key, "Ctrl-Right"_key} + T("x"), "ONE xTWO  THREE"},
      {"Ctrl-F over two blanks", w, Keys{"Home"_key, C(chr::CtrlF), C(chr::CtrlF)} + T("x"),
       "ONE TWO  xTHREE"},
      {"Ctrl-Right from a blank", w,
       Keys{"Home"_key, "Ctrl-Right"_key, "Left"_key, "Ctrl-Right"_key} + T("x"), "ONE xTWO  THREE"},
      {"Ctrl-Right stops at the end", w,
       Keys{"Home"_key, "Ctrl-Right"_key, "Ctrl-Right"_key, "Ctrl-Right"_key, "Ctrl-Right"_key} + T("x"),
       "ONE TWO  THREEx"},
  });
}

TEST(LineEditor, Deleting) {
  // Ctrl-T removes from the cursor up to the start of the next word. At 5, inside TWO, it takes 5
  // to 8, "WO" and both blanks, and gives "ONE TTHREE"; on the blank at 3 it takes that blank
  // alone.
  const std::string w = "ONE TWO  THREE";
  RunCases({
      {"Backspace", "OLD", {"Left"_key, "Backspace"_key}, "OD"},
      {"0x7F is Backspace too", "OLD", {"Ctrl-Backspace"_key}, "OL"},
      {"Backspace at the start", "OLD", {"Home"_key, "Backspace"_key}, "OLD"},
      {"Del", "OLD", {"Home"_key, "Del"_key}, "LD"},
      {"Ctrl-G", "OLD", {"Home"_key, C(chr::CtrlG), C(chr::CtrlG)}, "D"},
      {"Del at the end", "OLD", {"Del"_key}, "OLD"},
      {"Ctrl-T at the start", w, {"Home"_key, C(chr::CtrlT)}, "TWO  THREE"},
      {"Ctrl-T inside a word", w, {"Home"_key, "Ctrl-Right"_key, "Right"_key, C(chr::CtrlT)}, "ONE TTHREE"},
      {"Ctrl-T on blanks", w, {"Home"_key, "Ctrl-Right"_key, "Left"_key, C(chr::CtrlT)}, "ONETWO  THREE"},
      {"Ctrl-T at the end", w, {C(chr::CtrlT)}, w},
      {"Ctrl-End", "OLD", Keys{"Home"_key, "Right"_key, "Ctrl-End"_key} + T("x"), "Ox"},
      {"Ctrl-Q Y", "OLD", {"Home"_key, "Right"_key, C(chr::CtrlQ), C('Y')}, "O"},
      {"Ctrl-Q y", "OLD", {"Home"_key, "Right"_key, C(chr::CtrlQ), C('y')}, "O"},
      {"Ctrl-Q Ctrl-Y", "OLD", {"Home"_key, "Right"_key, C(chr::CtrlQ), C(chr::CtrlY)}, "O"},
      {"Ctrl-Home", "OLD", Keys{"Left"_key, "Ctrl-Home"_key} + T("x"), "xD"},
      {"Ctrl-Y", "OLD", Keys{"End"_key, C(chr::CtrlY)} + T("x"), "x"},
      {"Ctrl-X", "OLD", Keys{"End"_key, C(chr::CtrlX)} + T("x"), "x"},
      {"cleared and accepted empty", "OLD", {C(chr::CtrlY)}, ""},
  });
}

// Restoring puts the cursor at the end, and typing then adds: z after Ctrl-R gives "OLDz". An edit
// starts in insert mode. Overwriting "OLD" with abcd replaces three characters, and the fourth
// lengthens the text.
TEST(LineEditor, RestoreInsertAndOverwrite) {
  RunCases({
      {"Ctrl-R after typing", "OLD", Keys{"End"_key} + T("xy") + Keys{C(chr::CtrlR)} + T("z"), "OLDz"},
      {"Ctrl-R after the text was replaced", "OLD", T("new") + Keys{C(chr::CtrlR)}, "OLD"},
      {"Ctrl-Q L after clearing", "OLD", {C(chr::CtrlY), C(chr::CtrlQ), C('L')}, "OLD"},
      {"Ctrl-Q l", "OLD", {"Home"_key, "Ctrl-End"_key, C(chr::CtrlQ), C('l')}, "OLD"},
      {"Ctrl-Q Ctrl-L", "OLD", {"Home"_key, "Del"_key, C(chr::CtrlQ), C(chr::CtrlL)}, "OLD"},
      {"overwrite", "OLD", Keys{"Home"_key, "Ins"_key} + T("ab"), "abD"},
      {"overwrite past the end adds", "OLD", Keys{"Home"_key, "Ins"_key} + T("abcd"), "abcd"},
      {"Ins twice is insert again", "OLD", Keys{"Home"_key, "Ins"_key, "Ins"_key} + T("a"), "aOLD"},
      {"Backspace in overwrite deletes", "OLD", {"Ins"_key, "Backspace"_key}, "OL"},
  });
}

// Both prefixes take one further key. After Ctrl-P its character goes in as it is, so Enter and
// Esc become text; after Ctrl-Q a key that forms no command is dropped, Enter included. Had a
// prefixed Enter ended the edit, the final one would be left in the queue and Edit would report
// it.
TEST(LineEditor, LiteralNextKeyAndPrefixes) {
  // Trimming takes blanks from the ends only. In the last case the text begins with byte 0x01, so
  // the blank after it is inside the text and stays.
  RunCases({
      {"Ctrl-P Ctrl-P", "OLD", {"End"_key, C(chr::CtrlP), C(chr::CtrlP)}, "OLD\x10"},
      {"Ctrl-P Enter", "OLD", {"End"_key, C(chr::CtrlP), "Enter"_key}, "OLD\r"},
      {"Ctrl-P Esc", "OLD", {"End"_key, C(chr::CtrlP), "Esc"_key}, "OLD\x1B"},
      {"Ctrl-P Ctrl-Y", "OLD", {"End"_key, C(chr::CtrlP), C(chr::CtrlY)}, "OLD\x19"},
      {"Ctrl-P Ctrl-Q", "OLD", Keys{"End"_key, C(chr::CtrlP), C(chr::CtrlQ)} + T("x"), "OLD\x11x"},
      {"Ctrl-P 0x7F", "OLD", {"End"_key, C(chr::CtrlP), "Ctrl-Backspace"_key}, "OLD\x7F"},
      {"Ctrl-P in overwrite", "OLD", {"Home"_key, "Ins"_key, C(chr::CtrlP), C(0x01)}, "\x01LD"},
      {"Ctrl-P then an extended key: both dropped", "OLD",
       Keys{"End"_key, C(chr::CtrlP), "Left"_key} + T("x"), "OLDx"},
      {"Ctrl-Q then a letter it does not know", "OLD", Keys{"End"_key, C(chr::CtrlQ), C('z')} + T("x"),
       "OLDx"},
      {"Ctrl-Q then an arrow", "OLD", Keys{"End"_key, C(chr::CtrlQ), "Left"_key} + T("x"), "OLDx"},
      {"Ctrl-Q then Enter: dropped", "OLD", {"End"_key, C(chr::CtrlQ), "Enter"_key}, "OLD"},
      {"Ctrl-Q Ctrl-Q: dropped", "OLD", Keys{"End"_key, C(chr::CtrlQ), C(chr::CtrlQ)} + T("S"), "OLDS"},
      {"keys it does not use", "OLD",
       Keys{"End"_key, "F1"_key, Key::Ext(scan::Up), Key::Ext(scan::PgDn), Key::Ext(scan::F10), C(chr::Tab),
            C(chr::CtrlEnter), C(0x02), C(0x1C)} +
           T("x"),
       "OLDx"},
      {"high bytes are characters", "", T("\xE0\xFF\x80\xA0"), "\xE0\xFF\x80\xA0"},
      {"blanks trimmed from both ends", "OLD", T("  a  b  "), "a  b"},
      {"blanks only give empty", "OLD", T("   "), ""},
      {"control bytes are not trimmed", "", {C(chr::CtrlP), C(0x01), C(' '), C('a')}, "\x01 a"},
  });
}

// Esc gives back the caller's exact bytes, untrimmed and uncut, such as all 80 characters of the
// long text. That differs from Ctrl-R, which restores the text as cut to 67, so the two starting
// texts must be kept apart.
TEST(LineEditor, EscRestoresTheStartingText) {
  const struct {
    const char* what;
    std::string start;
    Keys keys;
  } cases[] = {
      {"typed over", "OLD", T("new")},
      {"cleared", "OLD", {C(chr::CtrlY)}},
      {"blanks kept", "  pad  ", Keys{"End"_key} + T("x")},
      {"longer than the cap", std::string(80, 'q'), Keys{"Home"_key} + T("x")},
      {"nothing pressed", "OLD", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Edit(c.start, c.keys, "Esc"_key);
    EXPECT_EQ(o.exit, EditExit::Cancelled);
    EXPECT_EQ(o.text, c.start);
  }
}

// At 67 characters a key that would lengthen the text is refused. Overwriting at the start keeps
// the length and works; at the end it would add, so it is refused. After one Backspace 66 remain:
// b fits and c does not.
TEST(LineEditor, SixtySevenCharacterCap) {
  const std::string full(67, 'a');
  RunCases({
      {"typing stops at 67", "", T(std::string(70, 'a')), full},
      {"insert into a full text is refused", full, Keys{"Home"_key} + T("b"), full},
      {"overwrite in a full text", full, Keys{"Home"_key, "Ins"_key} + T("b"),
       std::string("b") + full.substr(1)},
      {"overwrite at the end of a full text is refused", full, Keys{"Ins"_key} + T("b"), full},
      {"Ctrl-P into a full text is refused", full, {"End"_key, C(chr::CtrlP), C(0x01)}, full},
      {"a first character still replaces a full text", full, T("b"), "b"},
      {"room again after Backspace", full, Keys{"Backspace"_key} + T("bc"), full.substr(1) + "b"},
      {"a longer text is cut", std::string(80, 'q'), {}, std::string(67, 'q')},
      {"Ctrl-R gives the cut text", std::string(80, 'q'), T("x") + Keys{C(chr::CtrlR)}, std::string(67, 'q')},
  });
}

TEST(LineEditor, DrawsTheFieldAndTheCursor) {
  Screen s = Patterned();
  const Screen before = s;
  Watching t;
  const Outcome o = Edit("OLD", {"Left"_key, "Home"_key}, "Enter"_key, t, s);
  EXPECT_EQ(o.text, "OLD");
  ASSERT_EQ(t.seen.size(), 3u);
  const Screen& v = t.seen[0];
  EXPECT_EQ(v.TextAt(7, 9, 68), std::string("OLD") + std::string(65, ' '));
  for (int x = 7; x <= 74; ++x) EXPECT_EQ(v.at(x, 9).attr, 0x1B) << x;
  EXPECT_EQ(v.at(6, 9), before.at(6, 9));
  EXPECT_EQ(v.at(75, 9), before.at(75, 9));
  EXPECT_EQ(v.at(7, 8), before.at(7, 8));
  EXPECT_EQ(v.at(7, 10), before.at(7, 10));

  // Column 7 plus the cursor's place in the text: 3 at the start, 2 after Left, 0 after Home.
  const int cursors[] = {10, 9, 7};
  for (std::size_t i = 0; i < t.seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(t.seen[i].cursor.visible);
    EXPECT_EQ(t.seen[i].cursor.col, cursors[i]);
    EXPECT_EQ(t.seen[i].cursor.row, 9);
  }
  EXPECT_FALSE(s.cursor.visible);
}

// Bytes below 0x20 are drawn in the field's second attribute, 0x03, with their own value kept in
// the cell. 0x7F and the high bytes count as ordinary text.
TEST(LineEditor, ControlCharactersInTheirOwnAttribute) {
  Screen s = Patterned();
  Watching t;
  // The parts are joined so that the zero byte is really in the string; a plain literal would end
  // there.
  const std::string text = std::string("A\x01", 2) + std::string(1, '\0') + "\x1F\x7F\xE0 ";
  Edit(text, {}, "Esc"_key, t, s);
  ASSERT_EQ(t.seen.size(), 1u);
  // One entry for each of the seven bytes and an eighth for the first padding cell, where a blank
  // is expected.
  const std::uint8_t attrs[] = {0x1B, 0x03, 0x03, 0x03, 0x1B, 0x1B, 0x1B, 0x1B};
  for (std::size_t i = 0; i < std::size(attrs); ++i) {
    SCOPED_TRACE(i);
    const Cell cell = t.seen[0].at(7 + static_cast<int>(i), 9);
    EXPECT_EQ(cell.attr, attrs[i]);
    EXPECT_EQ(cell.ch, i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
  }
  // A control byte put in with Ctrl-P is drawn the same way.
  Watching t2;
  Edit("AB", {"Left"_key, C(chr::CtrlP), C(0x07)}, "Enter"_key, t2, s);
  ASSERT_EQ(t2.seen.size(), 4u);
  EXPECT_EQ(t2.seen[3].at(8, 9), (Cell{0x07, 0x03}));
  EXPECT_EQ(t2.seen[3].at(9, 9), (Cell{'B', 0x1B}));
}

// The live screen is checked here, because no copy is taken after the final key. It must show the
// returned text, with blanks over anything longer that was typed.
TEST(LineEditor, TheFieldShowsTheResultAfterwards) {
  const struct {
    Keys keys;
    Key last;
    std::string shown;
  } cases[] = {
      {T("  ab  "), "Enter"_key, "ab"},
      {T("  ab  "), "Esc"_key, "OLD"},
  };
  for (const auto& c : cases) {
    Screen s = Patterned();
    Watching t;
    Edit("OLD", c.keys, c.last, t, s);
    EXPECT_EQ(s.TextAt(7, 9, 68), c.shown + std::string(68 - c.shown.size(), ' '));
    EXPECT_FALSE(s.cursor.visible);
  }
}

// The cursor needs a cell of its own, so ten cells show nine characters with the cursor behind
// them. With fifteen characters the view starts at 15 - 9 = 6, the G. Ten times Left brings the
// cursor to 5, one before the view, which moves to F. After three Backspaces the cursor is at 12
// and the view goes back to 3, the D.
TEST(LineEditor, ScrollsSidewaysInANarrowField) {
  const LineEditorField narrow{5, 20, 10, 67, 0x1B, 0x03};
  const std::string abc = "ABCDEFGHIJKLMNO";
  const struct {
    const char* what;
    Keys keys;
    std::string shown;  // the ten cells at the last key read
    int cursorCol;
  } cases[] = {
      {"nine characters fit with the cursor", T("ABCDEFGHI"), "ABCDEFGHI ", 29},
      {"the tenth scrolls by one", T("ABCDEFGHIJ"), "BCDEFGHIJ ", 29},
      {"fifteen", T(abc), "GHIJKLMNO ", 29},
      {"Home shows the start", T(abc) + Keys{"Home"_key}, "ABCDEFGHIJ", 20},
      {"Home then End", T(abc) + Keys{"Home"_key, "End"_key}, "GHIJKLMNO ", 29},
      {"left to the edge scrolls back one", T(abc) + Keys{"Home"_key, "End"_key} + Keys(10, "Left"_key),
       "FGHIJKLMNO", 20},
      {"deleting pulls the text back", T(abc) + Keys{"Backspace"_key, "Backspace"_key, "Backspace"_key},
       "DEFGHIJKL ", 29},
      {"deleting it all", T(abc) + Keys{"Home"_key, "Ctrl-End"_key}, "          ", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s = Patterned();
    const Screen before = s;
    Watching t;
    Edit("", c.keys, "Esc"_key, t, s, narrow);
    const Screen& v = t.seen.back();
    EXPECT_EQ(v.TextAt(20, 5, 10), c.shown);
    EXPECT_EQ(v.cursor.col, c.cursorCol);
    EXPECT_EQ(v.cursor.row, 5);
    EXPECT_EQ(v.at(30, 5), before.at(30, 5));
    EXPECT_EQ(v.at(19, 5), before.at(19, 5));
  }
}

// The longest text allowed leaves one cell for the cursor, at 7 + 67 = 74, the field's last
// column, so nothing scrolls.
TEST(LineEditor, SixtySevenFitInSixtyEight) {
  Screen s = Patterned();
  Watching t;
  const std::string text = "0123456789012345678901234567890123456789012345678901234567890123456";
  ASSERT_EQ(text.size(), 67u);
  Edit("", T(text), "Enter"_key, t, s);
  const Screen& v = t.seen.back();
  EXPECT_EQ(v.TextAt(7, 9, 68), text + " ");
  EXPECT_EQ(v.cursor.col, 74);
}

// Calls EditLine directly, since Edit would add an ending key. After End the next read throws; the
// cursor must be hidden on the way out and the caller's text left unchanged.
TEST(LineEditor, CursorHiddenWhenTheKeysRunOut) {
  Screen s(25, 80);
  Watching t;
  t.Push("End"_key);
  std::string text = "OLD";
  EXPECT_THROW(EditLine(s, t, FindField(), text), ScriptExhausted);
  EXPECT_FALSE(s.cursor.visible);
  EXPECT_EQ(text, "OLD");
}

// Any bytes and any keys: the cursor stays in the field, the cap holds.
TEST(LineEditor, AnyKeysAnyBytes) {
  // The fixed seed gives the same keys on each run, and the modulo draws avoid the standard
  // distributions, whose results differ between libraries. A failing round can be repeated.
  std::mt19937 rng(20240501);
  const Key pool[] = {"Left"_key,
                      "Right"_key,
                      "Home"_key,
                      "End"_key,
                      "Ctrl-Left"_key,
                      "Ctrl-Right"_key,
                      "Del"_key,
                      "Ins"_key,
                      "Ctrl-End"_key,
                      "Ctrl-Home"_key,
                      "F1"_key,
                      "Backspace"_key,
                      "Ctrl-Backspace"_key,
                      C(chr::CtrlA),
                      C(chr::CtrlD),
                      C(chr::CtrlF),
                      C(chr::CtrlG),
                      C(chr::CtrlP),
                      C(chr::CtrlQ),
                      C(chr::CtrlR),
                      C(chr::CtrlS),
                      C(chr::CtrlT),
                      C(chr::CtrlX),
                      C(chr::CtrlY),
                      C('s'),
                      C('d'),
                      C('y'),
                      C('l'),
                      C(' ')};
  // The later fields are edge shapes: ten cells from column 75 of an 80 column screen, a single
  // cell in the last row, and a width of zero.
  const LineEditorField fields[] = {
      FindField(), {1, 75, 10, 67, 0x1B, 0x03}, {25, 1, 1, 5, 0x1B, 0x03}, {3, 3, 0, 3, 0x1B, 0x03}};
  for (int round = 0; round < 40; ++round) {
    const LineEditorField& field = fields[round % std::size(fields)];
    SCOPED_TRACE(round);
    std::string text;
    const std::size_t length = rng() % 100;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(rng() % 256));
    Screen s(25, 80);
    Watching t;
    t.keep = false;
    bool inField = true;
    t.onRead = [&](const Screen& v) {
      // Gathered over all reads and checked once per round. In a field of width zero the cursor
      // still stands in the first column, hence the lower bound of 1.
      inField = inField && v.cursor.visible && v.cursor.row == field.row && v.cursor.col >= field.col &&
                v.cursor.col < field.col + std::max(field.width, 1);
    };
    for (int i = 0; i < 300; ++i) {
      const unsigned pick = rng() % 3;
      if (pick == 0) {
        t.Push(pool[rng() % std::size(pool)]);
      } else {
        const auto c = static_cast<std::uint8_t>(rng() % 256);
        // Enter and Esc are skipped because they would end the edit with keys still queued.
        if (c != chr::Enter && c != chr::Esc && c != 0) t.Push(Key::Char(c));
      }
    }
    // An extended key ends any Ctrl-P or Ctrl-Q still waiting.
    t.Push("F1"_key);
    t.Push("Enter"_key);
    EXPECT_EQ(EditLine(s, t, field, text), EditExit::Accepted);
    EXPECT_EQ(t.pendingKeys(), 0u);
    EXPECT_TRUE(inField);
    EXPECT_LE(text.size(), field.maxLength);
    EXPECT_TRUE(text.empty() || (text.front() != ' ' && text.back() != ' '));
    EXPECT_FALSE(s.cursor.visible);
  }
}

}  // namespace
}  // namespace ui
