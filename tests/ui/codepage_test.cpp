/*
 * Checks the mapping between bytes and glyphs on code pages 437 and 866 in both directions, then
 * the case folding of bytes. Tables pin chosen bytes and characters, while loops over the 256
 * bytes check what must hold for a whole page. The folding tests go through the same mapping, so
 * that folded bytes can be compared as letters. FoldUpper depends on a code page set outside the
 * call: the first folding test needs 437 in force on entry, and the second switches to 866 and
 * ends back on 437.
 */
#include "ui/codepage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/text.h"
#include "tests/support/folding.h"

namespace ui {

// Has to stay outside the unnamed namespace: gtest finds a printer by argument-dependent lookup in
// the namespace of CodePage, and that lookup does not see into an unnamed namespace nested there.
void PrintTo(CodePage cp, std::ostream* os) { *os << (cp == CodePage::Cp437 ? "437" : "866"); }

namespace {

struct GlyphCase {
  CodePage cp;
  std::uint8_t byte;
  char32_t glyph;
};

// GlyphCase lives in the unnamed namespace, so its printer does too. The byte goes out as an int,
// since a std::uint8_t would be streamed as a raw character.
void PrintTo(const GlyphCase& c, std::ostream* os) {
  PrintTo(c.cp, os);
  *os << " byte 0x" << std::hex << int(c.byte);
}

class GlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTest, ShowsThePcGlyph) {
  const GlyphCase& c = GetParam();
  // Both sides are compared as numbers, so that a failure shows code points even where the console
  // cannot display the glyph.
  EXPECT_EQ(static_cast<std::uint32_t>(GlyphOf(c.byte, c.cp)), static_cast<std::uint32_t>(c.glyph))
      << "byte 0x" << std::hex << int(c.byte);
}

constexpr CodePage k437 = CodePage::Cp437;
constexpr CodePage k866 = CodePage::Cp866;

// Bytes from 0x80 up are where the pages part: 0xE0 is a Greek alpha on 437 and a Cyrillic er on
// 866, while frame bytes such as 0xB3 and 0xCD agree. Byte 0x00 shows as a blank, the same glyph
// as 0x20, and 0xFF as the no-break space U+00A0.
INSTANTIATE_TEST_SUITE_P(
    Bytes, GlyphTest,
    ::testing::Values(
        // Below 0x80 both pages show the same.
        GlyphCase{k437, 0x00, U' '}, GlyphCase{k866, 0x00, U' '}, GlyphCase{k437, 0x01, U'☺'},
        GlyphCase{k437, 0x02, U'☻'}, GlyphCase{k437, 0x03, U'♥'}, GlyphCase{k437, 0x04, U'♦'},
        GlyphCase{k866, 0x04, U'♦'}, GlyphCase{k437, 0x07, U'•'}, GlyphCase{k437, 0x08, U'◘'},
        GlyphCase{k437, 0x09, U'○'}, GlyphCase{k437, 0x0A, U'◙'}, GlyphCase{k437, 0x0D, U'♪'},
        GlyphCase{k437, 0x10, U'►'}, GlyphCase{k437, 0x14, U'¶'}, GlyphCase{k437, 0x15, U'§'},
        GlyphCase{k437, 0x1A, U'→'}, GlyphCase{k437, 0x1B, U'←'}, GlyphCase{k866, 0x1B, U'←'},
        GlyphCase{k437, 0x1C, U'∟'}, GlyphCase{k437, 0x1F, U'▼'}, GlyphCase{k437, 0x20, U' '},
        GlyphCase{k437, 0x41, U'A'}, GlyphCase{k866, 0x7E, U'~'}, GlyphCase{k437, 0x7F, U'⌂'},
        GlyphCase{k866, 0x7F, U'⌂'},
        // Code page 437: the window frame and a few letters.
        GlyphCase{k437, 0xB3, U'│'}, GlyphCase{k437, 0xCD, U'═'}, GlyphCase{k437, 0xD5, U'╒'},
        GlyphCase{k437, 0xB8, U'╕'}, GlyphCase{k437, 0xD4, U'╘'}, GlyphCase{k437, 0xBE, U'╛'},
        GlyphCase{k437, 0x80, U'Ç'}, GlyphCase{k437, 0x9E, U'₧'}, GlyphCase{k437, 0xE1, U'ß'},
        GlyphCase{k437, 0xE0, U'α'}, GlyphCase{k437, 0xF0, U'≡'}, GlyphCase{k437, 0xFF, U'\u00A0'},
        // Code page 866: Cyrillic, the same frame.
        GlyphCase{k866, 0x80, U'А'}, GlyphCase{k866, 0x8F, U'П'}, GlyphCase{k866, 0xA0, U'а'},
        GlyphCase{k866, 0xAF, U'п'}, GlyphCase{k866, 0xE0, U'р'}, GlyphCase{k866, 0xEF, U'я'},
        GlyphCase{k866, 0xF0, U'Ё'}, GlyphCase{k866, 0xF1, U'ё'}, GlyphCase{k866, 0xFC, U'№'},
        GlyphCase{k866, 0xB3, U'│'}, GlyphCase{k866, 0xCD, U'═'}, GlyphCase{k866, 0xD5, U'╒'},
        GlyphCase{k866, 0xBE, U'╛'}, GlyphCase{k866, 0xFF, U'\u00A0'}));

// Turns a glyph into a plain number, so that a mismatch in the folding table is reported as two
// code points.
std::uint32_t Code(char32_t c) { return static_cast<std::uint32_t>(c); }

class CodePageTest : public ::testing::TestWithParam<CodePage> {};

// Covers U+0000 to U+001F, U+007F and U+0080 to U+009F. The no-break space of byte 0xFF, U+00A0,
// lies just past the last range and so counts as a glyph.
bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

TEST_P(CodePageTest, NoByteShowsAsAControlCharacter) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    char32_t g = GlyphOf(static_cast<std::uint8_t>(b), GetParam());
    EXPECT_FALSE(IsControl(g)) << "byte 0x" << std::hex << b << " -> U+" << std::uint32_t(g);
  }
}

