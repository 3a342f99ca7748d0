/*
 * Drives an entry form with scripted keys and checks what it leaves in the caller's variables, how
 * it ends, how often the bell rings and what it draws. Most tests fill a Dialog, whose Run builds
 * the form over its variables, queues the keys and returns the exit. The terminal keeps a copy of
 * the screen at each key read, so a test can look back at the picture after a given number of
 * keys. A script has to end the form with its last key: leftover keys fail the check in Run, and a
 * form that still wants keys gets ScriptExhausted.
 */
#include "ui/entryform.h"

#include <gtest/gtest.h>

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
// Mostly used to reach a field or to empty it: four Backspaces clear the "2400" of the speed
// field, whose cursor starts at the end.
Keys Times(int n, Key k) { return Keys(static_cast<std::size_t>(n), k); }

// Three different values, so that the attribute of a cell tells whether it was drawn as a prompt,
// a resting field or the field being edited.
constexpr std::uint8_t kPrompt = 0x2A, kField = 0x3B, kEdit = 0x4C;
const EntryColours kColours{kPrompt, kField, kEdit};

struct Watching : ScriptedTerminal {
  std::vector<Screen> seen;
  Key ReadKey(const Screen& screen) override {
    // The copy is taken before the key is handed over. seen[0] is therefore the first drawing,
    // seen[n] the screen after n keys, and the last entry shows the state before the final key
    // took effect.
    seen.push_back(screen);
    return ScriptedTerminal::ReadKey(screen);
  }
};

// The request dialog's form: the request line, address, name and speed.
struct Dialog {
  // The form works on these four variables directly. A test that needs other starting values sets
  // them before Run.
  std::string requestLine;
  std::string address = "2:123/45";
  std::string name = "Ivan Petrov";
  std::uint16_t cps = 2400;
  Screen screen = Patterned();
  // Initialised from screen, so it must stay declared after it. Cells outside the form are
  // compared with this copy.
  const Screen before = screen;
  Watching term;

  FormExit Run(const Keys& keys) {
    EntryForm form(kColours);
    // The picture of 250 X sets the capacity, while 70 is the width on screen, so this field
    // scrolls. The empty pictures below leave the capacity at the width of 35, and "99999" allows
    // five digits, with 0 to 5000 as the accepted range.
    form.AddText("", 7, 3, std::string(250, 'X'), 7, 5, 70, requestLine);
    form.AddText("Address ", 11, 5, "", 11, 14, 35, address);
    form.AddText("Name    ", 12, 5, "", 12, 14, 35, name);
    form.AddNumber("CPS    ", 13, 5, "99999", 13, 14, 0, 5000, cps);
    for (Key k : keys) term.Push(k);
    const FormExit exit = form.Run(screen, term);
    // Catches a form that ended too early, which the exit value alone could hide.
    EXPECT_EQ(term.pendingKeys(), 0u) << "the form ended before its last key";
    return exit;
  }
  // Valid after a run that has read at least one key, as back() on an empty vector is undefined.
  const Screen& last() const { return term.seen.back(); }
};

// The row of the field being edited at the last key read.
int EditedRow(const Dialog& d) { return d.last().cursor.row; }

// Looks at the attributes alone; the characters are compared separately through TextAt.
bool FieldIn(const Screen& s, int row, int col, int width, std::uint8_t attr) {
  for (int x = col; x < col + width; ++x)
    if (s.at(x, row).attr != attr) return false;
  return true;
}

std::string Padded(std::string s, std::size_t width) {
  // Cuts as well as pads: a 100-character text brought to width 70 keeps its first 70 characters,
  // which the scrolling test relies on.
  s.resize(width, ' ');
  return s;
}

