#include "ui/codepage.h"

#include <gtest/gtest.h>

#include <map>

namespace ui {
namespace {

struct GlyphCase {
  CodePage cp;
  std::uint8_t byte;
  char32_t glyph;
};

class GlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphTest, ShowsThePcGlyph) {
  const GlyphCase& c = GetParam();
  EXPECT_EQ(static_cast<std::uint32_t>(GlyphOf(c.byte, c.cp)),
            static_cast<std::uint32_t>(c.glyph))
      << "byte 0x" << std::hex << int(c.byte);
}

constexpr CodePage k437 = CodePage::Cp437;
constexpr CodePage k866 = CodePage::Cp866;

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

class CodePageTest : public ::testing::TestWithParam<CodePage> {};

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

TEST_P(CodePageTest, NoByteShowsAsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    char32_t g = GlyphOf(static_cast<std::uint8_t>(b), GetParam());
    EXPECT_FALSE(IsControl(g)) << "byte 0x" << std::hex << b << " -> U+" << std::uint32_t(g);
  }
}

TEST_P(CodePageTest, OnlyTheNulByteSharesAGlyph) {
  std::map<char32_t, int> first;  // glyph -> lowest byte that shows it
  for (int b = 0; b < 256; ++b) {
    char32_t g = GlyphOf(static_cast<std::uint8_t>(b), GetParam());
    auto [it, fresh] = first.emplace(g, b);
    if (!fresh) {
      EXPECT_TRUE(it->second == 0x00 && b == 0x20)
          << "bytes 0x" << std::hex << it->second << " and 0x" << b << " share a glyph";
    }
  }
  EXPECT_EQ(GlyphOf(0x00, GetParam()), GlyphOf(0x20, GetParam()));
  // The blank goes back to the space, never to NUL.
  EXPECT_EQ(ByteOf(U' ', GetParam()), std::optional<std::uint8_t>(0x20));
}

TEST_P(CodePageTest, EveryOtherGlyphGoesBackToItsByte) {
  for (int b = 0x01; b < 256; ++b) {
    auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(ByteOf(GlyphOf(byte, GetParam()), GetParam()), std::optional<std::uint8_t>(byte))
        << "byte 0x" << std::hex << b;
  }
}

TEST_P(CodePageTest, ControlCharactersHaveNoByte) {
  for (char32_t c : {U'\0', U'\x01', U'\t', U'\n', U'\r', U'\x1b', U'\x7f', U'\x80', U'\x9f'}) {
    EXPECT_EQ(ByteOf(c, GetParam()), std::nullopt) << "U+" << std::hex << std::uint32_t(c);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPages, CodePageTest, ::testing::Values(k437, k866),
                         [](const auto& info) {
                           return info.param == k437 ? std::string("Cp437")
                                                     : std::string("Cp866");
                         });

struct ByteOfCase {
  CodePage cp;
  char32_t c;
  std::optional<std::uint8_t> byte;
};

class ByteOfTest : public ::testing::TestWithParam<ByteOfCase> {};

TEST_P(ByteOfTest, FindsTheByteOfThePage) {
  const ByteOfCase& c = GetParam();
  EXPECT_EQ(ByteOf(c.c, c.cp), c.byte) << "U+" << std::hex << std::uint32_t(c.c);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, ByteOfTest,
    ::testing::Values(ByteOfCase{k437, U'A', 0x41}, ByteOfCase{k866, U'z', 0x7A},
                      ByteOfCase{k437, U'é', 0x82}, ByteOfCase{k866, U'é', std::nullopt},
                      ByteOfCase{k437, U'ß', 0xE1}, ByteOfCase{k866, U'ß', std::nullopt},
                      ByteOfCase{k866, U'п', 0xAF}, ByteOfCase{k437, U'п', std::nullopt},
                      ByteOfCase{k866, U'Є', 0xF2}, ByteOfCase{k437, U'Є', std::nullopt},
                      ByteOfCase{k437, U'░', 0xB0}, ByteOfCase{k866, U'░', 0xB0},
                      ByteOfCase{k437, U'\u00A0', 0xFF}, ByteOfCase{k437, U'⌂', 0x7F},
                      ByteOfCase{k437, U'♦', 0x04}, ByteOfCase{k437, U'€', std::nullopt},
                      ByteOfCase{k866, U'€', std::nullopt}, ByteOfCase{k437, U'😀', std::nullopt},
                      ByteOfCase{k437, 0x110000, std::nullopt}));

}  // namespace
}  // namespace ui
