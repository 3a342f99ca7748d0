/*
 * Checks how a code page byte reaches a terminal whose character set may lack its glyph. ShownOf
 * is expected to give the glyph itself if the set can encode it, else a letter of the terminal's
 * line-drawing set, else an ASCII look-alike. ConsoleText does the same for whole strings but
 * takes no line-drawing set. Tables of named cases pin single results, and two exhaustive loops
 * then hold each byte of both code pages to the general rules. The sets are built once and shared
 * through SetOf.
 */
#include "ui/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

constexpr CodePage k437 = CodePage::Cp437;
constexpr CodePage k866 = CodePage::Cp866;

// The line-drawing letters of tmux's and of xterm's terminfo entries.
constexpr std::string_view kTmuxAcs = "+,-.0`afghijklmnopqrstuvwxyz{|}~";
// Unlike tmux's, this has none of "+,-.0" and no h. The cases below rely on that: the left arrow
// and the full block are line-drawing letters with tmux's set and look-alikes with this one.
constexpr std::string_view kXtermAcs = "`afgijklmnopqrstuvwxyz{|}~";

const Charset& Koi8r() {
  // Static because callers keep a reference, and because the loops below ask for the set thousands
  // of times.
  static const Charset cs = Charset::Named("KOI8-R");
  return cs;
}

TEST(CharsetTest, NamesGiveTheirSets) {
  EXPECT_TRUE(Charset::Named("UTF-8").IsUtf8());
  EXPECT_TRUE(Charset::Named("utf8").IsUtf8());
  // This is the name glibc gives for the character set of the C locale. An unknown name is
  // expected to fall back to ASCII too, not to fail.
  EXPECT_EQ(Charset::Named("ANSI_X3.4-1968").name(), "ASCII");
  EXPECT_EQ(Charset::Named("no such set").name(), "ASCII");
  EXPECT_EQ(Koi8r().name(), "KOI8-R");
  EXPECT_EQ(Koi8r().Encode(U'Д'), "\xE4");
  EXPECT_EQ(Koi8r().Encode(U'═'), "\xA0");
  // An empty result means the set has no such character; the exhaustive test below uses this to
  // tell whether a glyph can be sent.
  EXPECT_EQ(Koi8r().Encode(U'Ç'), "");
  EXPECT_EQ(Charset::Ascii().Encode(U'Д'), "");
  EXPECT_EQ(Charset::Utf8().Encode(U'Д'), "\xD0\x94");
  // Control characters are never sent, in any set.
  for (const Charset& cs : {Charset::Utf8(), Charset::Ascii(), Koi8r()})
    for (char32_t c : {U'\x1b', U'\n', U'\x7f', U'\u0085', U'\u009b'})
      EXPECT_EQ(cs.Encode(c), "") << cs.name();
}

struct ShownCase {
  const char* name;
  std::uint8_t byte;
  CodePage cp;
  int set;  // 0 UTF-8, 1 KOI8-R, 2 ASCII
  std::string_view acs;
  Shown::Kind kind;
  char32_t c;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

const Charset& SetOf(int set) {
  static const Charset utf8 = Charset::Utf8(), ascii = Charset::Ascii();
  // Any number but 0 and 1 gives ASCII.
  return set == 0 ? utf8 : set == 1 ? Koi8r() : ascii;
}

using K = Shown::Kind;

class ShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTest, SendsWhatTheTerminalCanShow) {
  const ShownCase& c = GetParam();
  const Shown s = ShownOf(c.byte, c.cp, SetOf(c.set), c.acs);
  // The kind is checked as well because the character alone can be ambiguous: 'x' could be a plain
  // letter or the line-drawing code for a vertical line.
  EXPECT_EQ(s.kind, c.kind);
  EXPECT_EQ(static_cast<std::uint32_t>(s.c), static_cast<std::uint32_t>(c.c));
}

