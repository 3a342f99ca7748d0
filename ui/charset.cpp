/*
 * Works out what a terminal can show for each PC glyph and which character its typed bytes stand
 * for. A charset is made once, by name, and then serves both directions: encoding gives the bytes
 * to send or an empty string, and decoding reads one character from the front of the input. An
 * empty encoding is the signal that moves the display code on, first to the terminal's
 * line-drawing letters and then to a plain ASCII look-alike. Console text skips the line-drawing
 * step.
 */
#include "ui/charset.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace ui {

namespace {

// The cast matters where char is signed: a byte such as 0xE0 would otherwise be negative and fail
// the range checks, or index before an array.
std::uint8_t At(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// Dashes and underscores go too, so "utf-8" and "UTF8" compare equal and "ANSI_X3.4-1968" becomes
// "ANSIX3.41968", the form the comparisons in Named are written in.
std::string Upper(std::string_view s) {
  std::string u;
  for (char c : s)
    if (c != '-' && c != '_') u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return u;
}

// Checks nothing: Encode keeps surrogates and values past U+10FFFF away from it. U+2500, for
// example, takes the three-byte branch and gives E2 94 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

struct Stand {
  char32_t glyph;
  char c;
};

// Look-alikes of every PC glyph outside ASCII: letters by their plain or
// transliterated letter, lines by their direction, the rest by shape.
constexpr Stand kLookAlikes[] = {
    // The symbols of the control bytes and 0x7F.
    {U'☺', 'o'},
    {U'☻', 'o'},
    {U'♥', '*'},
    {U'♦', '*'},
    {U'♣', '*'},
    {U'♠', '*'},
    {U'•', '*'},
    {U'◘', '#'},
    {U'○', 'o'},
    {U'◙', '#'},
    {U'♂', 'o'},
    {U'♀', 'o'},
    {U'♪', 'd'},
    {U'♫', 'd'},
    {U'☼', '*'},
    {U'►', '>'},
    {U'◄', '<'},
    {U'↕', '|'},
    {U'‼', '!'},
    {U'¶', 'P'},
    {U'§', 'S'},
    {U'▬', '-'},
    {U'↨', '|'},
    {U'↑', '^'},
    {U'↓', 'v'},
    {U'→', '>'},
    {U'←', '<'},
    {U'∟', 'L'},
    {U'↔', '-'},
    {U'▲', '^'},
    {U'▼', 'v'},
    {U'⌂', '^'},
    // Code page 437.
    {U'Ç', 'C'},
    {U'ü', 'u'},
    {U'é', 'e'},
    {U'â', 'a'},
    {U'ä', 'a'},
    {U'à', 'a'},
    {U'å', 'a'},
    {U'ç', 'c'},
    {U'ê', 'e'},
    {U'ë', 'e'},
    {U'è', 'e'},
    {U'ï', 'i'},
    {U'î', 'i'},
    {U'ì', 'i'},
    {U'Ä', 'A'},
    {U'Å', 'A'},
    {U'É', 'E'},
    {U'æ', 'a'},
    {U'Æ', 'A'},
    {U'ô', 'o'},
    {U'ö', 'o'},
    {U'ò', 'o'},
    {U'û', 'u'},
    {U'ù', 'u'},
    {U'ÿ', 'y'},
    {U'Ö', 'O'},
    {U'Ü', 'U'},
    {U'¢', 'c'},
    {U'£', 'L'},
    {U'¥', 'Y'},
    {U'₧', 'P'},
    {U'ƒ', 'f'},
    {U'á', 'a'},
    {U'í', 'i'},
    {U'ó', 'o'},
    {U'ú', 'u'},
    {U'ñ', 'n'},
    {U'Ñ', 'N'},
    {U'ª', 'a'},
    {U'º', 'o'},
    {U'¿', '?'},
    {U'⌐', '-'},
    {U'¬', '-'},
    {U'½', '%'},
    {U'¼', '%'},
    {U'¡', '!'},
    {U'«', '<'},
    {U'»', '>'},
    {U'░', '#'},
    {U'▒', '#'},
    {U'▓', '#'},
    {U'█', '#'},
    {U'▄', '#'},
    {U'▌', '#'},
    {U'▐', '#'},
    {U'▀', '#'},
    {U'α', 'a'},
    {U'ß', 'B'},
    {U'Γ', 'G'},
    {U'π', 'n'},
    {U'Σ', 'S'},
    {U'σ', 's'},
    {U'µ', 'u'},
    {U'τ', 't'},
    {U'Φ', 'F'},
    {U'Θ', 'O'},
    {U'Ω', 'O'},
    {U'δ', 'd'},
    {U'∞', '8'},
    {U'φ', 'f'},
    {U'ε', 'e'},
    {U'∩', 'n'},
    {U'≡', '='},
    {U'±', '+'},
    {U'≥', '>'},
    {U'≤', '<'},
    {U'⌠', '|'},
    {U'⌡', '|'},
    {U'÷', '/'},
    {U'≈', '~'},
    {U'°', 'o'},
    {U'∙', '.'},
    {U'·', '.'},
    {U'√', 'v'},
    {U'ⁿ', 'n'},
    {U'²', '2'},
    {U'■', '#'},
    {U'\u00A0', ' '},
    // Code page 866 beyond those.
    {U'Ё', 'E'},
    {U'ё', 'e'},
    {U'Є', 'E'},
    {U'є', 'e'},
    {U'Ї', 'I'},
    {U'ї', 'i'},
    {U'Ў', 'U'},
    {U'ў', 'u'},
    {U'№', 'N'},
    {U'¤', '*'},
};

// А to я, one Latin letter each.
constexpr char kCyrillic[] = "ABVGDEZZIJKLMNOPRSTUFHCCSS'Y'EUA";

// The table is written in code page order, but LookAlikeOf searches by halves and needs it ordered
// by glyph.
std::vector<Stand> SortedLookAlikes() {
  std::vector<Stand> v(std::begin(kLookAlikes), std::end(kLookAlikes));
  std::sort(v.begin(), v.end(), [](const Stand& a, const Stand& b) { return a.glyph < b.glyph; });
  return v;
}

}  // namespace

// Needs at least one byte. The lead byte sets the length and the top bits, and each continuation
// byte then adds six bits.
TypedChar ReadUtf8(std::string_view s) {
  using Shape = TypedChar::Shape;
  const std::uint8_t lead = At(s, 0);
  std::size_t n = 0;
  char32_t c = 0;
  // C0 and C1 are let in here although they can only begin overlong forms; the check against
  // kLeast then drops both bytes together instead of leaving the second as further junk.
  if (lead >= 0xC0 && lead < 0xE0) {
    n = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    n = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    n = 4;
    c = lead & 0x07;
  } else {
    // A stray continuation byte, a lead of F5 or above, or an ASCII byte: one byte is dropped.
    return {Shape::Malformed, 1};
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return {Shape::Incomplete, s.size()};
    // The length stops short of the byte that broke the sequence, so E2 41 drops only E2 and the
    // 41 is still read as "A".
    if ((At(s, i) & 0xC0) != 0x80) return {Shape::Malformed, i};
    c = (c << 6) | (At(s, i) & 0x3F);
  }
  // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 decodes to 0,
  // below 0x80, and so is junk of length 2.
  constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {Shape::Malformed, n};
  return {Shape::Complete, n, c};
}

Charset Charset::Utf8() {
  Charset cs;
  cs.kind_ = Kind::Utf8;
  cs.name_ = "UTF-8";
  return cs;
}

Charset Charset::Ascii() {
  Charset cs;
  cs.kind_ = Kind::Ascii;
  cs.name_ = "ASCII";
  return cs;
}

Charset Charset::SingleByte(std::string name, const std::array<char32_t, 256>& chars) {
  Charset cs;
  cs.kind_ = Kind::SingleByte;
  cs.name_ = std::move(name);
  cs.chars_ = chars;
  // Only printable characters are sent; C1 controls never.
  for (int b = 0x80; b < 0x100; ++b)
    if (chars[b] >= 0xA0) cs.bytes_.emplace_back(chars[b], static_cast<std::uint8_t>(b));
  // Pairs sort by character and then by byte, so if two bytes give the same character the lower
  // one comes first and is the one Encode finds.
  std::sort(cs.bytes_.begin(), cs.bytes_.end());
  return cs;
}

Charset Charset::Named(std::string_view codeset) {
  const std::string u = Upper(codeset);
  if (u == "UTF8") return Utf8();
  if (u.empty() || u == "ANSIX3.41968" || u == "ASCII" || u == "USASCII" || u == "646") return Ascii();
  const std::string name(codeset);
  // The byte order is spelled out so that no byte order mark is written and the four bytes can be
  // put together the same way on any host.
  iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return Ascii();
  std::array<char32_t, 256> chars{};
  bool any = false;
  for (int b = 0x80; b < 0x100; ++b) {
    char in[1] = {static_cast<char>(b)};
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = 1, ol = sizeof out;
    // Returns the converter to its initial state, so that a byte that failed or began a longer
    // sequence cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Counts only a byte that is used up by itself and gives exactly one character: four of the
    // eight output bytes filled. Other bytes stay 0, which Decode reports as malformed.
    if (iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0 && ol == sizeof out - 4) {
      chars[b] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
      any = true;
    }
  }
  iconv_close(cd);
  // No high byte stands alone as a character, so a table of single bytes would be empty.
  if (!any) return Ascii();
  return SingleByte(name, chars);
}

// Printable ASCII is sent as it is in every kind of set. Control characters, C1 included, give an
// empty string, so callers never pass one to the terminal.
std::string Charset::Encode(char32_t c) const {
  std::string out;
  if (c >= 0x20 && c < 0x7F) {
    out.push_back(static_cast<char>(c));
    return out;
  }
  switch (kind_) {
    case Kind::Utf8:
      if (c >= 0xA0 && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000)) AppendUtf8(out, c);
      break;
    case Kind::Ascii: break;
    case Kind::SingleByte: {
      // Byte 0 sorts before any stored pair of the same character, so the search lands on the
      // first entry for `c` if there is one.
      auto it = std::lower_bound(bytes_.begin(), bytes_.end(), std::make_pair(c, std::uint8_t{0}));
      if (it != bytes_.end() && it->first == c) out.push_back(static_cast<char>(it->second));
      break;
    }
  }
  return out;
}

