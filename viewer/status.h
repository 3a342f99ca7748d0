// File entries of a list line, and the status line for the cursor line.
#pragma once
#include <string>
#include <string_view>

#include "viewer/view.h"

namespace viewer {

// Word k (1-based) of the line, words being separated by blanks only.
std::string_view Word(std::string_view line, int k);

bool IsFileName(std::string_view word);
// Fills Valid, FileName and, when the size reads, SizeBytes.
void ParseEntry(std::string_view line, FileEntry& entry);
// Fills Description only.
void DescribeEntry(std::string_view line, FileEntry& entry);

// h:mm:ss with only the last digit of the hours.
std::string TransferTime(long long seconds);

// Parses the cursor line into the current entry and draws the status line.
void ShowStatus(Viewer& v);

}  // namespace viewer