TEST(EntryForm, DrawsPromptsAndFieldsInTheirColours) {
  Dialog d;
  EXPECT_EQ(d.Run({"Esc"_key}), FormExit::Quit);
  // One key means one picture, taken while the first field was still being edited and before Esc
  // was handled.
  ASSERT_EQ(d.term.seen.size(), 1u);
  const Screen& v = d.term.seen[0];
  const struct {
    int row, col;
    std::string text;
  } prompts[] = {{11, 5, "Address "}, {12, 5, "Name    "}, {13, 5, "CPS    "}};
  for (const auto& p : prompts) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(v.TextAt(p.col, p.row, static_cast<int>(p.text.size())), p.text);
    for (int x = p.col; x < p.col + static_cast<int>(p.text.size()); ++x)
      EXPECT_EQ(v.at(x, p.row).attr, kPrompt) << x;
    // The cell left of the prompt must still hold the background pattern.
    EXPECT_EQ(v.at(p.col - 1, p.row), d.before.at(p.col - 1, p.row));
  }
  // Between prompt and field nothing is drawn.
  EXPECT_EQ(v.at(13, 11), d.before.at(13, 11));
  // "CPS    " is seven characters from column 5, so it ends at column 11 and leaves columns 12 and
  // 13 untouched before the field at 14.
  EXPECT_EQ(v.at(12, 13), d.before.at(12, 13));
  EXPECT_EQ(v.at(13, 13), d.before.at(13, 13));
  // The empty prompt of the request line writes nothing.
  EXPECT_EQ(v.at(3, 7), d.before.at(3, 7));
  // The empty prompt is placed at column 3 and its field begins at 5, so both cells between must
  // keep the pattern.
  EXPECT_EQ(v.at(4, 7), d.before.at(4, 7));

  // The request line comes first and is being edited, hence its colour; the others rest.
  const struct {
    int row, col, width;
    std::string text;
    std::uint8_t attr;
  } fields[] = {{7, 5, 70, "", kEdit},
                {11, 14, 35, "2:123/45", kField},
                {12, 14, 35, "Ivan Petrov", kField},
                {13, 14, 5, "2400", kField}};
  for (const auto& f : fields) {
    SCOPED_TRACE(f.row);
    EXPECT_EQ(v.TextAt(f.col, f.row, f.width), Padded(f.text, f.width));
    EXPECT_TRUE(FieldIn(v, f.row, f.col, f.width, f.attr));
    // The cell just past the field shows that neither text nor colour runs over its width.
    EXPECT_EQ(v.at(f.col + f.width, f.row), d.before.at(f.col + f.width, f.row));
  }
  EXPECT_TRUE(v.cursor.visible);
  EXPECT_EQ(v.cursor.col, 5);
  EXPECT_EQ(v.cursor.row, 7);

  // On return the caller's screen has the cursor hidden and the edited field back in the resting
  // colour.
  EXPECT_FALSE(d.screen.cursor.visible);
  EXPECT_TRUE(FieldIn(d.screen, 7, 5, 70, kField));
}

TEST(EntryForm, MovesBetweenFieldsWithoutWrapping) {
  const struct {
    const char* what;
    Keys keys;
    // A field is entered with the cursor behind its text: "2:123/45" has 8 characters, so 14 + 8 =
    // 22, "Ivan Petrov" gives 14 + 11 = 25 and "2400" gives 14 + 4 = 18.
    int row, col;  // the cursor: at the end of the text of the field entered
  } cases[] = {
      {"starts in the first field", {}, 7, 5},
      {"Down", {"Down"_key}, 11, 22},
      {"Enter", {"Enter"_key}, 11, 22},
      {"Tab", {"Tab"_key}, 11, 22},
      {"Ctrl-X", {C(chr::CtrlX)}, 11, 22},
      {"twice", {"Down"_key, "Tab"_key}, 12, 25},
      {"to the last", {"Down"_key, "Enter"_key, C(chr::CtrlX)}, 13, 18},
      {"no wrap past the last", Times(6, "Down"_key), 13, 18},
      {"Enter stays at the last", Times(3, "Down"_key) + Times(3, "Enter"_key), 13, 18},
      {"Up at the first stays", {"Up"_key}, 7, 5},
      {"Shift-Tab at the first stays", {"Shift-Tab"_key, C(chr::CtrlE)}, 7, 5},
      {"Up", {"Down"_key, "Down"_key, "Up"_key}, 11, 22},
      {"Shift-Tab", {"Down"_key, "Down"_key, "Shift-Tab"_key}, 11, 22},
      {"Ctrl-E", {"Down"_key, "Down"_key, C(chr::CtrlE)}, 11, 22},
      {"no wrap past the first", Times(3, "Down"_key) + Times(5, "Up"_key), 7, 5},
  };
  const int rows[] = {7, 11, 12, 13};
  const int cols[] = {5, 14, 14, 14};
  const int widths[] = {70, 35, 35, 5};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d;
    // Esc adds the read whose picture shows the result of the case's own keys, which is what
    // last() then returns.
    EXPECT_EQ(d.Run(c.keys + Keys{"Esc"_key}), FormExit::Quit);
    EXPECT_EQ(EditedRow(d), c.row);
    EXPECT_EQ(d.last().cursor.col, c.col);
    EXPECT_TRUE(d.last().cursor.visible);
    // Exactly the entered field may have the editing colour, so a field left behind in it fails
    // here.
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(FieldIn(d.last(), rows[i], cols[i], widths[i], rows[i] == c.row ? kEdit : kField))
          << rows[i];
    EXPECT_EQ(d.address, "2:123/45");
    EXPECT_EQ(d.name, "Ivan Petrov");
    EXPECT_EQ(d.cps, 2400);
    // Moving against either end is ignored silently, unlike a refused number.
    EXPECT_EQ(d.term.bells, 0);
  }
}

