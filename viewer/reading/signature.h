// What the bytes of a file say of it before an archive library is asked:
// the signatures of the archive and compression formats read, and the
// checks made on the first bytes of a file.
#pragma once
#include <cstddef>
#include <cstdint>

namespace viewer {

// How much of a file is looked at to tell a text.
inline constexpr std::size_t kSniffBytes = 4096;
// How much of the end of a file is looked at for a zip's directory.
inline constexpr std::size_t kTailBytes = 16 * 1024;

// Whether the first bytes of a file are those of a text: there is one,
// and no NUL before the end of the text (Ctrl-Z).
bool LooksLikeText(const char* bytes, std::size_t size);

// Whether the bytes begin with an ARJ main header (its CRC checked).
bool IsArjHeader(const unsigned char* bytes, std::size_t size);

enum class Signature {
  None,     // no archive libarchive reads: shown as a file
  Archive,  // the signature of one
  Host,     // a program that may carry an archive (self-extracting)
};

// From the first bytes of a file (512 tell a tar) and its last ones (up to
// kTailBytes; the same bytes again when the file is that short).
Signature ArchiveSignature(const unsigned char* head, std::size_t headSize, const unsigned char* tail,
                           std::size_t tailSize);

// The compression a file is packed in as a whole, by its first bytes.
enum class Compression {
  None,   // an archive format or nothing known
  Gzip,   // unpacked with zlib, which checks each member's CRC-32 and length
  Other,  // bzip2, xz, zstd, lz4, compress: unpacked by libarchive's filters
};
Compression CompressionOf(const unsigned char* head, std::size_t size);

}  // namespace viewer
