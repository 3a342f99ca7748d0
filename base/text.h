// Byte-string helpers shared by every reader of text: case folding of the
// PC code page, tab expansion and trimming.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// Lower case for keywords and switches: A-Z and the eight accented
// capitals of code page 437; every other byte unchanged.
unsigned char FoldLower(unsigned char c);
std::string FoldLower(std::string_view s);

// Upper case by the code page in force (437 until told otherwise): under
// 437 its accented letters to their capitals, under 866 a-z and the
// Cyrillic small letters to their capitals. No other byte changes, and
// under 866 no two different letters become one.
unsigned char FoldUpper(unsigned char c);
std::string FoldUpper(std::string_view s);

// The code page whose letters FoldUpper and the search fold: 866 or 437
// (any other number). Set once at start, before any text is folded.
void FoldByCodePage(int page);

// The fold of each byte for finding a text: FoldUpper's, and under 866
// the letter yo (either case) taken as ye, as a Russian reader expects.
using FoldTable = std::array<unsigned char, 256>;
const FoldTable& SearchFold();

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

// `s` filled with blanks on the left to at least `width` characters.
std::string PaddedLeftTo(std::string_view s, std::size_t width);

// The words of `s`, separated by any run of blanks and tabs.
std::vector<std::string_view> Words(std::string_view s);

}  // namespace base
