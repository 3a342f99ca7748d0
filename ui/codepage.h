// The two PC code pages the program shows: each byte to the Unicode
// character of its PC glyph, and typed characters back to bytes.
#pragma once
#include <cstdint>
#include <optional>

namespace ui {

enum class CodePage { Cp437, Cp866 };

// The glyph of a byte: 0x00 a blank, 0x01-0x1F and 0x7F the PC symbols
// (0x04 is U+2666), 0x80-0xFF by the code page. Never a control character.
char32_t GlyphOf(std::uint8_t byte, CodePage cp);

// The byte of the code page that shows `c`, if any.
std::optional<std::uint8_t> ByteOf(char32_t c, CodePage cp);

}  // namespace ui