TEST_P(CodePageTest, OnlyTheNulByteSharesAGlyph) {
  std::map<char32_t, int> first;  // glyph -> lowest byte that shows it
  for (int b = 0; b < 256; ++b) {
    char32_t g = GlyphOf(static_cast<std::uint8_t>(b), GetParam());
    // emplace leaves an existing entry alone, so it->second stays the lowest byte showing the
    // glyph. Byte 0x00 enters the space first; 0x20 then finds it there, which is the one pair the
    // check below lets through.
    auto [it, fresh] = first.emplace(g, b);
    if (!fresh) {
      EXPECT_TRUE(it->second == 0x00 && b == 0x20)
          << "bytes 0x" << std::hex << it->second << " and 0x" << b << " share a glyph";
    }
  }
  // The loop tolerates the shared blank but does not demand it, so the pair is asserted here on
  // its own.
  EXPECT_EQ(GlyphOf(0x00, GetParam()), GlyphOf(0x20, GetParam()));
  // The blank goes back to the space, never to NUL.
  EXPECT_EQ(ByteOf(U' ', GetParam()), std::optional<std::uint8_t>(0x20));
}

TEST_P(CodePageTest, EveryOtherGlyphGoesBackToItsByte) {
  // Starts at 0x01 because 0x00 cannot make the round trip: its glyph is the space, and the space
  // goes back to 0x20.
  for (int b = 0x01; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(ByteOf(GlyphOf(byte, GetParam()), GetParam()), std::optional<std::uint8_t>(byte))
        << "byte 0x" << std::hex << b;
  }
}

TEST_P(CodePageTest, ControlCharactersHaveNoByte) {
  // A character's own code must not pass for its byte. Byte 0x1B shows a left arrow, so the arrow
  // has the byte 0x1B and the character U+001B has none.
  for (char32_t c : {U'\0', U'\x01', U'\t', U'\n', U'\r', U'\x1b', U'\x7f', U'\x80', U'\x9f'}) {
    EXPECT_EQ(ByteOf(c, GetParam()), std::nullopt) << "U+" << std::hex << std::uint32_t(c);
  }
}

