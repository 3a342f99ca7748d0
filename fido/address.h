// FidoNet addresses: four numbers parsed from any text, and their full form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace fido {

struct FidoAddress {
  FidoAddress() = default;
  FidoAddress(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point = 0,
              std::string domain = {})
      : Zone(zone), Net(net), Node(node), Point(point), Domain(std::move(domain)) {}

  std::uint16_t Zone = 0;
  std::uint16_t Net = 0;
  std::uint16_t Node = 0;
  std::uint16_t Point = 0;
  std::string Domain;  // the network after "@", as written; empty: none given
  friend bool operator==(const FidoAddress&, const FidoAddress&) = default;
};

// The number rule: trailing blanks cut, then leading blanks, an optional
// sign, decimal digits or "$" and hex digits, nothing else; a 32-bit value
// whose low 16 bits are the result. Nothing when the text does not read.
std::optional<std::uint16_t> ParseNumber(std::string_view text);

// Strict decimal 0..65535, as nodelists and binkd write their numbers: no
// blank, sign or hex. Nothing when the text does not read.
std::optional<std::uint16_t> ParseDecimal(std::string_view text);

// Never fails: what cannot be read becomes 0. An "@" and a name right
// after the numbers ("21:1/100@fsxnet") give the domain.
FidoAddress ParseAddress(std::string_view text);

// zone:net/node.point, the point always written; then "@domain" when the
// address has one.
std::string FormatAddress(const FidoAddress& a);

// An address that names no node (net and node 0): a request to it
// reaches nobody.
inline bool AddressMissing(const FidoAddress& a) { return a.Net == 0 && a.Node == 0; }

// The same node, domain aside: zone, net, node and point each the same,
// whatever network each names.
inline bool SameNode(const FidoAddress& a, const FidoAddress& b) {
  return a.Zone == b.Zone && a.Net == b.Net && a.Node == b.Node && a.Point == b.Point;
}

// The address as the top row shows it: the point and the domain only
// when there are.
std::string ShortAddress(const FidoAddress& a);

// zone:net/node.point without the domain, as message control lines
// carry it.
std::string FormatAddress4D(const FidoAddress& a);

// Zone, net and node of 0 each taken from `own`; the point and the domain
// never.
FidoAddress CompleteAddress(const FidoAddress& a, const FidoAddress& own);

}  // namespace fido
