#include "ui/key.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "ui/codepage.h"
#include "ui/keyname.h"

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

// A key's name gives the key back; a key with two names (Ctrl-J is
// Ctrl-Enter) is called by the first; no name is given twice.
TEST(KeyNames, EachNameGivesItsKeyAndEachKeyItsFirstName) {
  std::set<std::string_view> names;
  for (const KeyName& n : kKeyNames) {
    SCOPED_TRACE(std::string(n.name));
    EXPECT_TRUE(names.insert(n.name).second) << "named twice";
    EXPECT_EQ(KeyNamed(n.name), n.key);
    EXPECT_EQ(KeyNamed(NameOf(n.key)), n.key);
  }
  EXPECT_EQ(NameOf(Key::Char(chr::CtrlJ)), "Ctrl-Enter");
  EXPECT_EQ(NameOf(Key::Char(chr::CtrlM)), "Enter");
  EXPECT_EQ(NameOf(Key::Char(chr::Tab)), "Tab");
  EXPECT_EQ(NameOf(Key::Char('?')), "?");
  EXPECT_EQ(NameOf(Key::Char(0x84)), "");  // Cyrillic: no name of ours
  EXPECT_EQ(NameOf(Key::Mouse(Pointer{})), "");
}

TEST(KeyNames, AnythingElseIsNoKey) {
  for (std::string_view name : {"", "Ctrl", "ctrl-r", "Ctrl-", "F11", "PgDown", "Alt-X", "  ", "\x84"})
    EXPECT_FALSE(KeyNamed(name).has_value()) << name;
  using namespace literals;
  static_assert("Ctrl-PgDn"_key == Key::Ext(scan::CtrlPgDn));
  static_assert("G"_key == Key::Char('G'));
  EXPECT_EQ("Shift-Tab"_key, Key::Ext(scan::ShiftTab));
}

}  // namespace
}  // namespace ui