// Runs the CodePageTest tests once for each page. The lambda returns plain letters and digits
// because gtest takes no other characters but the underscore in a test name, and the two names
// must differ.
INSTANTIATE_TEST_SUITE_P(BothPages, CodePageTest, ::testing::Values(k437, k866), [](const auto& info) {
  return info.param == k437 ? std::string("Cp437") : std::string("Cp866");
});

struct ByteOfCase {
  CodePage cp;
  char32_t c;
  // Empty when the page has no byte for the character.
  std::optional<std::uint8_t> byte;
};

void PrintTo(const ByteOfCase& c, std::ostream* os) {
  PrintTo(c.cp, os);
  *os << " U+" << std::hex << std::uint32_t(c.c);
}

class ByteOfTest : public ::testing::TestWithParam<ByteOfCase> {};

TEST_P(ByteOfTest, FindsTheByteOfThePage) {
  const ByteOfCase& c = GetParam();
  EXPECT_EQ(ByteOf(c.c, c.cp), c.byte) << "U+" << std::hex << std::uint32_t(c.c);
}

// Letters of one page are tried on the other: the Cyrillic pe is 0xAF on 866 and has no byte on
// 437. The last two cases lie beyond 16 bits, where a lookup that cut the value short could hit an
// unrelated entry; 0x110000 is one past the highest Unicode code point.
INSTANTIATE_TEST_SUITE_P(Characters, ByteOfTest,
                         ::testing::Values(ByteOfCase{k437, U'A', 0x41}, ByteOfCase{k866, U'z', 0x7A},
                                           ByteOfCase{k437, U'é', 0x82}, ByteOfCase{k866, U'é', std::nullopt},
                                           ByteOfCase{k437, U'ß', 0xE1}, ByteOfCase{k866, U'ß', std::nullopt},
                                           ByteOfCase{k866, U'п', 0xAF}, ByteOfCase{k437, U'п', std::nullopt},
                                           ByteOfCase{k866, U'Є', 0xF2}, ByteOfCase{k437, U'Є', std::nullopt},
                                           ByteOfCase{k437, U'░', 0xB0}, ByteOfCase{k866, U'░', 0xB0},
                                           ByteOfCase{k437, U'\u00A0', 0xFF}, ByteOfCase{k437, U'⌂', 0x7F},
                                           ByteOfCase{k437, U'♦', 0x04}, ByteOfCase{k437, U'€', std::nullopt},
                                           ByteOfCase{k866, U'€', std::nullopt},
                                           ByteOfCase{k437, U'😀', std::nullopt},
                                           ByteOfCase{k437, 0x110000, std::nullopt}));

