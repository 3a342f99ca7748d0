// Archives made in the test: with libarchive's own writer where it writes
// the format (zip, 7z, tar with gzip or xz, a single gzip text), by hand
// where it does not (LHA with stored files, an ARJ header), and bombs.
#pragma once
#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// 15 June 1997, 12:00 UTC: the same date in every time zone of the world
// but the farthest ones.
inline constexpr std::time_t kMemberTime = 866376000;

// A file list of three lines and a Ctrl-Z, and a picture.
inline const std::string kList =
    "Files of The Test BBS, 2:5020/1234\r\n"
    "FILE1.ZIP\t12K  01-02-97  first\r\n"
    "FILE2.ZIP  34K  01-02-97  second\r\n"
    "\x1A"
    "after the end\r\n";
inline const std::string kBinary("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

struct Member {
  std::string name;
  std::string bytes;
  bool directory = false;
  std::time_t mtime = kMemberTime;
};

enum class ArchiveKind { Zip, StoredZip, SevenZip, Tar, TarXz, TarGz, TarBz2Fast, Gzip, EncryptedZip };

inline const char* KindName(ArchiveKind k) {
  switch (k) {
    case ArchiveKind::Zip: return "zip";
    case ArchiveKind::StoredZip: return "stored zip";
    case ArchiveKind::SevenZip: return "7z";
    case ArchiveKind::TarXz: return "tar.xz";
    case ArchiveKind::TarGz: return "tar.gz";
    case ArchiveKind::Tar: return "tar";
    case ArchiveKind::TarBz2Fast: return "tar.bz2 of bzip2 -1";
    case ArchiveKind::Gzip: return "gz";
    case ArchiveKind::EncryptedZip: return "encrypted zip";
  }
  return "?";
}

namespace detail {
inline la_ssize_t Append(struct archive*, void* out, const void* buf, size_t n) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(buf), n);
  return static_cast<la_ssize_t>(n);
}
inline void Check(int r, struct archive* a) {
  if (r < ARCHIVE_WARN) {
    const char* e = archive_error_string(a);
    throw std::runtime_error(std::string("libarchive writer: ") + (e ? e : "?"));
  }
}

// The bytes `members` make through the format and filters `setUp` gives the
// writer, padded with zeros to a multiple of `blockBytes` when that is not 0.
template <typename SetUp>
std::string Written(SetUp setUp, const std::vector<Member>& members, int blockBytes) {
  struct archive* a = archive_write_new();
  std::string out;
  struct Free {
    struct archive* a;
    ~Free() { archive_write_free(a); }
  } guard{a};
  setUp(a);
  // No blocks unless asked: nothing is padded after the end.
  archive_write_set_bytes_per_block(a, blockBytes);
  Check(archive_write_open(a, &out, nullptr, Append, nullptr), a);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, m.directory ? 0755 : 0644);
    archive_entry_set_size(e, m.directory ? 0 : static_cast<la_int64_t>(m.bytes.size()));
    archive_entry_set_mtime(e, m.mtime, 0);
    Check(archive_write_header(a, e), a);
    if (!m.directory && !m.bytes.empty())
      Check(archive_write_data(a, m.bytes.data(), m.bytes.size()) < 0 ? ARCHIVE_FATAL : ARCHIVE_OK, a);
    archive_entry_free(e);
  }
  Check(archive_write_close(a), a);
  return out;
}
}  // namespace detail

// The bytes of an archive of `kind` holding `members`, padded with zeros
// to a multiple of `blockBytes` when that is not 0 (as tar pads its blocks).
inline std::string ArchiveBytes(ArchiveKind kind, const std::vector<Member>& members, int blockBytes = 0) {
  return detail::Written(
      [kind](struct archive* a) {
        switch (kind) {
          case ArchiveKind::Zip: detail::Check(archive_write_set_format_zip(a), a); break;
          case ArchiveKind::StoredZip:
            detail::Check(archive_write_set_format_zip(a), a);
            detail::Check(archive_write_set_options(a, "zip:compression=store"), a);
            break;
          case ArchiveKind::EncryptedZip:
            detail::Check(archive_write_set_format_zip(a), a);
            detail::Check(archive_write_set_options(a, "zip:encryption=zipcrypt"), a);
            detail::Check(archive_write_set_passphrase(a, "secret"), a);
            break;
          case ArchiveKind::SevenZip: detail::Check(archive_write_set_format_7zip(a), a); break;
          case ArchiveKind::TarXz:
            detail::Check(archive_write_set_format_pax_restricted(a), a);
            detail::Check(archive_write_add_filter_xz(a), a);
            break;
          case ArchiveKind::TarGz:
            detail::Check(archive_write_set_format_pax_restricted(a), a);
            detail::Check(archive_write_add_filter_gzip(a), a);
            break;
          case ArchiveKind::Tar: detail::Check(archive_write_set_format_pax_restricted(a), a); break;
          case ArchiveKind::TarBz2Fast:  // blocks of 100 kB: "BZh1"
            detail::Check(archive_write_set_format_pax_restricted(a), a);
            detail::Check(archive_write_add_filter_bzip2(a), a);
            detail::Check(archive_write_set_options(a, "bzip2:compression-level=1"), a);
            break;
          case ArchiveKind::Gzip:
            detail::Check(archive_write_set_format_raw(a), a);
            detail::Check(archive_write_add_filter_gzip(a), a);
            break;
        }
      },
      members, blockBytes);
}

