// File names: the parts of a DOS name, a name the system can open, and a
// name found in a directory in any letter case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The text before the first ".", and up to three characters after it.
std::string FileBaseName(std::string_view name);
std::string FileExtension(std::string_view name);

// The last part of a path: the file's own name.
std::string_view OwnName(std::string_view path);
// The rest of it: the directory up to and with its last "/", empty for a
// name alone; DirectoryOf(p) + OwnName(p) is p.
std::string_view DirectoryOf(std::string_view path);

// False for a name holding a NUL byte, which would silently name another
// file.
bool UsableName(std::string_view name);

// The name of `name` in `dir` (which is empty, for the current directory,
// or ends in "/") matched without regard to case by FoldLower: an exact
// match first, else the first in sorted order of the directory's entries
// that fold to the same text; `dir` + `name` when none.
std::string FindWithoutCase(std::string_view dir, std::string_view name);
// The same for a path: its last part looked for in the directory before
// it (the current one when it has no "/").
std::string FindWithoutCase(std::string_view path);
// The names in directory `dir` but those beginning with ".", at most
// `most` of them (a directory of millions is not read whole); none when it
// cannot be read.
inline constexpr std::size_t kMostNamesRead = 100000;
std::vector<std::string> NamesIn(const std::string& dir, std::size_t most = kMostNamesRead);

}  // namespace base
