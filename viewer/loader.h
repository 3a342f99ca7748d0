// Loading the viewed file into the line store, and finding the first
// FidoNet address in its text.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "viewer/view.h"

namespace viewer {

// Reads `fileName` as text: tabs every 8, each line cut to 78, at most
// 64000 lines. Looks for an address while `addressFound` is false. Ends
// by drawing the page. Errors end the run through the fatal path.
void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound,
              std::string& foundAddressText, std::string& viewedFileName);

// The first candidate address of the line that parses with zone, net and
// node all non-zero.
std::optional<std::string> DetectAddress(std::string_view line);

// One stored line from one text line: tabs every 8 (at most 255), cut to 78.
std::string StoredLineOf(std::string_view textLine);

}  // namespace viewer
