/*
 * Turns text into FidoNet addresses and back, and fills gaps in one address from another.
 * ParseAddress takes the domain off first, cuts the rest at the first ":", "/" and "." and reads
 * each piece with ParseNumber, a failed piece counting as 0. That 0 also stands for a part not
 * given, which CompleteAddress replaces. ParseDecimal is a separate, stricter reader that
 * ParseAddress does not use.
 */
#include "fido/address.h"

#include <cstddef>

namespace fido {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text from 1-based position `from` to `to`, both included; empty when
// the end lies before the start, clipped to the text.
std::string_view Piece(std::string_view text, std::size_t from, std::size_t to) {
  // Position gives 0 for a missing mark, so `c - 1` or `s - 1` may lie before the start; such
  // ranges give an empty piece, not a wrong one.
  if (from < 1 || to < from || from > text.size()) return {};
  if (to > text.size()) to = text.size();
  return text.substr(from - 1, to - from + 1);
}

std::uint16_t PieceNumber(std::string_view piece) { return ParseNumber(piece).value_or(0); }

// 1-based position of the first `c`, 0 when there is none.
std::size_t Position(std::string_view text, char c) {
  std::size_t p = text.find(c);
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace

std::optional<std::uint16_t> ParseNumber(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return std::nullopt;

  std::uint64_t value = 0;
  if (text[i] == '$') {
    ++i;
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      int h = HexValue(text[i]);
      if (h < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(h);
      // Checked after each digit, so `value` stays far below the 64-bit limit however long the
      // text is.
      if (value > 0xFFFFFFFFull) return std::nullopt;
    }
  } else {
    // A negative value may reach one further than a positive one.
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    for (; i < text.size(); ++i) {
      if (!IsDigit(text[i])) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      if (value > limit) return std::nullopt;
    }
  }
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  // Negated as unsigned, which wraps without undefined behaviour: "-1" becomes 0xFFFFFFFF and its
  // low half 65535. In the same way "$1FFFF" gives 65535.
  if (negative) bits = 0u - bits;
  return static_cast<std::uint16_t>(bits & 0xFFFFu);
}

std::optional<std::uint16_t> ParseDecimal(std::string_view text) {
  // Five digits reach 99999 at most, so the sum cannot overflow before the range check. Leading
  // zeros count towards the five.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

namespace {

bool DomainChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '.' || c == '-' || c == '_';
}

// The domain after the last "@" when it follows a digit and is a word of
// a name's characters, ended by the text, a blank or a ";"; `text` is cut
// before the "@" then.
std::string TakeDomain(std::string_view& text) {
  const std::size_t at = text.rfind('@');
  // The digit before the "@" ties the domain to the end of an address; a mail address such as
  // "joe@host" is left alone.
  if (at == std::string_view::npos || at == 0 || !IsDigit(text[at - 1])) return {};
  std::string_view rest = text.substr(at + 1);
  std::size_t end = 0;
  while (end < rest.size() && DomainChar(rest[end])) ++end;
  // A name broken off by some other character, as in "@net,x", is refused whole, and `text` stays
  // uncut.
  if (end == 0 || (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != ';')) return {};
  text = text.substr(0, at);
  return std::string(rest.substr(0, end));
}

}  // namespace

FidoAddress ParseAddress(std::string_view text) {
  FidoAddress a;
  a.Domain = TakeDomain(text);
  while (!text.empty() && !IsDigit(text.back())) text.remove_suffix(1);
  if (text.empty()) return a;

  const std::size_t c = Position(text, ':');
  const std::size_t s = Position(text, '/');
  const std::size_t d = Position(text, '.');

  // For "2:5020/100.7" the marks are at 2, 7 and 11: zone from 1 to 1, net from 3 to 6, node from
  // 8 to 10, point from 12 on. Without ":" `c` is 0 and the net starts at 1; a bare "100" is a
  // node.
  if (c != 0) a.Zone = PieceNumber(Piece(text, 1, c - 1));
  if (s != 0) a.Net = PieceNumber(Piece(text, c + 1, s - 1));
  if (d != 0) {
    a.Node = PieceNumber(Piece(text, s + 1, d - 1));
    // Five characters hold the largest 16-bit number, 65535; Piece clips the range when the text
    // is shorter.
    a.Point = PieceNumber(Piece(text, d + 1, d + 5));
  } else {
    a.Node = PieceNumber(Piece(text, s + 1, s + 5));
  }
  return a;
}

std::string ShortAddress(const FidoAddress& a) {
  std::string text = std::to_string(a.Zone);
  text.append(":").append(std::to_string(a.Net)).append("/").append(std::to_string(a.Node));
  // A point of 0 is the node itself, so nothing is lost by leaving it out.
  if (a.Point != 0) text.append(".").append(std::to_string(a.Point));
  if (!a.Domain.empty()) text.append("@").append(a.Domain);
  return text;
}

std::string FormatAddress4D(const FidoAddress& a) {
  return std::to_string(a.Zone) + ":" + std::to_string(a.Net) + "/" + std::to_string(a.Node) + "." +
         std::to_string(a.Point);
}

std::string FormatAddress(const FidoAddress& a) {
  std::string text = FormatAddress4D(a);
  if (!a.Domain.empty()) {
    text += '@';
    text += a.Domain;
  }
  return text;
}

FidoAddress CompleteAddress(const FidoAddress& a, const FidoAddress& own) {
  FidoAddress r = a;
  if (r.Zone == 0) r.Zone = own.Zone;
  if (r.Net == 0) r.Net = own.Net;
  // Node 0 is taken as "not given" even when the net was named. CompletedBbsAddress puts it back
  // where it means the net's host.
  if (r.Node == 0) r.Node = own.Node;
  return r;
}

}  // namespace fido