TypedChar Charset::Decode(std::string_view bytes) const {
  if (kind_ == Kind::SingleByte) {
    // Named fills only the entries from 0x80 up, so an ASCII byte passed here would come back
    // malformed.
    const char32_t c = chars_[At(bytes, 0)];
    if (c == 0) return {TypedChar::Shape::Malformed, 1};
    return {TypedChar::Shape::Complete, 1, c};
  }
  return ReadUtf8(bytes);
}

// Single, double and mixed lines share one letter, since the set has only one weight of line: both
// '┼' and '╬' give 'n'. LookAlikeOf relies on this grouping as well.
char LineDrawingOf(char32_t g) {
  switch (g) {
    case U'─':
    case U'═': return 'q';
    case U'│':
    case U'║': return 'x';
    case U'┌':
    case U'╒':
    case U'╓':
    case U'╔': return 'l';
    case U'┐':
    case U'╕':
    case U'╖':
    case U'╗': return 'k';
    case U'└':
    case U'╘':
    case U'╙':
    case U'╚': return 'm';
    case U'┘':
    case U'╛':
    case U'╜':
    case U'╝': return 'j';
    case U'├':
    case U'╞':
    case U'╟':
    case U'╠': return 't';
    case U'┤':
    case U'╡':
    case U'╢':
    case U'╣': return 'u';
    case U'┬':
    case U'╤':
    case U'╥':
    case U'╦': return 'w';
    case U'┴':
    case U'╧':
    case U'╨':
    case U'╩': return 'v';
    case U'┼':
    case U'╪':
    case U'╫':
    case U'╬': return 'n';
    case U'░':
    case U'▒': return 'a';
    case U'▓': return 'h';
    case U'█': return '0';
    case U'°': return 'f';
    case U'±': return 'g';
    case U'≤': return 'y';
    case U'≥': return 'z';
    case U'π': return '{';
    case U'£': return '}';
    case U'·':
    case U'∙':
    case U'•': return '~';
    case U'♦': return '`';
    case U'→': return '+';
    case U'←': return ',';
    case U'↑': return '-';
    case U'↓': return '.';
    default: return 0;
  }
}

