// Telling an archive or a compression by the first and last bytes of a
// file, and a text by its first ones.
#include "viewer/reading/signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/archives.h"

namespace viewer {
namespace {

using testsupport::ArchiveBytes;
using testsupport::ArchiveKind;
using testsupport::kBinary;
using testsupport::kList;
using testsupport::Member;
using testsupport::OldTar;
using testsupport::TarHeader;

// Each row's bytes are cut into a window at the start and one at the end, the way the function
// takes them, and the answer is compared with the row's. Rows expecting None are mostly near
// misses: they share some bytes with a real format but lack what completes it.
TEST(ArchiveSignature, FromTheFirstBytesAndTheEnd) {
  const std::vector<Member> oneText = {{"FILES.TXT", kList}};
  // Used three times: bare, behind a four-byte marker, and behind a line of words, where the first
  // bytes say nothing of a zip.
  const std::string zip = ArchiveBytes(ArchiveKind::Zip, oneText);
  // Only the method id varies between the lzh rows, so a failure in one of them points at that id.
  auto lzh = [&](const char* method) { return testsupport::LzhBytes(oneText, method); };
  using S = Signature;
  struct Case {
    const char* what;
    // Rows with NUL bytes give std::string an explicit length, as a bare literal would end at the
    // first NUL: the cab row would keep 4 of its 12 bytes.
    std::string bytes;
    Signature is;
  };
  // The near misses turn on position and completeness. "FILES -lh5-" has the method id at offset
  // 6, while an lzh header holds it at offset 2; the cut tar header is 511 bytes of a 512-byte
  // block; the cut zip end has 14 of the record's 22 bytes.
  const Case cases[] = {
      {"zip", zip, S::Archive},
      {"zip without files (only its directory's end)", ArchiveBytes(ArchiveKind::Zip, {}), S::Archive},
      {"zip split for spanning", "PK\x07\x08" + zip, S::Archive},
      {"zip after something else", "Some words before the archive\r\n" + zip, S::Archive},
      {"7z", ArchiveBytes(ArchiveKind::SevenZip, oneText), S::Archive},
      {"rar 4", std::string("Rar!\x1A\x07\x00\xCF\x90\x73", 10), S::Archive},
      {"rar 5", std::string("Rar!\x1A\x07\x01\x00\x33\x92", 10), S::Archive},
      {"lzh -lh0-", lzh("-lh0-"), S::Archive},
      {"lzh -lh5-", lzh("-lh5-"), S::Archive},
      {"lzh -lzs-", lzh("-lzs-"), S::Archive},
      {"cab", std::string("MSCF\0\0\0\0\x2C\x01\0\0", 12), S::Archive},
      {"gzip", ArchiveBytes(ArchiveKind::Gzip, oneText), S::Archive},
      {"tar.gz", ArchiveBytes(ArchiveKind::TarGz, oneText), S::Archive},
      {"tar.xz", ArchiveBytes(ArchiveKind::TarXz, oneText), S::Archive},
      {"bzip2", std::string("BZh91AY&SY\x12\x34", 12), S::Archive},
      {"bzip2 of nothing", std::string("BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 14), S::Archive},
      {"zstd", std::string("\x28\xB5\x2F\xFD\x04\x58", 6), S::Archive},
      {"zstd after a skippable frame", std::string("\x50\x2A\x4D\x18\0\0\0\0\x28\xB5\x2F\xFD", 12),
       S::Archive},
      {"compress", std::string("\x1F\x9D\x90\x46", 4), S::Archive},
      {"lz4", std::string("\x04\x22\x4D\x18\x64\x40\xA7", 7), S::Archive},
      {"tar", TarHeader(true, true, 0) + std::string(1024, '\0'), S::Archive},
      {"old tar without ustar", OldTar(kList), S::Archive},
      {"ustar with a wrong sum", TarHeader(true, false, 0), S::Archive},
      {"DOS program (may carry an archive)", "MZ" + std::string(3000, 'x'), S::Host},
      {"ELF program",
       "\x7F"
       "ELF" +
           std::string(100, '\0'),
       S::Host},
      {"a file list", kList, S::None},
      {"empty", "", S::None},
      {"a picture", kBinary, S::None},
      {"begins like a zip", "PK but no more than a text\r\n", S::None},
      {"zeros, as an empty tar is", std::string(10240, '\0'), S::None},
      {"old tar header with a wrong sum", TarHeader(false, false, 0) + std::string(1024, '\0'), S::None},
      {"a tar header cut short", OldTar(kList).substr(0, 511), S::None},
      {"BZh in a text", "BZh9 is no stream\r\n", S::None},
      {"-lh5- elsewhere in a text", "FILES -lh5- packed\r\n", S::None},
      {"a list line starting with 7z", "7zip920.exe  1M  7-Zip\r\n", S::None},
      {"a zip's directory end cut short", "A list\r\nPK\x05\x06" + std::string(10, '\0'), S::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto* b = reinterpret_cast<const unsigned char*>(c.bytes.data());
    // A file shorter than kTailBytes is its own tail, so the two windows may overlap, and for the
    // empty row both are zero long.
    const std::size_t tail = std::min(c.bytes.size(), kTailBytes);
    // The template argument is needed because size() and the int literal have different types. The
    // DOS row, 3002 bytes long, is the kind that gets cut here.
    const std::size_t head = std::min<std::size_t>(c.bytes.size(), 2608);
    EXPECT_EQ(ArchiveSignature(b, head, b + c.bytes.size() - tail, tail), c.is);
  }
}

// Unlike the test above, this hands over the whole content and no tail. A zip counts as None here
// although it is an Archive there.
TEST(CompressionOf, GzipForZlibTheOthersForLibarchive) {
  using testsupport::Compressed;
  using testsupport::Compressor;
  struct Case {
    const char* what;
    std::string bytes;
    Compression is;
  };
  const Case cases[] = {
      {"gzip", Compressed(Compressor::Gzip, kList), Compression::Gzip},
      {"bzip2", Compressed(Compressor::Bzip2, kList), Compression::Other},
      {"xz", Compressed(Compressor::Xz, kList), Compression::Other},
      {"zstd", Compressed(Compressor::Zstd, kList), Compression::Other},
      {"lz4", Compressed(Compressor::Lz4, kList), Compression::Other},
      {"zip", ArchiveBytes(ArchiveKind::Zip, {{"FILES.TXT", kList}}), Compression::None},
      {"BZh in a text", "BZh9 is no stream\r\n", Compression::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompressionOf(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()), c.is)
        << c.what;
}

// Lengths are passed by hand because some of the literals contain NULs.
TEST(LooksLikeText, NoNulBeforeTheEndOfTheText) {
  EXPECT_TRUE(LooksLikeText("abc\r\n", 5));
  // Control bytes, escape sequences and bytes above 0x7F do not rule a text out.
  EXPECT_TRUE(LooksLikeText("\x10\x11 arrows \xC4\xCD\x1B[1m", 16));
  // The 0x1A ends the text, so the three NULs after it do not count; in the next check no 0x1A
  // comes before the NUL.
  EXPECT_TRUE(LooksLikeText("abc\x1A\0\0\0", 7));
  EXPECT_FALSE(LooksLikeText("ab\0c", 4));
  EXPECT_FALSE(LooksLikeText("", 0));
}

}  // namespace
}  // namespace viewer
