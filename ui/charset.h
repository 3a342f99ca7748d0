// The terminal's character set, as the locale names it: how a PC glyph is
// sent to it, and how the bytes of a typed character are read.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/codepage.h"

namespace ui {

// One typed character at the start of some bytes.
struct TypedChar {
  enum class Shape {
    Complete,    // `length` bytes give `c`
    Incomplete,  // the bytes run out before the character ends
    Malformed,   // `length` bytes are no character; the byte after them starts afresh
  };
  Shape shape = Shape::Malformed;
  std::size_t length = 1;
  char32_t c = 0;
};

class Charset {
 public:
  static Charset Utf8();
  // Plain ASCII, as the C and POSIX locales have.
  static Charset Ascii();
  // A set of one byte per character: the character of each byte, 0 where
  // the byte is none.
  static Charset SingleByte(std::string name, const std::array<char32_t, 256>& chars);
  // By the name the C library gives (nl_langinfo(CODESET)). A set of one
  // byte per character is read through iconv; a name iconv does not know,
  // or another set of several bytes per character, counts as ASCII.
  static Charset Named(std::string_view codeset);

  const std::string& name() const { return name_; }
  bool IsUtf8() const { return kind_ == Kind::Utf8; }
  // The bytes that send `c`; empty when the set has no such character.
  std::string Encode(char32_t c) const;
  // The typed character at the start of `bytes` (never empty, first byte
  // 0x80 or above). In ASCII such bytes are read as UTF-8, which is what
  // nearly every terminal sends when the locale does not say.
  TypedChar Decode(std::string_view bytes) const;

 private:
  enum class Kind { Utf8, Ascii, SingleByte };
  Kind kind_ = Kind::Ascii;
  std::string name_;
  std::array<char32_t, 256> chars_{};
  std::vector<std::pair<char32_t, std::uint8_t>> bytes_;  // sorted by character
};

// One UTF-8 character at the start of `s` (first byte 0x80 or above). An
// overlong form, a surrogate or a value past U+10FFFF is junk as a whole;
// a missing continuation byte makes junk of the bytes before it only.
TypedChar ReadUtf8(std::string_view s);

// How one byte of the screen reaches a terminal.
struct Shown {
  enum class Kind {
    Glyph,        // `c` is the PC glyph, sent in the terminal's set
    LineDrawing,  // `c` is the letter of the terminal's line-drawing set (terminfo acsc)
    LookAlike,    // `c` is a printable ASCII character standing in for the glyph
  };
  Kind kind = Kind::Glyph;
  char32_t c = U' ';
};

// The glyph of `byte` in code page `cp` on a terminal of set `cs` whose
// line-drawing letters are `lineDrawing` (the first character of each pair
// of terminfo acsc; empty without one). Never a blank for a visible glyph.
Shown ShownOf(std::uint8_t byte, CodePage cp, const Charset& cs, std::string_view lineDrawing);

// The letter of the line-drawing set that draws `glyph` best; 0 for none.
char LineDrawingOf(char32_t glyph);
// A printable ASCII character that stands in for `glyph` (a blank only for
// the blanks).
char LookAlikeOf(char32_t glyph);

// A console line as it is sent: each byte as its PC glyph in set `cs`, or
// its look-alike where the set lacks it. No control byte ever.
std::string ConsoleText(std::string_view bytes, CodePage cp, const Charset& cs);

}  // namespace ui
