// What became of a file requested before from the BBS, as the viewer shows
// it: a colour of its own for the line and a word with a date on the top
// row. The program hands in the lookup; the viewer knows no journal.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace viewer {

struct PastRequest {
  enum class Shade : std::uint8_t { None, Open, Received };
  Shade shade = Shade::None;  // Open: waiting or sent
  std::string text;           // "received 24.12.2026"; empty: never requested
};

// By the file name of a line.
using PastRequests = std::function<PastRequest(std::string_view fileName)>;

}  // namespace viewer