// Both foldings byte by byte with code page 437 in force, as each code
// page shows the byte and its folded forms: the lower case of keywords
// follows code page 437 always, and the upper case does while 437 is in
// force, so a code page 866 text shown then folds into unrelated letters.
TEST(Folding, BothFoldingsAgainstCodePages437And866) {
  // Each row gives one byte and its two folded forms as both pages show them. The folded byte is
  // the same in both halves and just its picture differs: 0x80 folds down to 0x87, which is a
  // small c with cedilla on 437 and the Cyrillic capital ze on 866.
  struct Row {
    std::uint8_t byte;
    char32_t cp437, lower437, upper437;
    char32_t cp866, lower866, upper866;
  };
  // byte     437: it, lower, upper   866: it, lower, upper
  const Row rows[] = {
      {0x40, U'@', U'@', U'@', U'@', U'@', U'@'}, {0x41, U'A', U'a', U'A', U'A', U'a', U'A'},
      {0x5A, U'Z', U'z', U'Z', U'Z', U'z', U'Z'}, {0x5B, U'[', U'[', U'[', U'[', U'[', U'['},
      {0x60, U'`', U'`', U'`', U'`', U'`', U'`'}, {0x61, U'a', U'a', U'A', U'a', U'a', U'A'},
      {0x7A, U'z', U'z', U'Z', U'z', U'z', U'Z'}, {0x7B, U'{', U'{', U'{', U'{', U'{', U'{'},
      {0x80, U'Ç', U'ç', U'Ç', U'А', U'З', U'А'}, {0x81, U'ü', U'ü', U'Ü', U'Б', U'Б', U'Ъ'},
      {0x82, U'é', U'é', U'É', U'В', U'В', U'Р'}, {0x83, U'â', U'â', U'A', U'Г', U'Г', U'A'},
      {0x84, U'ä', U'ä', U'Ä', U'Д', U'Д', U'О'}, {0x85, U'à', U'à', U'A', U'Е', U'Е', U'A'},
      {0x86, U'å', U'å', U'Å', U'Ж', U'Ж', U'П'}, {0x87, U'ç', U'ç', U'Ç', U'З', U'З', U'А'},
      {0x88, U'ê', U'ê', U'E', U'И', U'И', U'E'}, {0x89, U'ë', U'ë', U'E', U'Й', U'Й', U'E'},
      {0x8A, U'è', U'è', U'E', U'К', U'К', U'E'}, {0x8B, U'ï', U'ï', U'I', U'Л', U'Л', U'I'},
      {0x8C, U'î', U'î', U'I', U'М', U'М', U'I'}, {0x8D, U'ì', U'ì', U'I', U'Н', U'Н', U'I'},
      {0x8E, U'Ä', U'ä', U'Ä', U'О', U'Д', U'О'}, {0x8F, U'Å', U'å', U'Å', U'П', U'Ж', U'П'},
      {0x90, U'É', U'é', U'É', U'Р', U'В', U'Р'}, {0x91, U'æ', U'æ', U'Æ', U'С', U'С', U'Т'},
      {0x92, U'Æ', U'æ', U'Æ', U'Т', U'С', U'Т'}, {0x93, U'ô', U'ô', U'O', U'У', U'У', U'O'},
      {0x94, U'ö', U'ö', U'Ö', U'Ф', U'Ф', U'Щ'}, {0x95, U'ò', U'ò', U'O', U'Х', U'Х', U'O'},
      {0x96, U'û', U'û', U'U', U'Ц', U'Ц', U'U'}, {0x97, U'ù', U'ù', U'U', U'Ч', U'Ч', U'U'},
      {0x98, U'ÿ', U'ÿ', U'Y', U'Ш', U'Ш', U'Y'}, {0x99, U'Ö', U'ö', U'Ö', U'Щ', U'Ф', U'Щ'},
      {0x9A, U'Ü', U'ü', U'Ü', U'Ъ', U'Б', U'Ъ'}, {0x9B, U'¢', U'¢', U'¢', U'Ы', U'Ы', U'Ы'},
      {0x9C, U'£', U'£', U'£', U'Ь', U'Ь', U'Ь'}, {0x9D, U'¥', U'¥', U'¥', U'Э', U'Э', U'Э'},
      {0x9E, U'₧', U'₧', U'₧', U'Ю', U'Ю', U'Ю'}, {0x9F, U'ƒ', U'ƒ', U'ƒ', U'Я', U'Я', U'Я'},
      {0xA0, U'á', U'á', U'A', U'а', U'а', U'A'}, {0xA1, U'í', U'í', U'I', U'б', U'б', U'I'},
      {0xA2, U'ó', U'ó', U'O', U'в', U'в', U'O'}, {0xA3, U'ú', U'ú', U'U', U'г', U'г', U'U'},
      {0xA4, U'ñ', U'ñ', U'Ñ', U'д', U'д', U'е'}, {0xA5, U'Ñ', U'ñ', U'Ñ', U'е', U'д', U'е'},
      {0xA6, U'ª', U'ª', U'A', U'ж', U'ж', U'A'}, {0xA7, U'º', U'º', U'O', U'з', U'з', U'O'},
      {0xA8, U'¿', U'¿', U'¿', U'и', U'и', U'и'},
  };
  // Remembers the bytes that have a row, so that the loop after the table checks the rest by the
  // plain rule and leaves these out.
  std::set<int> listed;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << int(r.byte));
    listed.insert(r.byte);
    // Folds with the page in force on entry, since the test sets none itself. The upper forms in
    // the table hold under 437; with 866 left in force by another test, 0xA0 would give 0x80 and
    // not 'A'.
    const std::uint8_t lower = base::FoldLower(r.byte), upper = base::FoldUpper(r.byte);
    EXPECT_EQ(Code(GlyphOf(r.byte, k437)), Code(r.cp437));
    EXPECT_EQ(Code(GlyphOf(lower, k437)), Code(r.lower437));
    EXPECT_EQ(Code(GlyphOf(upper, k437)), Code(r.upper437));
    EXPECT_EQ(Code(GlyphOf(r.byte, k866)), Code(r.cp866));
    EXPECT_EQ(Code(GlyphOf(lower, k866)), Code(r.lower866));
    EXPECT_EQ(Code(GlyphOf(upper, k866)), Code(r.upper866));
  }
  // The other letters go by ASCII; every other byte is left as it is.
  for (int b = 0; b < 256; ++b) {
    if (listed.count(b)) continue;
    const auto c = static_cast<unsigned char>(b);
    // With the edge letters A, Z, a and z in the table, this leaves B to Y and b to y. 'B' is 66
    // and folds down to 98; a byte such as 0xE1 is no ASCII letter and must come back unchanged in
    // both directions.
    const bool capital = b >= 'A' && b <= 'Z', small = b >= 'a' && b <= 'z';
    EXPECT_EQ(int(base::FoldLower(c)), capital ? b + 32 : b) << "byte 0x" << std::hex << b;
    EXPECT_EQ(int(base::FoldUpper(c)), small ? b - 32 : b) << "byte 0x" << std::hex << b;
  }
  // The string forms fold each byte the same way.
  EXPECT_EQ(base::FoldLower("Zembrik.CFG \x80\x9A"), "zembrik.cfg \x87\x81");
  // 0x87 folds up to 0x80 and 0xA0 to a plain 'A'. The expected literal is in two pieces because a
  // hex escape takes in every hex digit that follows, so an 'A' right after \x80 would become part
  // of the number.
  EXPECT_EQ(base::FoldUpper("zembrik.cfg \x87\xA0"),
            "ZEMBRIK.CFG \x80"
            "A");
}

