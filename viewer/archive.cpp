#include "viewer/archive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "base/stop.h"
#include "viewer/archivelib.h"
#include "viewer/loader.h"

namespace viewer {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
// What the listing keeps and visits at most: a name is shown cut anyway,
// and directories and links count too, so a header bomb ends.
constexpr std::size_t kMaxName = 255;
constexpr int kMaxEntries = 4 * static_cast<int>(kMaxMembers);
// Short, so the fatal line stays one line; what libarchive says of the
// damage would tell the operator nothing more.
constexpr const char* kDamaged = "the archive is damaged";

// A libarchive reader over the whole file, with the formats a BBS list
// comes in. "raw" takes a single compressed text (FILES.TXT.gz); a file
// that only "raw" without a compression takes is no archive at all. No
// filter without a signature of its own (lzma): a text is never taken for one.
struct Reader {
  const ArchiveLib& l;
  archive* a;
  explicit Reader(const ArchiveLib& lib) : l(lib), a(lib.read_new()) {
    l.support_filter_gzip(a);
    l.support_filter_bzip2(a);
    l.support_filter_xz(a);
    l.support_filter_zstd(a);
    l.support_filter_compress(a);
    l.support_format_zip(a);
    l.support_format_7zip(a);
    l.support_format_rar(a);
    l.support_format_rar5(a);
    l.support_format_lha(a);
    l.support_format_cab(a);
    l.support_format_tar(a);
    l.support_format_raw(a);
  }
  ~Reader() { l.read_free(a); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads from the start of `fd`.
  int Open(int fd) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      l.set_error(a, errno, "%s", std::strerror(errno));
      return ARCHIVE_FATAL;
    }
    return l.read_open_fd(a, fd, kBlockBytes);
  }
  std::string Error() const {
    const char* e = l.error_string(a);
    return e != nullptr ? e : "";
  }
  bool PlainFile() const { return l.format(a) == ARCHIVE_FORMAT_RAW && l.filter_count(a) == 1; }
  bool PlainTar() const {
    return (l.format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR && l.filter_count(a) == 1;
  }
  // Passing over a file costs no unpacking in these formats, when the
  // archive says how long the file is.
  bool SkipIsCheap(archive_entry* e) const {
    const int f = l.format(a) & ARCHIVE_FORMAT_BASE_MASK;
    return l.entry_size_is_set(e) && (f == ARCHIVE_FORMAT_ZIP || f == ARCHIVE_FORMAT_LHA || PlainTar());
  }
  std::string EntryName(archive_entry* e) const {
    if (const char* n = l.entry_pathname(e)) return n;
    if (const char* n = l.entry_pathname_utf8(e)) return n;
    return "?";
  }
};

std::string WithDetail(std::string text, const std::string& detail) {
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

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
  const std::size_t text = z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - bytes) : size;
  return std::memchr(bytes, 0, text) == nullptr;
}

bool IsArjHeader(const unsigned char* b, std::size_t size) {
  if (size < 4 || b[0] != 0x60 || b[1] != 0xEA) return false;
  const std::size_t header = b[2] | (std::size_t{b[3]} << 8);
  if (header == 0 || header > 2600 || size < 4 + header + 4) return false;
  const unsigned char* crc = b + 4 + header;
  const std::uint32_t stored = crc[0] | (std::uint32_t{crc[1]} << 8) | (std::uint32_t{crc[2]} << 16) |
                               (std::uint32_t{crc[3]} << 24);
  return Crc32(b + 4, header) == stored;
}

