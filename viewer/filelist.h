// The file-list format: which line is a file entry, its name, size and description.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace viewer {

// An entry is read from the first 78 characters of its line, the width
// of the list on the smallest screen; what lies beyond is no part of it.
inline constexpr std::size_t kEntryText = 78;

struct FileEntry {
  bool Valid = false;
  std::string FileName;
  long long SizeBytes = 0;
  std::string Description;
};

// Word k (1-based) of the line, words being separated by blanks only.
std::string_view Word(std::string_view line, int k);

bool IsFileName(std::string_view word);
// Fills Valid, FileName and, when the size reads, SizeBytes.
void ParseEntry(std::string_view line, FileEntry& entry);
// Fills Description only.
void DescribeEntry(std::string_view line, FileEntry& entry);

}  // namespace viewer