TEST(EntryForm, StoresOnLeavingAndQuitRestoresOnlyTheFieldBeingEdited) {
  // Leaving a field stores it, and Esc drops just what was typed since the field was entered. In
  // "entered again" the X is stored by Up, and Esc then discards the Y alone. Ctrl-K waits for a
  // second key and swallows one it does not know: in the last case the second Ctrl-K is swallowed,
  // so the Ctrl-D after it stands alone and does not end the form.
  const struct {
    const char* what;
    Keys keys;  // Esc follows them when the exit is Quit
    FormExit exit;
    std::string requestLine, address, name;
    std::uint16_t cps;
  } cases[] = {
      {"Esc in the field typed into", T("README"), FormExit::Quit, "", "2:123/45", "Ivan Petrov", 2400},
      {"left, then Esc", T("README") + Keys{"Down"_key}, FormExit::Quit, "README", "2:123/45", "Ivan Petrov",
       2400},
      {"left upwards", Keys{"Down"_key} + T("X") + Keys{"Up"_key}, FormExit::Quit, "", "2:123/45X",
       "Ivan Petrov", 2400},
      {"entered again: its value on entry", Keys{"Down"_key} + T("X") + Keys{"Up"_key, "Down"_key} + T("Y"),
       FormExit::Quit, "", "2:123/45X", "Ivan Petrov", 2400},
      {"the next field typed into", Keys{"Down"_key} + T("X") + Keys{"Down"_key} + T("Z"), FormExit::Quit, "",
       "2:123/45X", "Ivan Petrov", 2400},
      {"a number typed, then Esc", Times(3, "Down"_key) + Times(4, "Backspace"_key) + T("1200"),
       FormExit::Quit, "", "2:123/45", "Ivan Petrov", 2400},
      {"a number left upwards", Times(3, "Down"_key) + Times(4, "Backspace"_key) + T("1200") + Keys{"Up"_key},
       FormExit::Quit, "", "2:123/45", "Ivan Petrov", 1200},
      {"Ctrl-Enter", T("A.ZIP") + Keys{"Ctrl-Enter"_key}, FormExit::Done, "A.ZIP", "2:123/45", "Ivan Petrov",
       2400},
      {"Ctrl-K Ctrl-D", T("A.ZIP") + Keys{C(chr::CtrlK), C(chr::CtrlD)}, FormExit::Done, "A.ZIP", "2:123/45",
       "Ivan Petrov", 2400},
      {"Ctrl-K Ctrl-Q", T("A.ZIP") + Keys{C(chr::CtrlK), C(chr::CtrlQ)}, FormExit::Done, "A.ZIP", "2:123/45",
       "Ivan Petrov", 2400},
      {"Ctrl-K d", T("A.ZIP") + Keys{C(chr::CtrlK), C('d')}, FormExit::Done, "A.ZIP", "2:123/45",
       "Ivan Petrov", 2400},
      {"Ctrl-K Q", T("A.ZIP") + Keys{C(chr::CtrlK), C('Q')}, FormExit::Done, "A.ZIP", "2:123/45",
       "Ivan Petrov", 2400},
      {"PgUp", Keys{"Down"_key} + T("!") + Keys{"PgUp"_key}, FormExit::PageUp, "", "2:123/45!", "Ivan Petrov",
       2400},
      {"PgDn", Keys{"Down"_key, "Down"_key} + T("!") + Keys{"PgDn"_key}, FormExit::PageDown, "", "2:123/45",
       "Ivan Petrov!", 2400},
      {"Done in the number field",
       Times(3, "Down"_key) + Times(4, "Backspace"_key) + T("4800") + Keys{"Ctrl-Enter"_key}, FormExit::Done,
       "", "2:123/45", "Ivan Petrov", 4800},
      {"Ctrl-K then another key: both dropped", T("A") + Keys{C(chr::CtrlK)} + T("x") + Keys{"PgDn"_key},
       FormExit::PageDown, "A", "2:123/45", "Ivan Petrov", 2400},
      {"Ctrl-K then Esc: both dropped", T("A") + Keys{C(chr::CtrlK), "Esc"_key, "PgDn"_key},
       FormExit::PageDown, "A", "2:123/45", "Ivan Petrov", 2400},
      {"Ctrl-K alone is no Done", Keys{C(chr::CtrlK), C(chr::CtrlK), C(chr::CtrlD)} + T("B"), FormExit::Quit,
       "", "2:123/45", "Ivan Petrov", 2400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d;
    // Esc is added for Quit cases alone. The other cases end by their own last key, and an Esc
    // behind it would stay unread and fail the check in Run.
    EXPECT_EQ(d.Run(c.exit == FormExit::Quit ? c.keys + Keys{"Esc"_key} : c.keys), c.exit);
    EXPECT_EQ(d.requestLine, c.requestLine);
    EXPECT_EQ(d.address, c.address);
    EXPECT_EQ(d.name, c.name);
    EXPECT_EQ(d.cps, c.cps);
    EXPECT_EQ(d.term.bells, 0);
    EXPECT_FALSE(d.screen.cursor.visible);
  }
}

TEST(EntryForm, NumberFieldRefusesBadValues) {
  const struct {
    // Characters that are not digits are dropped while typing, so "12a3" is 123 and "x" leaves the
    // field empty, which is refused. The range must be checked before narrowing to 16 bits: 65536
    // would turn into 0 and 70000 into 4464, both within 0 to 5000.
    std::string typed;  // into the emptied field
    bool accepted;
    std::uint16_t value;
  } values[] = {
      {"5000", true, 5000}, {"0", true, 0},      {"00042", true, 42}, {"12a3", true, 123}, {"5001", false, 0},
      {"", false, 0},       {"99999", false, 0}, {"65536", false, 0}, {"70000", false, 0}, {"x", false, 0},
  };
  const struct {
    const char* what;
    Keys keys;
    // A refused value keeps the form in the field whichever key is used, so this exit does not
    // apply then.
    FormExit exit;  // when accepted; Esc follows
  } leaving[] = {
      {"Up", {"Up"_key}, FormExit::Quit},
      {"Shift-Tab", {"Shift-Tab"_key}, FormExit::Quit},
      {"Ctrl-E", {C(chr::CtrlE)}, FormExit::Quit},
      {"Ctrl-Enter", {"Ctrl-Enter"_key}, FormExit::Done},
      {"Ctrl-K Ctrl-D", {C(chr::CtrlK), C(chr::CtrlD)}, FormExit::Done},
      {"PgUp", {"PgUp"_key}, FormExit::PageUp},
      {"PgDn", {"PgDn"_key}, FormExit::PageDown},
  };
  for (const auto& v : values) {
    for (const auto& l : leaving) {
      SCOPED_TRACE(testing::Message() << '"' << v.typed << "\" " << l.what);
      Dialog d;
      // Three Downs reach the speed field and four Backspaces empty it before the value is typed.
      const Keys keys = Times(3, "Down"_key) + Times(4, "Backspace"_key) + T(v.typed) + l.keys;
      if (v.accepted) {
        const bool ends = l.exit != FormExit::Quit;
        EXPECT_EQ(d.Run(ends ? keys : keys + Keys{"Esc"_key}), l.exit);
        EXPECT_EQ(d.cps, v.value);
        EXPECT_EQ(d.term.bells, 0);
        // Shown again as its digits from the left.
        EXPECT_EQ(d.screen.TextAt(14, 13, 5), Padded(std::to_string(v.value), 5));
      } else {
        // The leaving key rings once and has no other effect, so it takes the added Esc to end the
        // form, with Quit even where the key stands for Done or a page.
        EXPECT_EQ(d.Run(keys + Keys{"Esc"_key}), FormExit::Quit);
        EXPECT_EQ(d.cps, 2400);
        EXPECT_EQ(d.term.bells, 1);
        EXPECT_EQ(EditedRow(d), 13);
        EXPECT_TRUE(FieldIn(d.last(), 13, 14, 5, kEdit));
        // Esc has put the value from before the typing back on the screen as well.
        EXPECT_EQ(d.screen.TextAt(14, 13, 5), "2400 ");
      }
    }
  }
}

TEST(EntryForm, RefusedNumberCanBeMended) {
  Dialog d;
  // 6000 is above 5000, so Ctrl-Enter and PgDn are both refused, one bell each. The typed digits
  // stay in the field, which is why four Backspaces are needed before 300 goes in.
  EXPECT_EQ(d.Run(Times(3, "Down"_key) + Times(4, "Backspace"_key) + T("6000") +
                  Keys{"Ctrl-Enter"_key, "PgDn"_key} + Times(4, "Backspace"_key) + T("300") +
                  Keys{"Ctrl-Enter"_key}),
            FormExit::Done);
  EXPECT_EQ(d.term.bells, 2);
  EXPECT_EQ(d.cps, 300);
}

TEST(EntryForm, EnterAtTheLastFieldNeitherChecksNorStores) {
  Dialog d;
  // 12 would be a valid speed, so the old 2400 at the end shows that Enter stored nothing there
  // and Esc dropped the typing.
  EXPECT_EQ(d.Run(Times(3, "Down"_key) + Times(4, "Backspace"_key) + T("12") + Keys{"Enter"_key, "Esc"_key}),
            FormExit::Quit);
  EXPECT_EQ(d.term.bells, 0);
  EXPECT_EQ(d.cps, 2400);
}

TEST(EntryForm, VariablesLongerThanTheCapacityAreCutWhenDrawn) {
  const std::string name = "Aleksandr Sergeevich Pushkin-Obolenskiy!";
  ASSERT_EQ(name.size(), 40u);
  Dialog d;
  d.name = name;
  d.address = std::string(36, '7');
  d.requestLine = std::string(300, 'R');
  EXPECT_EQ(d.Run({"Esc"_key}), FormExit::Quit);
  // Drawing cuts the variable itself, not just its picture. This field was never entered and the
  // form ended with Quit, yet the value stays cut to 35 characters.
  EXPECT_EQ(d.name, name.substr(0, 35));
  EXPECT_EQ(d.address, std::string(35, '7'));
  EXPECT_EQ(d.requestLine, std::string(250, 'R'));
  const Screen& v = d.term.seen[0];
  EXPECT_EQ(v.TextAt(14, 12, 35), name.substr(0, 35));
  // Column 49 is the first one right of the field, 14 + 35.
  EXPECT_EQ(v.at(49, 12), d.before.at(49, 12));
}

// The request line: 250 characters in 70 columns.
TEST(EntryForm, WideFieldScrollsSideways) {
  std::string text;
  // Neighbouring characters differ, so a view shifted by one cell is noticed. The run from 0x21
  // contains no space, which keeps these 100 characters a single word.
  for (int i = 0; i < 100; ++i) text.push_back(static_cast<char>(0x21 + i % 90));
  // 150 more characters fill the field to its 250. The one space lands at position 100, so the
  // last word begins at 101, where Ctrl-Left goes.
  const std::string more = std::string(" ") + std::string(149, 'z');
  const std::string full = text + more;
  // Backspace on the last position of the full field takes the one before.
  const std::string shortened = full.substr(0, 149) + full.substr(249);
  const struct {
    const char* what;
    Keys keys;
    const std::string& content;  // the field's text
    // On entry the cursor stands at position 100, behind the text, and the view starts at 31: 5 +
    // (100 - 31) = 74, the last column. A full field has no position behind its text, so the
    // cursor stays on character 249 and the view starts at 249 - 69 = 180. After the 100
    // Backspaces it is on 149 with the view at 81, hence column 73.
    std::size_t first;           // the character in the first cell
    int cursorCol;
  } steps[] = {
      {"entered at the end", {}, text, 31, 74},
      {"Home", {"Home"_key}, text, 0, 5},
      {"Right to the edge", Times(69, "Right"_key), text, 0, 74},
      {"one more", {"Right"_key}, text, 1, 74},
      {"End", {"End"_key}, text, 31, 74},
      {"filled up: the cursor on the last", T(more), full, 180, 74},
      {"full: refused", T("q"), full, 180, 74},
      {"Ctrl-Left", {"Ctrl-Left"_key}, full, 101, 5},
      {"End again", {"End"_key}, full, 180, 74},
      {"Backspace pulls the text back", Times(100, "Backspace"_key), shortened, 81, 73},
  };
  Dialog d;
  d.requestLine = text;
  Keys keys;
  std::vector<std::size_t> at;
  for (const auto& s : steps) {
    keys = keys + s.keys;
    // The number of keys sent up to the end of this step, which is also the index in seen of the
    // picture after them.
    at.push_back(keys.size());
  }
  // One run plays the steps in a row, so each builds on the state before it. Down stores the field
  // and provides the read that shows the last step.
  EXPECT_EQ(d.Run(keys + Keys{"Down"_key, "Esc"_key}), FormExit::Quit);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    const Screen& v = d.term.seen[at[i]];
    EXPECT_EQ(v.TextAt(5, 7, 70), Padded(steps[i].content.substr(steps[i].first), 70));
    EXPECT_EQ(v.cursor.col, steps[i].cursorCol);
    EXPECT_EQ(v.at(75, 7), d.before.at(75, 7));
  }
  EXPECT_EQ(d.requestLine, shortened);
  // Left, the field shows its start again.
  EXPECT_EQ(d.screen.TextAt(5, 7, 70), shortened.substr(0, 70));
  EXPECT_TRUE(FieldIn(d.screen, 7, 5, 70, kField));
}

