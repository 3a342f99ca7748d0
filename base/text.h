// Byte-string helpers shared by every reader of text: case folding of the
// PC code page, tab expansion and trimming.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Lower case for keywords and switches: A-Z and the eight accented
// capitals of code page 437; every other byte unchanged.
unsigned char FoldLower(unsigned char c);
std::string FoldLower(std::string_view s);

// Upper case of code page 437 (used on any code page, as DOS did).
unsigned char FoldUpper(unsigned char c);
std::string FoldUpper(std::string_view s);

// Tabs to blanks with stops every `stop` columns, counted from 0. A tab
// that would take the output past `limit` characters ends the line.
std::string ExpandTabs(std::string_view s, int stop, std::size_t limit = 255);

// Every byte below 0x20 as a blank: text from a file list that goes into
// another file chooses no line breaks there.
std::string BlankControls(std::string_view s);

// Equal but for the case of the ASCII letters: file names as Linux mailers
// and tossers match them.
bool SameWithoutCase(std::string_view a, std::string_view b);

// Removes bytes of code 0..32 from both ends.
std::string_view TrimControl(std::string_view s);

// `s` filled with blanks on the right to at least `width` characters.
std::string PaddedTo(std::string_view s, std::size_t width);

// The words of `s`, separated by any run of blanks and tabs.
std::vector<std::string_view> Words(std::string_view s);

}  // namespace base