char LookAlikeOf(char32_t g) {
  if (g >= 0x20 && g < 0x7F) return static_cast<char>(g);
  // The range is 32 capitals followed by 32 small letters in the same order, so the remainder
  // picks the letter and the half picks the case: 'ж' is at offset 38, entry 6, 'Z', and becomes
  // 'z'. An apostrophe has no case and stays. Ё and ё lie outside the range and come from the
  // table.
  if (g >= U'А' && g <= U'я') {
    const char c = kCyrillic[(g - U'А') % 32];
    return g >= U'а' && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // Box lines are not in the table. Horizontals and verticals keep their direction, and corners,
  // tees and crossings become '+'.
  if (g >= 0x2500 && g <= 0x256C) {
    switch (LineDrawingOf(g)) {
      case 'q': return '-';
      case 'x': return '|';
      default: return '+';
    }
  }
  // Sorted on the first call that gets this far and kept for later ones.
  static const std::vector<Stand> sorted = SortedLookAlikes();
  auto it = std::lower_bound(sorted.begin(), sorted.end(), g,
                             [](const Stand& s, char32_t v) { return s.glyph < v; });
  if (it != sorted.end() && it->glyph == g) return it->c;
  return '?';
}

// Tries the closest form first. With an ASCII set, '─' becomes the letter 'q' if `lineDrawing`
// contains it, and otherwise '-'.
Shown ShownOf(std::uint8_t byte, CodePage cp, const Charset& cs, std::string_view lineDrawing) {
  const char32_t g = GlyphOf(byte, cp);
  if (!cs.Encode(g).empty()) return {Shown::Kind::Glyph, g};
  const char letter = LineDrawingOf(g);
  if (letter != 0 && lineDrawing.find(letter) != std::string_view::npos)
    return {Shown::Kind::LineDrawing, char32_t(letter)};
  return {Shown::Kind::LookAlike, char32_t(LookAlikeOf(g))};
}

// Every byte is turned into a glyph, a newline included, so line ends have to be added outside.
// The result can be longer than the input, as one byte may take several in UTF-8.
std::string ConsoleText(std::string_view bytes, CodePage cp, const Charset& cs) {
  std::string out;
  for (char b : bytes) {
    const char32_t g = GlyphOf(static_cast<std::uint8_t>(b), cp);
    const std::string e = cs.Encode(g);
    if (!e.empty()) out += e;
    else out.push_back(LookAlikeOf(g));
  }
  return out;
}

}  // namespace ui