TEST(EntryForm, EditingKeysInAField) {
  const std::string w = "ONE TWO THREE";
  const std::string full(35, 'f');
  const struct {
    const char* what;
    std::string start;
    // Editing starts at the end of the text in insert mode, and Ctrl-Enter is added to store the
    // result.
    Keys keys;
    // A full field keeps the cursor on its last character. In "room again after Del" the key
    // removes that character, X takes the free place and Y is refused because the field is full
    // again.
    std::string text;
  } cases[] = {
      {"typing adds at the end", w, T("X"), "ONE TWO THREEX"},
      {"Home", w, Keys{"Home"_key} + T("X"), "XONE TWO THREE"},
      {"Left", w, Keys{"Left"_key} + T("X"), "ONE TWO THREXE"},
      {"Left stops at the start", w, Keys{"Home"_key, "Left"_key} + T("X"), "XONE TWO THREE"},
      {"Right", w, Keys{"Home"_key, "Right"_key} + T("X"), "OXNE TWO THREE"},
      {"Right stops at the end", w, Keys{"Right"_key} + T("X"), "ONE TWO THREEX"},
      {"End", w, Keys{"Home"_key, "End"_key} + T("X"), "ONE TWO THREEX"},
      {"Ctrl-Left", w, Keys{"Ctrl-Left"_key} + T("X"), "ONE TWO XTHREE"},
      {"Ctrl-Left twice", w, Keys{"Ctrl-Left"_key, "Ctrl-Left"_key} + T("X"), "ONE XTWO THREE"},
      {"Ctrl-Right", w, Keys{"Home"_key, "Ctrl-Right"_key} + T("X"), "ONE XTWO THREE"},
      {"Ctrl-Right to the end", w,
       Keys{"Home"_key, "Ctrl-Right"_key, "Ctrl-Right"_key, "Ctrl-Right"_key} + T("X"), "ONE TWO THREEX"},
      {"Del", w, {"Home"_key, "Del"_key}, "NE TWO THREE"},
      {"Del at the end", w, {"Del"_key}, w},
      {"Backspace", w, {"Backspace"_key}, "ONE TWO THRE"},
      {"0x7F is Backspace", w, {C(0x7F), C(0x7F)}, "ONE TWO THR"},
      {"Backspace at the start", w, {"Home"_key, "Backspace"_key}, w},
      {"overwrite", w, Keys{"Ins"_key, "Home"_key} + T("AB"), "ABE TWO THREE"},
      {"Ins twice", w, Keys{"Ins"_key, "Ins"_key, "Home"_key} + T("AB"), "ABONE TWO THREE"},
      {"keys a field does not use", w,
       Keys{"F1"_key, Key::Ext(scan::CtrlHome), Key::Ext(scan::CtrlEnd), C(chr::CtrlA), C(chr::CtrlD),
            C(chr::CtrlS), C(chr::CtrlY)} +
           T("X"),
       "ONE TWO THREEX"},
      {"any bytes", "", T("\xE0\xFF\x80"), "\xE0\xFF\x80"},
      {"the capacity", "", T(std::string(40, 'f')), full},
      {"a full field refuses insert", full, Keys{"Home"_key} + T("X"), full},
      {"the cursor stops on the last of a full field", full, Keys{"Ins"_key} + T("X"),
       full.substr(0, 34) + "X"},
      {"Del on the last of a full field", full, {"End"_key, "Del"_key}, full.substr(0, 34)},
      {"room again after Del", full, Keys{"Del"_key} + T("XY"), full.substr(0, 34) + "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.start;
    EntryForm form(kColours);
    form.AddText("Name    ", 12, 5, "", 12, 14, 35, text);
    Watching t;
    for (Key k : c.keys + Keys{"Ctrl-Enter"_key}) t.Push(k);
    Screen s(25, 80);
    EXPECT_EQ(form.Run(s, t), FormExit::Done);
    EXPECT_EQ(t.pendingKeys(), 0u);
    EXPECT_EQ(text, c.text);
  }
}

TEST(EntryForm, FullFieldAsWideAsItsCapacityDoesNotScroll) {
  Dialog d;
  d.address = "2:5020/1234.56 Moscow Station 12345";
  ASSERT_EQ(d.address.size(), 35u);
  EXPECT_EQ(d.Run({"Down"_key, "Esc"_key}), FormExit::Quit);
  EXPECT_EQ(d.last().TextAt(14, 11, 35), d.address);
  // 14 + 34 = 48, the last cell of the field. A cursor behind the 35 characters would need a 36th
  // cell and push the first one out of view.
  EXPECT_EQ(d.last().cursor.col, 48);
}

TEST(EntryForm, NumberFieldTakesDigitsOnly) {
  // In the second case five digits already fill the field, so the 9 is refused. In the last one
  // three Backspaces leave "2", the x is ignored and the 7 makes 27.
  const struct {
    Keys keys;
    std::uint16_t value;
  } cases[] = {
      {T("1a2 3-"), 123},
      {T("24000") + Keys{"Home"_key} + T("9"), 24000},  // five digits: full
      {T("2400") + Keys{"Home"_key, "Del"_key} + T("1"), 1400},
      {T("2400") + Keys{"Ins"_key, "Home"_key} + T("3"), 3400},
      {T("2400") + Keys{"Backspace"_key, "Backspace"_key, "Backspace"_key} + T("x7"), 27},
  };
  for (const auto& c : cases) {
    std::uint16_t cps = 0;
    EntryForm form(kColours);
    form.AddNumber("CPS    ", 13, 5, "99999", 13, 14, 0, 65535, cps);
    Watching t;
    // The variable starts at 0 and is shown as "0", so one Backspace has to clear it first.
    for (Key k : Keys{"Backspace"_key} + c.keys + Keys{"Ctrl-Enter"_key}) t.Push(k);
    Screen s(25, 80);
    EXPECT_EQ(form.Run(s, t), FormExit::Done);
    EXPECT_EQ(t.pendingKeys(), 0u);
    EXPECT_EQ(cps, c.value);
  }
}

// The variable holds 16 bits, whatever range the form was given.
TEST(EntryForm, NumbersBeyondSixteenBitsAreRefused) {
  // 65536 and 131072 would both become 0 when cut to 16 bits. "065535" has six digits but still
  // fits by value.
  const struct {
    std::string typed;
    bool accepted;
  } cases[] = {{"65535", true}, {"065535", true}, {"65536", false}, {"131072", false}, {"99999", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::uint16_t value = 7;
    EntryForm form(kColours);
    // The maximum of 200000 lets all these numbers through the range check, so the refusals must
    // come from the size of the variable.
    form.AddNumber("", 1, 1, "999999", 1, 1, 0, 200000, value);
    Watching t;
    // Ctrl-Enter ends the form for an accepted number and leaves Esc unread, one pending key.
    // After a refusal the form goes on and Esc ends it, leaving none.
    for (Key k : Keys{"Backspace"_key} + T(c.typed) + Keys{"Ctrl-Enter"_key, "Esc"_key}) t.Push(k);
    Screen s(25, 80);
    form.Run(s, t);
    EXPECT_EQ(t.bells, c.accepted ? 0 : 1);
    EXPECT_EQ(value, c.accepted ? 65535 : 7);
    EXPECT_EQ(t.pendingKeys(), c.accepted ? 1u : 0u);
  }
}

TEST(EntryForm, InsertModeCarriesToTheNextField) {
  Dialog d;
  // Ins in the request line switches to overwriting, so the 3 typed in the address replaces the 2;
  // inserting would have given "32:123/45". Up then stores the address before Esc.
  EXPECT_EQ(d.Run(Keys{"Ins"_key, "Down"_key, "Home"_key} + T("3") + Keys{"Up"_key, "Esc"_key}),
            FormExit::Quit);
  EXPECT_EQ(d.address, "3:123/45");
}

TEST(EntryForm, CursorHiddenWhenTheKeysRunOut) {
  std::string text = "x";
  EntryForm form(kColours);
  form.AddText("", 1, 1, "", 1, 1, 10, text);
  ScriptedTerminal t;
  t.Type("abc");
  Screen s(25, 80);
  // The fourth read finds no key and throws through Run. The cursor must be hidden on that way out
  // too, and the typed letters must not reach the variable.
  EXPECT_THROW(form.Run(s, t), ScriptExhausted);
  EXPECT_FALSE(s.cursor.visible);
  EXPECT_EQ(text, "x");
}

// Any bytes and any keys: the cursor stays in a field, capacities hold.
TEST(EntryForm, AnyKeysAnyBytes) {
  // The fixed seed makes a failing round come back with the same bytes and keys on the next run.
  std::mt19937 rng(77);
  // Nothing here ends the form: Esc, Ctrl-Enter and the page keys are missing on purpose, since
  // the keys behind them would stay unread.
  const Key pool[] = {"Left"_key,    "Right"_key,     "Home"_key,      "End"_key,        "Up"_key,
                      "Down"_key,    "Shift-Tab"_key, "Ctrl-Left"_key, "Ctrl-Right"_key, "Del"_key,
                      "Ins"_key,     "F1"_key,        "Backspace"_key, "Tab"_key,        "Enter"_key,
                      C(chr::CtrlX), C(chr::CtrlE),   C(chr::CtrlK),   C('5'),           C('0'),
                      C(' '),        C(0x7F)};
  auto bytes = [&](std::size_t most) {
    std::string s;
    // Lengths run from 0 to most - 1, so up to 299 for the request line and 59 for the other
    // texts, enough to go past the capacities of 250 and 35.
    const std::size_t n = rng() % most;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(rng() % 256));
    return s;
  };
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    Dialog d;
    d.requestLine = bytes(300);
    d.address = bytes(60);
    d.name = bytes(60);
    // Takes the low 16 bits, so the starting value may lie above the form's maximum of 5000.
    d.cps = static_cast<std::uint16_t>(rng());
    Keys keys;
    for (int i = 0; i < 400; ++i) {
      if (rng() % 2) {
        keys.push_back(pool[rng() % std::size(pool)]);
      } else {
        // The list of excluded characters is split after \x11 because d is a hex digit and would
        // otherwise be read into that escape. Its length of 8 is four control codes and four
        // letters.
        const auto c = static_cast<std::uint8_t>(rng() % 256);
        // None that ends the form, alone or after Ctrl-K.
        const std::string_view enders(
            "\x1B\x0A\x04\x11"
            "dDqQ",
            8);
        if (c != 0 && enders.find(static_cast<char>(c)) == std::string_view::npos) keys.push_back(C(c));
      }
    }
    // F1 ends a Ctrl-K still waiting.
    d.Run(keys + Keys{"F1"_key, "Esc"_key});
    for (const Screen& v : d.term.seen) {
      const auto& c = v.cursor;
      // The right-hand limits are the last cells of the fields: 5 + 70 - 1 = 74, 14 + 35 - 1 = 48
      // and 14 + 5 - 1 = 18.
      const bool inField = (c.row == 7 && c.col >= 5 && c.col <= 74) ||
                           ((c.row == 11 || c.row == 12) && c.col >= 14 && c.col <= 48) ||
                           (c.row == 13 && c.col >= 14 && c.col <= 18);
      ASSERT_TRUE(c.visible && inField) << c.col << "," << c.row;
    }
    EXPECT_LE(d.requestLine.size(), 250u);
    EXPECT_LE(d.address.size(), 35u);
    EXPECT_LE(d.name.size(), 35u);
    EXPECT_FALSE(d.screen.cursor.visible);
  }
}

}  // namespace
}  // namespace ui

