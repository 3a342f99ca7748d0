// Loading the viewed file into the line store, and finding the first
// FidoNet address in its text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "viewer/view.h"

namespace viewer {

// Reads up to cap bytes into buf: the count, 0 at the end, -1 with errno set on an error.
using ReadBlock = std::function<long(char* buf, std::size_t cap)>;

// What is read of one text at most: past it nothing more is read, and a
// line still open there ends where the reading stopped. An endless source
// (a device, a huge sparse file, an archive bomb) so ends as a file would.
inline constexpr std::uint64_t kMaxTextBytes = std::uint64_t{256} << 20;

// The lines of one text into the store: a line ends at CR (an LF right
// after it is skipped), Ctrl-Z ends the text, tabs every 8, each line cut
// to 78, at most 64000 lines and kMaxTextBytes. Looks for an address while
// `addressFound` is false. Before each block it looks at the stop signal:
// one that has arrived ends the run in order (ui::Interrupted). Ends by
// drawing the page. A read error ends the run through the fatal path.
void LoadText(Viewer& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText);

// Opens `fileName` and reads it through LoadText. Errors end the run
// through the fatal path.
void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound,
              std::string& foundAddressText, std::string& viewedFileName);

// The first candidate address of the line that parses with zone, net and
// node all non-zero.
std::optional<std::string> DetectAddress(std::string_view line);

// One stored line from one text line: tabs every 8 (at most 255), cut to 78.
std::string StoredLineOf(std::string_view textLine);

}  // namespace viewer
