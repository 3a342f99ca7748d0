// The file-list format: which line is a file entry, its name, size and description.
#pragma once
#include <string>
#include <string_view>

namespace viewer {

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
