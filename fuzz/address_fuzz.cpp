// FidoNet addresses and the number rule on any text, and the round trips
// that must hold: a written address reads back as itself.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "fuzz/support.h"

namespace {

// The number rule written out a second way, for comparison.
std::optional<std::uint16_t> ReferenceNumber(std::string_view t) {
  std::size_t b = 0, e = t.size();
  while (e > 0 && t[e - 1] == ' ') --e;
  while (b < e && t[b] == ' ') ++b;
  t = t.substr(b, e - b);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  long long v = 0;
  if (!t.empty() && t[0] == '$') {
    t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    for (char c : t) {
      const char* hex = "0123456789abcdef0123456789ABCDEF";
      const char* at = c != '\0' ? std::strchr(hex, c) : nullptr;
      if (at == nullptr) return std::nullopt;
      v = v * 16 + (at - hex) % 16;
      if (v > 0xFFFFFFFFll) return std::nullopt;
    }
  } else {
    if (t.empty()) return std::nullopt;
    for (char c : t) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
      if (v > (negative ? 2147483648ll : 2147483647ll)) return std::nullopt;
    }
  }
  if (negative) v = -v;
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v) & 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  FUZZ_CHECK(fido::ParseNumber(text) == ReferenceNumber(text));
  if (const auto n = fido::ParseNumber(text)) FUZZ_CHECK(fido::ParseNumber(std::to_string(*n)) == *n);

  const fido::FidoAddress a = fido::ParseAddress(text);
  const std::string full = fido::FormatAddress(a);
  FUZZ_CHECK(fido::ParseAddress(full) == a);
  FUZZ_CHECK(fido::FormatAddress(fido::ParseAddress(full)) == full);
  // Blanks before it and anything but digits after it do not change it.
  FUZZ_CHECK(fido::ParseAddress("  " + full + " \t;x") == a);

  // Any four numbers, from the first eight bytes.
  if (size >= 8) {
    fido::FidoAddress b;
    b.Zone = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    b.Net = static_cast<std::uint16_t>(data[2] | data[3] << 8);
    b.Node = static_cast<std::uint16_t>(data[4] | data[5] << 8);
    b.Point = static_cast<std::uint16_t>(data[6] | data[7] << 8);
    FUZZ_CHECK(fido::ParseAddress(fido::FormatAddress(b)) == b);
    const fido::FidoAddress c = fido::CompleteAddress(a, b);
    FUZZ_CHECK(c.Zone == (a.Zone != 0 ? a.Zone : b.Zone));
    FUZZ_CHECK(c.Net == (a.Net != 0 ? a.Net : b.Net));
    FUZZ_CHECK(c.Node == (a.Node != 0 ? a.Node : b.Node));
    FUZZ_CHECK(c.Point == a.Point);
    FUZZ_CHECK(fido::ParseAddress(fido::FormatAddress(c)) == c);
  }
  return 0;
}
