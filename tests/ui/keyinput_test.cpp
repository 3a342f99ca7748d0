#include "ui/keyinput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace ui {

void PrintTo(const Key& k, std::ostream* os) {
  if (k.mouse())
    *os << "Mouse(" << k.pointer.col << "," << k.pointer.row << " x" << int(k.pointer.clicks) << ")";
  else *os << (k.extended() ? "Ext(0x" : "Char(0x") << std::hex << int(k.extended() ? k.scan : k.ch) << ")";
}

namespace {

using namespace std::chrono_literals;
using Clock = KeyInput::Clock;

// One read from the terminal: its bytes, when they came (ms after the
// start), and whether the line then fell silent for longer than the Esc
// time before the next read.
struct Read {
  std::string bytes;
  int atMs = 0;
  bool silence = true;
};

// The keys the reads give, as the terminal's reader asks for them: after
// each read until none is whole, and again after a silence.
std::vector<Key> KeysOf(const std::vector<Read>& reads) {
  KeyInput input{KeyDecoder()};
  const Clock::time_point start{};
  std::vector<Key> keys;
  for (const Read& r : reads) {
    input.Add(r.bytes, start + std::chrono::milliseconds(r.atMs));
    while (std::optional<Key> k = input.Next(false)) keys.push_back(*k);
    if (r.silence)
      while (std::optional<Key> k = input.Next(true)) keys.push_back(*k);
  }
  return keys;
}

Key C(std::uint8_t c) { return Key::Char(c); }
Key Click(int col, int row, int clicks = 1) {
  Pointer p;
  p.act = Pointer::Act::Press;
  p.col = static_cast<std::uint16_t>(col);
  p.row = static_cast<std::uint16_t>(row);
  p.clicks = static_cast<std::uint8_t>(clicks);
  return Key::Mouse(p);
}

struct Case {
  const char* what;
  std::vector<Read> reads;
  std::vector<Key> keys;
};

// What the terminal sends, however the reads part it, never types the
// tail of a sequence: a terminal string is dropped whole, an over-long
// sequence to its final byte, and a sequence that has begun waits for its
// rest. Only a lone ESC with silence after it is the Esc key.
TEST(KeyInputTest, SequencesAreAssembledAcrossReadsAndNeverTyped) {
  const std::string digits(100, '1');
  const std::string longString = "\x1b]" + std::string(2000, 'g');
  const Case cases[] = {
      {"a colour reply, then a key", {{"\x1b]11;rgb:0000/0000/0000\x1b\\"}, {"j"}}, {C('j')}},
      {"a colour reply ended by BEL with a key", {{"\x1b]11;rgb:0000/0000/0000\x07j"}}, {C('j')}},
      {"a colour reply in three reads, its ST parted",
       {{"\x1b]11;rgb:00", 0}, {"00/0000/0000\x1b", 200}, {"\\j", 400}},
       {C('j')}},
      {"DCS, APC, PM and SOS answers",
       {{"\x1bP1$r0m\x1b\\\x1b_Gi=1;OK\x1b\\\x1b^p\x1b\\\x1bXs\x1b\\j"}},
       {C('j')}},
      {"a string far past its bound", {{longString + "\x07j"}}, {C('j')}},
      {"a string past its bound in many reads",
       {{longString.substr(0, 700), 0},
        {longString.substr(700, 700), 100},
        {longString.substr(1400) + "\x1b", 200},
        {"\\j", 300}},
       {C('j')}},
      {"a CSI of a hundred digits then G", {{"\x1b[" + digits + "Gj"}}, {C('j')}},
      {"a CSI of a hundred digits in two reads",
       {{"\x1b[" + digits.substr(0, 70), 0}, {digits.substr(70) + "G", 300}, {"j", 400}},
       {C('j')}},
      {"a mouse report in two reads 200 ms apart", {{"\x1b[<0;10;", 0}, {"5M", 200}}, {Click(10, 5)}},
      {"a mouse report parted after its CSI", {{"\x1b[", 0}, {"<0;10;5M", 200}}, {Click(10, 5)}},
      {"a function key parted", {{"\x1bO", 0}, {"P", 200}}, {Key::Ext(scan::F1)}},
      {"a typed character parted", {{"\xd0", 0}, {"\xbf", 200}}, {C(0xAF)}},
      {"a lone Esc", {{"\x1b"}}, {C(chr::Esc)}},
      {"a lone Esc, then a key", {{"\x1b", 0}, {"j", 300}}, {C(chr::Esc), C('j')}},
      {"two Escs together", {{"\x1b\x1b"}}, {C(chr::Esc), C(chr::Esc)}},
      {"Esc with a key in time is Alt, no key", {{"\x1bj"}}, {}},
      {"Esc waits while the line is busy", {{"\x1b", 0, false}, {"j", 10}}, {}},
      {"a sequence broken off by Enter", {{"\x1b[1\r"}}, {C(chr::Enter)}},
      {"a string ended by a key's sequence", {{"\x1b]11;x\x1b[A"}}, {Key::Ext(scan::Up)}},
      {"a double click: two presses soon at one cell",
       {{"\x1b[<0;3;4M", 0}, {"\x1b[<0;3;4M", 300}},
       {Click(3, 4), Click(3, 4, 2)}},
      {"two presses too far apart", {{"\x1b[<0;3;4M", 0}, {"\x1b[<0;3;4M", 500}}, {Click(3, 4), Click(3, 4)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeysOf(c.reads), c.keys);
  }
}

// A paste the terminal brackets stays text: its line breaks, tabs and
// other control bytes are blanks and its keys of no character are
// dropped, so it never leaves the field it goes into (an Enter of it
// would search, a G after that request). Keys after it are keys again.
TEST(KeyInputTest, ABracketedPasteIsTextOnly) {
  const Case cases[] = {
      {"lines of a paste",
       {{"\x1b[200~ab\r\ncd\ne\x1b[201~\r"}},
       {C('a'), C('b'), C(' '), C(' '), C('c'), C('d'), C(' '), C('e'), C(chr::Enter)}},
      {"a tab and Ctrl-Y in a paste",
       {{"\x1b[200~a\tb\x19"
         "c\x1b[201~"}},
       {C('a'), C(' '), C('b'), C(' '), C('c')}},
      {"a DEL and a Ctrl-H in a paste",
       {{"\x1b[200~ab\x7f"
         "c\x08"
         "d\x1b[201~"}},
       {C('a'), C('b'), C(' '), C('c'), C(' '), C('d')}},
      {"a paste that ends in an Esc still ends", {{"\x1b[200~a\x1b\x1b[201~\r"}}, {C('a'), C(chr::Enter)}},
      {"an arrow's sequence in a paste",
       {{"\x1b[200~a\x1b[Ab\x1b[201~\x1b[A"}},
       {C('a'), C('b'), Key::Ext(scan::Up)}},
      {"a paste over several reads",
       {{"\x1b[20", 0}, {"0~g\r", 100}, {"o\x1b[2", 200}, {"01~\r", 300}},
       {C('g'), C(' '), C('o'), C(chr::Enter)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeysOf(c.reads), c.keys);
  }
}

// A paste whose end mark never comes ends once nothing came for a while:
// the keys after it act again; the bytes of a slow paste stay text.
TEST(KeyInputTest, APasteWithoutItsEndMarkEndsInSilence) {
  const Case cases[] = {
      {"Esc a second after a lone start mark", {{"\x1b[200~", 0}, {"\x1b", 1000}}, {C(chr::Esc)}},
      {"F10 and g after it",
       {{"\x1b[200~a", 0}, {"\x1b[21~", 1000}, {"g", 1100}},
       {C('a'), Key::Ext(scan::F10), C('g')}},
      {"a slow paste",
       {{"\x1b[200~a", 0}, {"\r", 700}, {"b", 1400}, {"\x1b[201~\r", 2100}},
       {C('a'), C(' '), C('b'), C(chr::Enter)}},
      {"the end mark late, after a pause",
       {{"\x1b[200~a", 0}, {"\x1b[201~\r", 2000}},
       {C('a'), C(chr::Enter)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeysOf(c.reads), c.keys);
  }
}

// Each key says whether it came in a paste, for the viewer to drop.
TEST(KeyInputTest, SaysWhichKeysCameInAPaste) {
  KeyInput input{KeyDecoder()};
  input.Add("\x1b[200~G\x1b[201~G", Clock::time_point{});
  EXPECT_EQ(input.Next(true), C('G'));
  EXPECT_TRUE(input.pasting());
  EXPECT_EQ(input.Next(true), C('G'));
  EXPECT_FALSE(input.pasting());
}

// What the reader is asked to wait for: nothing in particular, the Esc
// time after a lone ESC, or the rest of a sequence however long.
TEST(KeyInputTest, SaysWhatToWaitFor) {
  struct Case {
    const char* what;
    std::string bytes;
    KeyInput::Wait wait;
  };
  const Case cases[] = {
      {"nothing", "", KeyInput::Wait::Key},
      {"a lone ESC", "\x1b", KeyInput::Wait::EscTime},
      {"a CSI begun", "\x1b[<0;1", KeyInput::Wait::Rest},
      {"a string begun", "\x1b]11;", KeyInput::Wait::Rest},
      {"the rest of a long CSI", "\x1b[" + std::string(80, '1'), KeyInput::Wait::Rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyInput input{KeyDecoder()};
    input.Add(c.bytes, Clock::time_point{});
    EXPECT_EQ(input.Next(false), std::nullopt);
    EXPECT_EQ(input.waiting(), c.wait);
    // Silence resolves a lone ESC only.
    EXPECT_EQ(input.Next(true).has_value(), c.wait == KeyInput::Wait::EscTime);
  }
}

}  // namespace
}  // namespace ui
