#include "ui/key.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/codepage.h"

namespace ui {
namespace {

// A command letter's keys: its Latin letters and the Cyrillic letters of
// the same key of a Russian keyboard, as code page 866 shows them.
TEST(LetterKeys, LatinThenTheRussianKeyboardsTwins) {
  struct Case {
    char latin;
    char32_t capital, small;
  };
  const Case cases[] = {
      {'A', U'Ф', U'ф'}, {'F', U'А', U'а'}, {'G', U'П', U'п'}, {'H', U'Р', U'р'},
      {'L', U'Д', U'д'}, {'M', U'Ь', U'ь'}, {'N', U'Т', U'т'}, {'Q', U'Й', U'й'},
      {'R', U'К', U'к'}, {'V', U'М', U'м'}, {'Y', U'Н', U'н'}, {'Z', U'Я', U'я'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latin);
    const auto keys = LetterKeys(c.latin);
    EXPECT_EQ(keys[0], Key::Char(static_cast<std::uint8_t>(c.latin)));
    EXPECT_EQ(keys[1], Key::Char(static_cast<std::uint8_t>(c.latin + 32)));
    EXPECT_EQ(std::uint32_t(GlyphOf(keys[2].ch, CodePage::Cp866)), std::uint32_t(c.capital));
    EXPECT_EQ(std::uint32_t(GlyphOf(keys[3].ch, CodePage::Cp866)), std::uint32_t(c.small));
  }
  // No two keys share a letter.
  std::set<std::uint8_t> seen;
  for (char l = 'A'; l <= 'Z'; ++l)
    for (Key k : LetterKeys(l)) EXPECT_TRUE(seen.insert(k.ch).second) << l << ": byte " << int(k.ch);
}

}  // namespace
}  // namespace ui