namespace ui {
namespace {

TEST(EntryForm, AHotKeyStoresTheFieldRunsItsActionAndShowsTheVariablesAgain) {
  std::string address = "2:123/45", name = "SysOp...";
  std::uint16_t cps = 2400;
  Screen screen = Patterned();
  Watching term;
  EntryForm form(kColours);
  form.AddText("Address ", 11, 5, "", 11, 14, 35, address);
  form.AddText("Name    ", 12, 5, "", 12, 14, 35, name);
  form.AddNumber("CPS    ", 13, 5, "99999", 13, 14, 0, 5000, cps);
  std::vector<std::string> seenByAction, stored;
  // The action runs after the edited field is stored, so it sees the 7 already in the address. The
  // form reads the variables again afterwards, which is why the 9 goes behind "2:5020/1" and not
  // behind the old text.
  form.OnKey(Key::Ext(scan::F2), [&] {
    seenByAction.push_back(address + "|" + name);
    address = "2:5020/1";
    name = "Ivan Petrov";
  });
  // Called on each store, with the variables already updated. The first entry still has the old
  // name, so this runs before the hot key's action; the other two come from the two Downs. The
  // refused F2 in the empty speed field and the closing Esc add none.
  form.OnStore([&] { stored.push_back(address + "|" + name + "|" + std::to_string(cps)); });
  // Typed into the address, F2, then on in the same field; then the speed
  // field emptied: F2 is refused there, with the tone, and nothing runs.
  for (Key k : T("7") + Keys{Key::Ext(scan::F2)} + T("9") + Keys{"Down"_key, "Down"_key} +
                   Times(4, "Backspace"_key) + Keys{Key::Ext(scan::F2), "Esc"_key})
    term.Push(k);
  EXPECT_EQ(form.Run(screen, term), FormExit::Quit);
  EXPECT_EQ(seenByAction, (std::vector<std::string>{"2:123/457|SysOp..."}));
  EXPECT_EQ(address, "2:5020/19") << "the field goes on from the action's value";
  EXPECT_EQ(name, "Ivan Petrov");
  EXPECT_EQ(cps, 2400);
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(stored, (std::vector<std::string>{"2:123/457|SysOp...|2400", "2:5020/19|Ivan Petrov|2400",
                                              "2:5020/19|Ivan Petrov|2400"}));
  // After the action the name field showed its new value.
  bool shown = false;
  // The name field was not being edited when F2 came, so finding its new text in some picture
  // shows that the other fields are redrawn as well.
  for (const Screen& s : term.seen) shown = shown || s.TextAt(14, 12, 11) == "Ivan Petrov";
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace ui
