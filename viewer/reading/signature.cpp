#include "viewer/reading/signature.h"

#include <array>
#include <cstring>
#include <string_view>

namespace viewer {

using namespace std::string_view_literals;

namespace {

std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace

bool LooksLikeText(const char* bytes, std::size_t size) {
  if (size == 0) return false;
  const void* z = std::memchr(bytes, 0x1A, size);
  const std::size_t text =
      z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - bytes) : size;
  return std::memchr(bytes, 0, text) == nullptr;
}

bool IsArjHeader(const unsigned char* b, std::size_t size) {
  if (size < 4 || b[0] != 0x60 || b[1] != 0xEA) return false;
  const std::size_t header = b[2] | (std::size_t{b[3]} << 8);
  if (header == 0 || header > 2600 || size < 4 + header + 4) return false;
  const unsigned char* crc = b + 4 + header;
  const std::uint32_t stored =
      crc[0] | (std::uint32_t{crc[1]} << 8) | (std::uint32_t{crc[2]} << 16) | (std::uint32_t{crc[3]} << 24);
  return Crc32(b + 4, header) == stored;
}

namespace {

bool Starts(const unsigned char* b, std::size_t size, std::string_view magic) {
  return size >= magic.size() && std::memcmp(b, magic.data(), magic.size()) == 0;
}

struct Magic {
  std::string_view bytes;
  Compression kind;
};

// clang-format off
constexpr Magic kCompressions[] = {
    {"\x1F\x8B\x08"sv,     Compression::Gzip},
    {"\xFD" "7zXZ\0"sv,    Compression::Other},  // xz
    {"\x28\xB5\x2F\xFD"sv, Compression::Other},  // zstd
    {"\x04\x22\x4D\x18"sv, Compression::Other},  // lz4
    {"\x1F\x9D"sv,         Compression::Other},  // compress
};

// The starts of archives; the compressed ones above, LHA, tar and a zip
// after something else are told otherwise.
constexpr std::string_view kArchives[] = {
    "PK\1\2"sv, "PK\3\4"sv, "PK\5\6"sv, "PK\6\6"sv, "PK\7\10"sv, "PK00"sv,  // zip
    "7z\xBC\xAF\x27\x1C"sv,
    "Rar!\x1A\x07"sv,
    "MSCF"sv,  // cab
};

// Programs, which a self-extracting archive is only with a zip at its end.
constexpr std::string_view kPrograms[] = {
    "MZ"sv,
    "\x7F" "ELF"sv,
};
// clang-format on

// A tar header's stored sum matches its bytes (the sum field counted as
// blanks), as an old tar without "ustar" has it; summed either signed or not.
bool TarSumMatches(const unsigned char* h) {
  std::size_t i = 148;
  while (i < 156 && (h[i] == ' ' || h[i] == '\t')) ++i;
  long stored = 0;
  for (; i < 156 && h[i] >= '0' && h[i] <= '7'; ++i) stored = stored * 8 + (h[i] - '0');
  long plain = 0, signed_ = 0;
  for (std::size_t k = 0; k < 512; ++k) {
    const unsigned char c = k >= 148 && k < 156 ? ' ' : h[k];
    plain += c;
    signed_ += static_cast<signed char>(c);
  }
  return stored == plain || stored == signed_;
}

}  // namespace

Compression CompressionOf(const unsigned char* b, std::size_t size) {
  for (const Magic& m : kCompressions)
    if (Starts(b, size, m.bytes)) return m.kind;
  // bzip2: a block or the end of the stream after "BZh" and the block size.
  if (size >= 10 && Starts(b, size, "BZh"sv) && b[3] >= '1' && b[3] <= '9' &&
      (Starts(b + 4, size - 4, "1AY&SY"sv) || Starts(b + 4, size - 4, "\x17\x72\x45\x38\x50\x90"sv)))
    return Compression::Other;
  // zstd: a skippable frame before the first.
  if (size >= 4 && (b[0] & 0xF0) == 0x50 && b[1] == 0x2A && b[2] == 0x4D && b[3] == 0x18)
    return Compression::Other;
  return Compression::None;
}

Signature ArchiveSignature(const unsigned char* b, std::size_t size, const unsigned char* tail,
                           std::size_t tailSize) {
  for (std::string_view m : kArchives)
    if (Starts(b, size, m)) return Signature::Archive;
  if (CompressionOf(b, size) != Compression::None) return Signature::Archive;
  // LHA: the method ("-lh5-", "-lzs-") after the header's size and sum.
  if (size >= 7 && b[2] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z') && b[6] == '-')
    return Signature::Archive;
  if (size >= 512 && (Starts(b + 257, size - 257, "ustar"sv) || TarSumMatches(b))) return Signature::Archive;
  // A zip's directory record near the end: a zip after something else.
  for (std::size_t i = 0; i + 22 <= tailSize; ++i)
    if (std::memcmp(tail + i, "PK\5\6", 4) == 0) return Signature::Archive;
  for (std::string_view m : kPrograms)
    if (Starts(b, size, m)) return Signature::Host;
  return Signature::None;
}

}  // namespace viewer