inline std::string Gzipped(const std::string& bytes) {
  return ArchiveBytes(ArchiveKind::Gzip, {Member{"data", bytes}});
}

enum class Compressor { Gzip, Bzip2, Xz, Zstd, Lz4 };

// `bytes` compressed as a whole, by libarchive's writer.
inline std::string Compressed(Compressor c, const std::string& bytes) {
  return detail::Written(
      [c](struct archive* a) {
        detail::Check(archive_write_set_format_raw(a), a);
        switch (c) {
          case Compressor::Gzip: detail::Check(archive_write_add_filter_gzip(a), a); break;
          case Compressor::Bzip2: detail::Check(archive_write_add_filter_bzip2(a), a); break;
          case Compressor::Xz: detail::Check(archive_write_add_filter_xz(a), a); break;
          case Compressor::Zstd: detail::Check(archive_write_add_filter_zstd(a), a); break;
          case Compressor::Lz4: detail::Check(archive_write_add_filter_lz4(a), a); break;
        }
      },
      {Member{"data", bytes}}, 0);
}

inline std::uint16_t Crc16(const std::string& s) {
  std::uint16_t c = 0;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
  }
  return c;
}

inline std::uint32_t Crc32(const std::string& s) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

inline void PutLe(std::string& s, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An LHA archive of stored (-lh0-) files with level-0 headers, as old
// DOS archivers wrote them; the date is 15.06.1997 12:00 local time.
// Another `method` only names the packing: the bytes are stored all the same.
inline std::string LzhBytes(const std::vector<Member>& members, const std::string& method = "-lh0-") {
  std::string out;
  for (const Member& m : members) {
    std::string h = method;
    PutLe(h, static_cast<std::uint32_t>(m.bytes.size()), 4);
    PutLe(h, static_cast<std::uint32_t>(m.bytes.size()), 4);
    PutLe(h, (12u << 11), 2);                               // 12:00:00
    PutLe(h, ((1997u - 1980u) << 9) | (6u << 5) | 15u, 2);  // 15.06.1997
    h.push_back(0x20);                                      // archive attribute
    h.push_back(0);                                         // header level 0
    h.push_back(static_cast<char>(m.name.size()));
    h += m.name;
    PutLe(h, Crc16(m.bytes), 2);
    unsigned sum = 0;
    for (unsigned char b : h) sum += b;
    out.push_back(static_cast<char>(h.size()));
    out.push_back(static_cast<char>(sum & 0xFF));
    out += h;
    out += m.bytes;
  }
  out.push_back(0);
  return out;
}

// A zip of stored files whose names are the bytes given, marked as UTF-8
// or not (as DOS archivers left them, in the code page of the machine).
inline std::string ZipOfNames(const std::vector<Member>& members, bool utf8) {
  const std::uint32_t flags = utf8 ? 0x800 : 0;
  const std::uint32_t time = 12u << 11, date = ((1997u - 1980u) << 9) | (6u << 5) | 15u;
  std::string out, directory;
  for (const Member& m : members) {
    auto common = [&](std::string& s) {
      PutLe(s, 20, 2);  // version needed
      PutLe(s, flags, 2);
      PutLe(s, 0, 2);  // stored
      PutLe(s, time, 2);
      PutLe(s, date, 2);
      PutLe(s, Crc32(m.bytes), 4);
      PutLe(s, static_cast<std::uint32_t>(m.bytes.size()), 4);
      PutLe(s, static_cast<std::uint32_t>(m.bytes.size()), 4);
      PutLe(s, static_cast<std::uint32_t>(m.name.size()), 2);
      PutLe(s, 0, 2);  // no extra field
    };
    std::string central = "PK\x01\x02";
    PutLe(central, 20, 2);  // made by
    common(central);
    PutLe(central, 0, 2);  // no comment
    PutLe(central, 0, 2);  // disk
    PutLe(central, 0, 2);  // internal attributes
    PutLe(central, 0, 4);  // external attributes
    PutLe(central, static_cast<std::uint32_t>(out.size()), 4);
    directory += central + m.name;
    std::string local = "PK\x03\x04";
    common(local);
    out += local + m.name + m.bytes;
  }
  const auto at = static_cast<std::uint32_t>(out.size());
  out += directory;
  out += "PK\x05\x06";
  PutLe(out, 0, 4);
  PutLe(out, static_cast<std::uint32_t>(members.size()), 2);
  PutLe(out, static_cast<std::uint32_t>(members.size()), 2);
  PutLe(out, static_cast<std::uint32_t>(directory.size()), 4);
  PutLe(out, at, 4);
  PutLe(out, 0, 2);
  return out;
}

// The main header of an ARJ archive (its CRC right) and the end mark.
inline std::string ArjBytes() {
  std::string basic;
  basic.push_back(30);  // first header size
  basic += std::string("\x0b\x01\x00\x00\x00\x02\x00", 7);
  basic += std::string(22, '\0');
  basic += std::string("FILES.ARJ\0\0", 11);
  std::string out = "\x60\xEA";
  PutLe(out, static_cast<std::uint32_t>(basic.size()), 2);
  out += basic;
  PutLe(out, Crc32(basic), 4);
  PutLe(out, 0, 2);  // no extended header
  out += std::string("\x60\xEA\x00\x00", 4);
  return out;
}

// `count` lines "BOMB0001.ZIP ... line N" of 32 bytes each, CR LF.
inline std::string BombLines(int first, int count) {
  std::string s;
  char line[40];
  for (int i = first; i < first + count; ++i) {
    std::snprintf(line, sizeof line, "BOMB%04d.ZIP  1K  line %08d\r\n", i % 10000, i);
    s += line;
  }
  return s;
}

// A tar header for FILES.TXT of `size` bytes: with "ustar" or as an old
// tar wrote it, its sum right or not.
inline std::string TarHeader(bool ustar, bool sumRight, std::size_t size,
                             const std::string& name = "FILES.TXT") {
  std::string h(512, '\0');
  auto field = [&](std::size_t at, const std::string& v) { h.replace(at, v.size(), v); };
  char octal[32];
  field(0, name);
  field(100, "0000644 ");
  field(108, "0000000 ");
  field(116, "0000000 ");
  std::snprintf(octal, sizeof octal, "%011zo ", size);
  field(124, octal);
  field(136, "06351360600 ");
  field(148, "        ");
  if (ustar) {
    h[156] = '0';
    field(257, std::string("ustar\0"
                           "00",
                           8));
  }
  unsigned sum = 0;
  for (unsigned char b : h) sum += b;
  std::snprintf(octal, sizeof octal, "%06o", sumRight ? sum : sum + 1);
  field(148, std::string(octal) + std::string(1, '\0') + " ");
  return h;
}

// A tar.gz whose one file, FILES.TXT, says it holds `mib` MiB of lines and
// does: 64 lines over and over, one gzip member of 1 MiB repeated, so the
// file stays small (about 1/500 of what it unpacks to) and is made in no time.
inline std::string TarGzBomb(int mib) {
  std::string mebibyte;
  for (int i = 0; i < 512; ++i) mebibyte += BombLines(0, 64);  // 512 x 64 x 32 bytes
  const std::string chunk = Gzipped(mebibyte);
  const std::string header = TarHeader(true, true, static_cast<std::size_t>(mib) << 20);
  std::string out = Gzipped(header);
  for (int i = 0; i < mib; ++i) out += chunk;
  out += Gzipped(std::string(1024, '\0'));
  return out;
}

inline std::string OldTar(const std::string& text, const std::string& name = "FILES.TXT") {
  std::string t = TarHeader(false, true, text.size(), name) + text;
  t.resize((t.size() + 511) / 512 * 512, '\0');
  return t + std::string(1024, '\0');
}

inline std::string WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace testsupport