// Case names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. Several cases differ in one input to show the order of choice: 0xC9 in ASCII is
// 'l' with a line-drawing set and '+' without.
INSTANTIATE_TEST_SUITE_P(Bytes, ShownTest,
                         ::testing::Values(
                             // UTF-8 shows every glyph.
                             ShownCase{"Utf8Frame", 0xC9, k437, 0, "", K::Glyph, U'╔'},
                             ShownCase{"Utf8Cyrillic", 0x84, k866, 0, "", K::Glyph, U'Д'},
                             ShownCase{"Utf8Diamond", 0x04, k437, 0, kTmuxAcs, K::Glyph, U'♦'},
                             ShownCase{"Utf8Latin", 0x82, k437, 0, "", K::Glyph, U'é'},
                             // KOI8-R has the lines, the blocks and the Cyrillic letters of 866.
                             ShownCase{"Koi8Double", 0xCD, k866, 1, kTmuxAcs, K::Glyph, U'═'},
                             ShownCase{"Koi8Corner", 0xC9, k437, 1, kTmuxAcs, K::Glyph, U'╔'},
                             ShownCase{"Koi8Cyrillic", 0x84, k866, 1, kTmuxAcs, K::Glyph, U'Д'},
                             ShownCase{"Koi8Yo", 0xF0, k866, 1, kTmuxAcs, K::Glyph, U'Ё'},
                             ShownCase{"Koi8Shade", 0xB1, k866, 1, kTmuxAcs, K::Glyph, U'▒'},
                             // What it lacks: the line-drawing set, else a look-alike.
                             ShownCase{"Koi8Diamond", 0x04, k866, 1, kTmuxAcs, K::LineDrawing, U'`'},
                             ShownCase{"Koi8EscArrow", 0x1B, k866, 1, kTmuxAcs, K::LineDrawing, U','},
                             ShownCase{"Koi8EscArrowXterm", 0x1B, k866, 1, kXtermAcs, K::LookAlike, U'<'},
                             ShownCase{"Koi8Latin", 0x80, k437, 1, kTmuxAcs, K::LookAlike, U'C'},
                             ShownCase{"Koi8UkrainianYe", 0xF2, k866, 1, kTmuxAcs, K::LookAlike, U'E'},
                             ShownCase{"Koi8Smile", 0x01, k437, 1, kTmuxAcs, K::LookAlike, U'o'},
                             // ASCII (the C locale): lines from the line-drawing set, letters as
                             // their plain or transliterated letter.
                             ShownCase{"AsciiLetter", 0x41, k437, 2, kTmuxAcs, K::Glyph, U'A'},
                             ShownCase{"AsciiNul", 0x00, k437, 2, kTmuxAcs, K::Glyph, U' '},
                             ShownCase{"AsciiVertical", 0xB3, k437, 2, kTmuxAcs, K::LineDrawing, U'x'},
                             ShownCase{"AsciiDoubleCorner", 0xC9, k866, 2, kXtermAcs, K::LineDrawing, U'l'},
                             ShownCase{"AsciiDoubleHorizontal", 0xCD, k437, 2, kXtermAcs, K::LineDrawing,
                                       U'q'},
                             ShownCase{"AsciiBlock", 0xDB, k437, 2, kTmuxAcs, K::LineDrawing, U'0'},
                             ShownCase{"AsciiBlockXterm", 0xDB, k437, 2, kXtermAcs, K::LookAlike, U'#'},
                             ShownCase{"AsciiVerticalNoSet", 0xB3, k437, 2, "", K::LookAlike, U'|'},
                             ShownCase{"AsciiCornerNoSet", 0xC9, k437, 2, "", K::LookAlike, U'+'},
                             ShownCase{"AsciiDoubleNoSet", 0xCD, k437, 2, "", K::LookAlike, U'-'},
                             ShownCase{"AsciiCapitalDe", 0x84, k866, 2, kTmuxAcs, K::LookAlike, U'D'},
                             ShownCase{"AsciiSmallYa", 0xEF, k866, 2, kTmuxAcs, K::LookAlike, U'a'},
                             // The two sides of the small letters' first code.
                             ShownCase{"AsciiSmallA", 0xA0, k866, 2, kTmuxAcs, K::LookAlike, U'a'},
                             ShownCase{"AsciiCapitalYa", 0x9F, k866, 2, kTmuxAcs, K::LookAlike, U'A'},
                             ShownCase{"AsciiHardSign", 0x9A, k866, 2, kTmuxAcs, K::LookAlike, U'\''},
                             ShownCase{"AsciiSharpS", 0xE1, k437, 2, kTmuxAcs, K::LookAlike, U'B'},
                             ShownCase{"AsciiHouse", 0x7F, k437, 2, kTmuxAcs, K::LookAlike, U'^'},
                             ShownCase{"AsciiNoBreakSpace", 0xFF, k437, 2, kTmuxAcs, K::LookAlike, U' '}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every byte of both code pages is visible on every set, with or without
// a line-drawing set; only the blanks (0x00, 0x20, 0xFF) are blank.
TEST(ShownTest, EveryByteIsVisibleInEverySet) {
  // 3 sets, 2 code pages, 3 line-drawing sets and 256 bytes make 4608 combinations. The trace
  // names the one that failed, which the checks themselves do not.
  for (int set = 0; set < 3; ++set) {
    for (CodePage cp : {k437, k866}) {
      for (std::string_view acs : {kTmuxAcs, kXtermAcs, std::string_view()}) {
        for (int b = 0; b < 256; ++b) {
          SCOPED_TRACE(SetOf(set).name() + " cp" + (cp == k437 ? "437" : "866") + " acs '" +
                       std::string(acs) + "' byte " + std::to_string(b));
          const Shown s = ShownOf(static_cast<std::uint8_t>(b), cp, SetOf(set), acs);
          const bool blank = b == 0x00 || b == 0x20 || b == 0xFF;
          switch (s.kind) {
            case K::Glyph:
              // A glyph must be both encodable in the set and the code page's own, so a substitute
              // cannot pass as the real character.
              EXPECT_FALSE(SetOf(set).Encode(s.c).empty());
              EXPECT_EQ(s.c, GlyphOf(static_cast<std::uint8_t>(b), cp));
              break;
            // With an empty line-drawing set find gives npos for any letter, so this kind then
            // fails outright.
            case K::LineDrawing: EXPECT_NE(acs.find(static_cast<char>(s.c)), std::string_view::npos); break;
            case K::LookAlike:
              EXPECT_TRUE(s.c >= 0x20 && s.c < 0x7F);
              // '?' is accepted only for the inverted question mark, 0xA8 in code page 437. For
              // any other glyph it would mean that no look-alike was found.
              if (s.c == U'?') {
                EXPECT_EQ(GlyphOf(static_cast<std::uint8_t>(b), cp), U'¿') << "no look-alike";
              }
              break;
          }
          if (!blank) {
            // The no-break space is ruled out too, since it looks just as empty. The check goes
            // one way: blank bytes are not required to come out blank.
            EXPECT_TRUE(s.c != U' ' && s.c != U'\u00A0');
          }
        }
      }
    }
  }
}

// There is no line-drawing field, so results can differ from ShownCase: 0x1B in KOI8-R is '<'
// here, but ',' there with tmux's set.
struct ConsoleCase {
  const char* name;
  std::string bytes;
  CodePage cp;
  int set;
  std::string sent;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ConsoleTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleTest, SendsGlyphsOrLookAlikes) {
  const ConsoleCase& c = GetParam();
  // The result is compared as bytes in the target set: 0x84 0xAE 0xAA of code page 866 become E4
  // CF CB in KOI8-R and "Dok" in ASCII.
  EXPECT_EQ(ConsoleText(c.bytes, c.cp, SetOf(c.set)), c.sent);
}

// The escape cases hold a clear-screen sequence and a bell. Both must arrive as visible text, or a
// string could drive the terminal.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleTest,
    ::testing::Values(ConsoleCase{"Utf8Diamond", "\x04 Not open", k437, 0, "♦ Not open"},
                      ConsoleCase{"AsciiDiamond", "\x04 Not open", k437, 2, "* Not open"},
                      ConsoleCase{"Utf8Escape", "a\x1b[2J\x07", k437, 0, "a←[2J•"},
                      ConsoleCase{"AsciiEscape", "a\x1b[2J\x07", k437, 2, "a<[2J*"},
                      ConsoleCase{"Koi8Cyrillic", "\x84\xAE\xAA", k866, 1, "\xE4\xCF\xCB"},
                      ConsoleCase{"Koi8Escape", "\x1b", k866, 1, "<"},
                      ConsoleCase{"AsciiCyrillic", "\x84\xAE\xAA", k866, 2, "Dok"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleTest, NoByteEverBecomesAControlCharacter) {
  std::string all;
  // Built in a loop because the string must include byte 0, where a plain literal would end.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int set = 0; set < 3; ++set) {
    for (CodePage cp : {k437, k866}) {
      const std::string sent = ConsoleText(all, cp, SetOf(set));
      // Read as unsigned, or high bytes could be negative and count as below 0x20. Bytes from 0x80
      // up pass, since UTF-8 needs them: the second byte of U+0414 is 0x94.
      for (unsigned char c : sent) EXPECT_FALSE(c < 0x20 || c == 0x7F) << SetOf(set).name() << " " << int(c);
    }
  }
}

}  // namespace
}  // namespace ui