namespace {

bool Starts(const unsigned char* b, std::size_t size, std::size_t at, const char* magic, std::size_t n) {
  return size >= at + n && std::memcmp(b + at, magic, n) == 0;
}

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

Signature ArchiveSignature(const unsigned char* b, std::size_t size, const unsigned char* tail,
                           std::size_t tailSize) {
  auto at = [&](std::size_t offset, const char* magic, std::size_t n) {
    return Starts(b, size, offset, magic, n);
  };
  if (size >= 4 && b[0] == 'P' && b[1] == 'K') {
    static const char* const kZip[] = {"\1\2", "\3\4", "\5\6", "\6\6", "\7\10", "00"};
    for (const char* z : kZip)
      if (b[2] == z[0] && b[3] == z[1]) return Signature::Archive;
  }
  if (at(0, "7z\xBC\xAF\x27\x1C", 6) || at(0, "Rar!\x1A\x07", 6) || at(0, "MSCF", 4) ||
      at(0, "\x1F\x8B\x08", 3) || at(0, "\xFD" "7zXZ\0", 6) || at(0, "\x1F\x9D", 2) ||
      at(0, "\x28\xB5\x2F\xFD", 4))
    return Signature::Archive;
  // bzip2: a block or the end of the stream after "BZh" and the block size.
  if (at(0, "BZh", 3) && size >= 10 && b[3] >= '1' && b[3] <= '9' &&
      (at(4, "1AY&SY", 6) || at(4, "\x17\x72\x45\x38\x50\x90", 6)))
    return Signature::Archive;
  // zstd: a skippable frame before the first.
  if (size >= 4 && (b[0] & 0xF0) == 0x50 && b[1] == 0x2A && b[2] == 0x4D && b[3] == 0x18)
    return Signature::Archive;
  // LHA: the method ("-lh5-", "-lzs-") after the header's size and sum.
  if (size >= 7 && b[2] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z') && b[6] == '-')
    return Signature::Archive;
  if (size >= 512 && (at(257, "ustar", 5) || TarSumMatches(b))) return Signature::Archive;
  // A zip's directory record near the end: a zip after something else.
  for (std::size_t i = 0; i + 22 <= tailSize; ++i)
    if (std::memcmp(tail + i, "PK\5\6", 4) == 0) return Signature::Archive;
  if (at(0, "MZ", 2) || at(0, "\x7F" "ELF", 4)) return Signature::Host;
  return Signature::None;
}

std::unique_ptr<ArchiveFile> ArchiveFile::Open(const std::string& fileName) {
  return Open(fileName, [](std::string& why) { return LoadArchiveLib(&why); });
}

std::unique_ptr<ArchiveFile> ArchiveFile::Open(const std::string& fileName, const ArchiveLibLoader& load) {
  // Pipes, FIFOs and devices are read once, as text, and never opened here:
  // opening a FIFO would let a waiting writer go on to a reader that then
  // leaves. An empty file is an empty text.
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
  // Not blocking, should the name have become a FIFO since.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  std::unique_ptr<ArchiveFile> file(new ArchiveFile(fd, fileName));
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;

  std::array<unsigned char, 4 + 2600 + 4> head{};
  const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
  if (got > 0 && IsArjHeader(head.data(), static_cast<std::size_t>(got)))
    throw base::FatalCondition{file->Complaint("ARJ archives cannot be read")};

  const std::size_t headSize = got > 0 ? static_cast<std::size_t>(got) : 0;
  std::array<unsigned char, kTailBytes> tail{};
  const std::size_t tailWant = std::min<std::size_t>(kTailBytes, static_cast<std::size_t>(st.st_size));
  const ssize_t tailGot = ::pread(fd, tail.data(), tailWant, st.st_size - static_cast<off_t>(tailWant));
  const Signature sig = ArchiveSignature(head.data(), headSize, tail.data(),
                                         tailGot > 0 ? static_cast<std::size_t>(tailGot) : 0);
  if (sig == Signature::None) return nullptr;
  std::string why;
  file->lib_ = load(why);
  if (file->lib_ == nullptr) {
    if (sig == Signature::Host) return nullptr;
    throw base::FatalCondition{file->Complaint(WithDetail("libarchive is missing", why))};
  }

  file->List();
  if (file->members_.empty()) return nullptr;
  return file;
}

ArchiveFile::~ArchiveFile() { ::close(fd_); }

std::string ArchiveFile::Complaint(const std::string& reason) const { return name_ + ": " + reason; }

void ArchiveFile::List() {
  Reader r(*lib_);
  auto fail = [&](const std::string& reason) {
    throw base::FatalCondition{Complaint(reason)};
  };
  // Only an opened archive may be asked about encryption (libarchive has
  // no format to ask before).
  if (r.Open(fd_) != ARCHIVE_OK) fail(kDamaged);
  auto damaged = [&] {
    if (r.l.read_has_encrypted_entries(r.a) > 0) fail("the archive is encrypted");
    fail(kDamaged);
  };

  std::uint64_t unpacked = 0;
  std::vector<char> sniff;
  int entry = 0;
  for (; members_.size() < kMaxMembers && entry < kMaxEntries && unpacked < kListingBudget; ++entry) {
    archive_entry* e = nullptr;
    const int h = r.l.read_next_header(r.a, &e);
    if (h == ARCHIVE_EOF) break;
    if (h < ARCHIVE_WARN) damaged();
    if (entry == 0 && r.PlainFile()) return;  // no archive: members_ stays empty
    if (r.l.entry_filetype(e) != AE_IFREG || r.l.entry_hardlink(e) != nullptr) continue;

    ArchiveMember m;
    m.name = r.EntryName(e).substr(0, kMaxName);
    m.entry = entry;
    if (r.l.entry_size_is_set(e)) m.size = r.l.entry_size(e);
    if (r.l.entry_mtime_is_set(e)) {
      m.modified = r.l.entry_mtime(e);
      m.dated = true;
    }
    m.encrypted = r.l.entry_is_encrypted(e) != 0;
    if (!m.encrypted) {
      // The first bytes tell a text; the rest is passed over, unpacked
      // only where the format leaves no other way, within the budget.
      sniff.clear();
      std::uint64_t bytes = 0;
      bool whole = false;
      for (;;) {
        const void* buf = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int d = r.l.read_data_block(r.a, &buf, &size, &offset);
        if (d == ARCHIVE_EOF) {
          whole = true;
          break;
        }
        if (d == ARCHIVE_FATAL) damaged();
        // A warning too ends the file: asked again, libarchive repeats it
        // without end (a truncated LHA file, for one).
        if (d != ARCHIVE_OK) {
          m.problem = r.Error();
          break;
        }
        const std::size_t take = std::min(size, kSniffBytes - sniff.size());
        sniff.insert(sniff.end(), static_cast<const char*>(buf), static_cast<const char*>(buf) + take);
        bytes += size;
        unpacked += size;
        if (sniff.size() == kSniffBytes && r.SkipIsCheap(e)) break;
        if (unpacked >= kListingBudget) break;
      }
      m.text = m.problem.empty() && LooksLikeText(sniff.data(), sniff.size());
      if (m.size < 0 && whole) m.size = static_cast<std::int64_t>(bytes);
    }
    members_.push_back(std::move(m));
  }
  // Zeros alone read as a tar without entries: such a file is no archive.
  if (entry == 0 && r.PlainTar()) return;
  if (members_.empty()) fail("the archive holds no file");
  if (std::all_of(members_.begin(), members_.end(), [](const ArchiveMember& m) { return m.encrypted; }))
    fail(members_.size() == 1 ? members_[0].name + " is encrypted" : "the archive is encrypted");
}

void ArchiveFile::Load(Viewer& v, const ArchiveMember& member, bool& addressFound,
                       std::string& foundAddressText) const {
  Read(member, [&](const ReadBlock& read) { LoadText(v, read, addressFound, foundAddressText); });
}

void ArchiveFile::Read(const ArchiveMember& member, const std::function<void(const ReadBlock&)>& use) const {
  auto fail = [&](const std::string& reason) { throw base::FatalCondition{Complaint(reason)}; };
  if (member.encrypted) fail(member.name + " is encrypted");
  if (!member.problem.empty()) fail(WithDetail(member.name + " cannot be read", member.problem));

  Reader r(*lib_);
  if (r.Open(fd_) != ARCHIVE_OK) fail(kDamaged);
  for (int entry = 0;; ++entry) {
    archive_entry* e = nullptr;
    const int h = r.l.read_next_header(r.a, &e);
    if (h == ARCHIVE_EOF) fail(kDamaged);
    if (h < ARCHIVE_WARN) fail(kDamaged);
    if (entry == member.entry) break;
  }
  bool failed = false;
  const ReadBlock read = [&](char* buf, std::size_t cap) -> long {
    const la_ssize_t n = r.l.read_data(r.a, buf, cap);
    if (n >= 0) return static_cast<long>(n);
    failed = true;
    errno = EIO;
    return -1;
  };
  try {
    use(read);
  } catch (const base::FatalCondition&) {
    if (failed) fail(kDamaged);
    throw;
  }
}

}  // namespace viewer