// With code page 866 in force the upper case is that of its letters: each
// small letter to its own capital, as the code page shows them; no other
// byte changes, so no two different letters are ever equal.
TEST(Folding, UpperCaseByCodePage866) {
  // Puts code page 866 in force for FoldUpper, which takes no page as an argument.
  const testsupport::FoldingBy cp866(866);
  // Small and capital letters are paired by position, so both strings must keep the same order.
  // They are UTF-32, which makes one index one letter.
  const std::u32string small = U"abcdefghijklmnopqrstuvwxyzабвгдежзийклмнопрстуфхцчшщъыьэюяёєїў";
  const std::u32string capital = U"ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁЄЇЎ";
  ASSERT_EQ(small.size(), capital.size());
  // The expected folding is built from the page itself, because no single distance fits: pe goes
  // from 0xAF to 0x8F, er from 0xE0 to 0x90 and yo from 0xF1 to 0xF0.
  std::map<int, int> folds;
  for (std::size_t i = 0; i < small.size(); ++i) {
    const std::optional<std::uint8_t> from = ByteOf(small[i], k866), to = ByteOf(capital[i], k866);
    // Stops the test at a letter without a byte, since reading an empty optional on the next line
    // would be undefined.
    ASSERT_TRUE(from && to) << "letter " << i;
    folds[*from] = *to;
  }
  for (int b = 0; b < 256; ++b) {
    const auto it = folds.find(b);
    // Bytes that are not small letters of 866 must stay, including those that 437 would fold: 0x83
    // remains 0x83 here but becomes 'A' under 437.
    const int expected = it == folds.end() ? b : it->second;
    EXPECT_EQ(int(base::FoldUpper(static_cast<unsigned char>(b))), expected) << "byte 0x" << std::hex << b;
  }
  EXPECT_EQ(base::FoldUpper("zembrik \xAF\xE0\xF1\x83"), "ZEMBRIK \x8F\x90\xF0\x83");
  // The keywords' lower case stays that of code page 437.
  EXPECT_EQ(int(base::FoldLower(0x80)), 0x87);

  // Going back to 437 brings back its folding.
  base::FoldByCodePage(437);
  // 0xA0 tells the two foldings apart: 'A' under 437, 0x80 under 866.
  EXPECT_EQ(int(base::FoldUpper(0xA0)), 0x41);
}

}  // namespace
}  // namespace ui
