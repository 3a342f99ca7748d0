// FidoNet addresses: four numbers parsed from any text, and their full form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fido {

struct FidoAddress {
  std::uint16_t Zone = 0;
  std::uint16_t Net = 0;
  std::uint16_t Node = 0;
  std::uint16_t Point = 0;
  friend bool operator==(const FidoAddress&, const FidoAddress&) = default;
};

// The number rule: trailing blanks cut, then leading blanks, an optional
// sign, decimal digits or "$" and hex digits, nothing else; a 32-bit value
// whose low 16 bits are the result. Nothing when the text does not read.
std::optional<std::uint16_t> ParseNumber(std::string_view text);

// Never fails: what cannot be read becomes 0.
FidoAddress ParseAddress(std::string_view text);

// zone:net/node.point, the point always written.
std::string FormatAddress(const FidoAddress& a);

// Zone, net and node of 0 each taken from `own`; the point never.
FidoAddress CompleteAddress(const FidoAddress& a, const FidoAddress& own);

}  // namespace fido
