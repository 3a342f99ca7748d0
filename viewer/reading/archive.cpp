#include "viewer/reading/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <locale.h>
#include <zlib.h>
#include <clocale>

#include <algorithm>
#include <array>
#include <optional>

#include "base/signal.h"
#include "base/stop.h"
#include "ui/charset.h"
#include "viewer/reading/archivelib.h"
#include "viewer/reading/loader.h"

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

// The bytes a compression around the whole file unpacks to, block by block.
class Unpacker {
 public:
  virtual ~Unpacker() = default;
  // The next block and its size; 0 at the end, -1 on damage.
  virtual long Next(const void** block) = 0;
};

// gzip through zlib, which checks each member's CRC-32 and length (the
// gzip reader of libarchive does not). Members follow one another; bytes
// after the last that begin no member end the stream, as with gzip -d.
class GzipUnpacker final : public Unpacker {
 public:
  explicit GzipUnpacker(int fd) : fd_(fd), in_(kBlockBytes), out_(kBlockBytes) {
    ok_ = ::inflateInit2(&z_, 15 + 16) == Z_OK;
  }
  ~GzipUnpacker() override {
    if (ok_) ::inflateEnd(&z_);
  }
  GzipUnpacker(const GzipUnpacker&) = delete;
  GzipUnpacker& operator=(const GzipUnpacker&) = delete;

  long Next(const void** block) override {
    if (!ok_) return -1;
    *block = out_.data();
    z_.next_out = out_.data();
    z_.avail_out = static_cast<uInt>(out_.size());
    while (z_.avail_out > 0 && !ended_) {
      if (z_.avail_in == 0 && !eof_ && !Fill()) return -1;
      if (between_) {
        if (z_.avail_in == 0 || z_.next_in[0] != 0x1F) {
          ended_ = true;
          break;
        }
        if (::inflateReset(&z_) != Z_OK) return -1;
        between_ = false;
      }
      if (z_.avail_in == 0) return -1;  // cut short inside a member
      const int r = ::inflate(&z_, Z_NO_FLUSH);
      if (r == Z_STREAM_END) {
        between_ = true;
      } else if (r != Z_OK && !(r == Z_BUF_ERROR && z_.avail_in == 0)) {
        return -1;  // a wrong CRC or length among them
      }
    }
    return static_cast<long>(out_.size() - z_.avail_out);
  }

 private:
  bool Fill() {
    ssize_t n;
    do n = ::pread(fd_, in_.data(), in_.size(), offset_);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    if (n == 0) eof_ = true;
    offset_ += n;
    z_.next_in = in_.data();
    z_.avail_in = static_cast<uInt>(n);
    return true;
  }

  int fd_;
  z_stream z_{};
  bool ok_ = false, eof_ = false, between_ = false, ended_ = false;
  off_t offset_ = 0;
  std::vector<unsigned char> in_, out_;
};

// bzip2, xz, zstd, lz4 and compress through libarchive's filters, which
// make each format's own checks as the stream is read to its end.
class FilterUnpacker final : public Unpacker {
 public:
  FilterUnpacker(const ArchiveLib& lib, int fd) : l_(lib), a_(lib.read_new()) {
    l_.support_filter_bzip2(a_);
    l_.support_filter_xz(a_);
    l_.support_filter_zstd(a_);
    l_.support_filter_lz4(a_);
    l_.support_filter_compress(a_);
    l_.support_format_raw(a_);
    archive_entry* e = nullptr;
    ok_ = ::lseek(fd, 0, SEEK_SET) == 0 && l_.read_open_fd(a_, fd, kBlockBytes) == ARCHIVE_OK &&
          l_.filter_count(a_) > 1 && l_.read_next_header(a_, &e) == ARCHIVE_OK;
  }
  ~FilterUnpacker() override { l_.read_free(a_); }
  FilterUnpacker(const FilterUnpacker&) = delete;
  FilterUnpacker& operator=(const FilterUnpacker&) = delete;

  long Next(const void** block) override {
    if (!ok_) return -1;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = l_.read_data_block(a_, block, &size, &offset);
    if (r == ARCHIVE_EOF) return 0;
    // A warning too: what is read past it cannot be trusted.
    if (r != ARCHIVE_OK) return -1;
    return static_cast<long>(size);
  }

 private:
  const ArchiveLib& l_;
  archive* a_;
  bool ok_ = false;
};

std::unique_ptr<Unpacker> UnpackerFor(Compression c, const ArchiveLib& lib, int fd) {
  switch (c) {
    case Compression::Gzip: return std::make_unique<GzipUnpacker>(fd);
    case Compression::Other: return std::make_unique<FilterUnpacker>(lib, fd);
    case Compression::None: break;
  }
  return nullptr;
}

// libarchive gives names in the character set of the locale; in a UTF-8
// one, names marked as UTF-8 come out as they are and the others are read
// in the code page (its "hdrcharset"), so every name arrives as UTF-8,
// whatever the terminal's locale. Only this thread's locale is changed.
class Utf8Names {
 public:
  Utf8Names() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_ != nullptr) previous_ = ::uselocale(locale_);
  }
  ~Utf8Names() {
    if (locale_ == nullptr) return;
    ::uselocale(previous_);
    ::freelocale(locale_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = LC_GLOBAL_LOCALE;
};

// A libarchive reader of the archive formats a BBS list comes in, over
// the file or what its compression unpacks to. "raw" takes a single
// compressed text (FILES.TXT.gz); a file that only "raw" takes without a
// compression is no archive at all.
struct Reader {
  const ArchiveLib& l;
  archive* a;
  std::unique_ptr<Unpacker> unpacker;
  Reader(const ArchiveLib& lib, ui::CodePage names, bool oneText) : l(lib), a(lib.read_new()) {
    if (!oneText) {
#define ZEMBRIK_TURN_ON(field, symbol) l.field(a);
      ZEMBRIK_ARCHIVE_FORMATS(ZEMBRIK_TURN_ON)
#undef ZEMBRIK_TURN_ON
    }
    l.support_format_raw(a);
    l.read_set_options(a, names == ui::CodePage::Cp866 ? "hdrcharset=CP866" : "hdrcharset=CP437");
  }
  ~Reader() { l.read_free(a); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Reads from the start of `fd`, through its compression.
  int Open(int fd, Compression c) {
    unpacker = UnpackerFor(c, l, fd);
    if (unpacker) return l.read_open(a, unpacker.get(), nullptr, &Pull, nullptr);
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      l.set_error(a, errno, "%s", std::strerror(errno));
      return ARCHIVE_FATAL;
    }
    return l.read_open_fd(a, fd, kBlockBytes);
  }
  static la_ssize_t Pull(archive*, void* unpacker, const void** block) {
    return static_cast<Unpacker*>(unpacker)->Next(block);
  }
  // What the compression holds past what the archive took: unpacked and
  // so checked to its end, within `budget` bytes. False on damage.
  bool Drain(std::uint64_t budget) {
    if (!unpacker) return true;
    for (std::uint64_t seen = 0; seen < budget;) {
      const void* block = nullptr;
      const long n = unpacker->Next(&block);
      if (n == 0) return true;
      if (n < 0) return false;
      seen += static_cast<std::uint64_t>(n);
    }
    return true;
  }
  std::string Error() const {
    const char* e = l.error_string(a);
    return e != nullptr ? e : "";
  }
  bool Raw() const { return l.format(a) == ARCHIVE_FORMAT_RAW; }
  bool Tar() const { return (l.format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR; }
  // Passing over a file costs no unpacking in these formats, when the
  // archive says how long the file is.
  bool SkipIsCheap(archive_entry* e) const {
    const int f = l.format(a) & ARCHIVE_FORMAT_BASE_MASK;
    return l.entry_size_is_set(e) && !unpacker &&
           (f == ARCHIVE_FORMAT_ZIP || f == ARCHIVE_FORMAT_LHA || f == ARCHIVE_FORMAT_TAR);
  }
  // A name that even UTF-8 cannot take (marked as UTF-8, but none) is "?".
  std::string EntryName(archive_entry* e, ui::CodePage cp) const {
    const char* n = l.entry_pathname(e);
    return NameInCodePage(n != nullptr ? n : "?", cp).substr(0, kMaxName);
  }
};

// Hands `early` the text being listed: the kept chunks, the block in
// hand, then the rest of the entry as it is unpacked. The bytes of the
// block and after it; `whole` once the entry ended, `failed` on damage.
std::uint64_t LoadEarly(Reader& r, const std::function<void(const ReadBlock&)>& early,
                        std::vector<std::string> chunks, const char* data, std::size_t size, bool& whole,
                        bool& failed) {
  std::size_t chunk = 0, at = 0;
  const char* cur = data;
  std::size_t left = size;
  std::uint64_t served = size;
  early([&](char* buf, std::size_t cap) -> long {
    while (chunk < chunks.size() && at == chunks[chunk].size()) {
      std::string().swap(chunks[chunk++]);  // let go once read
      at = 0;
    }
    if (chunk < chunks.size()) {
      const std::size_t n = std::min(cap, chunks[chunk].size() - at);
      std::memcpy(buf, chunks[chunk].data() + at, n);
      at += n;
      return static_cast<long>(n);
    }
    while (left == 0 && !whole) {
      const void* block = nullptr;
      la_int64_t offset = 0;
      const int d = r.l.read_data_block(r.a, &block, &left, &offset);
      if (d == ARCHIVE_EOF) {
        whole = true;
        left = 0;
      } else if (d != ARCHIVE_OK) {
        failed = true;
        left = 0;
        errno = EIO;
        return -1;
      }
      cur = static_cast<const char*>(block);
      served += left;
    }
    const std::size_t n = std::min(cap, left);
    if (n > 0) {
      std::memcpy(buf, cur, n);
      cur += n;
      left -= n;
    }
    return static_cast<long>(n);
  });
  return served;
}

// A tar's first header (it says "ustar") that the tar reader refused: its
// sum does not match, so the archive is damaged, not a text.
bool BeginsAsTar(const char* bytes, std::size_t size) {
  return size >= 262 && std::memcmp(bytes + 257, "ustar", 5) == 0;
}

std::string WithDetail(std::string text, const std::string& detail) {
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace

std::string NameInCodePage(std::string_view utf8, ui::CodePage cp) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    const ui::TypedChar c = ui::ReadUtf8(utf8.substr(i));
    if (c.shape == ui::TypedChar::Shape::Complete) {
      const std::optional<std::uint8_t> byte = ui::ByteOf(c.c, cp);
      out += byte ? static_cast<char>(*byte) : '?';
    } else {
      out.append(c.length, '?');
    }
    i += std::max<std::size_t>(1, c.length);
  }
  return out;
}

std::unique_ptr<ArchiveFile> ArchiveFile::Open(const std::string& fileName, ui::CodePage names,
                                               const std::function<void(const ReadBlock&)>& early) {
  return Open(
      fileName, names, [](std::string& why) { return LoadArchiveLib(&why); }, early);
}

std::unique_ptr<ArchiveFile> ArchiveFile::Open(const std::string& fileName, ui::CodePage names,
                                               const ArchiveLibLoader& load,
                                               const std::function<void(const ReadBlock&)>& early) {
  // Pipes, FIFOs and devices are read once, as text, and never opened here:
  // opening a FIFO would let a waiting writer go on to a reader that then
  // leaves. An empty file is an empty text.
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
  // Not blocking, should the name have become a FIFO since.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  std::unique_ptr<ArchiveFile> file(new ArchiveFile(fd, fileName, names));
  file->early_ = early;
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
  file->compression_ = CompressionOf(head.data(), headSize);
  const bool listed = file->List();
  file->early_ = nullptr;  // only the listing loads early
  if (!listed) return nullptr;
  return file;
}

ArchiveFile::~ArchiveFile() { ::close(fd_); }

std::size_t ArchiveFile::Kept::size() const {
  std::size_t n = 0;
  for (const std::string& c : chunks) n += c.size();
  return n;
}

void ArchiveFile::Kept::Add(const char* data, std::size_t size) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  while (size > 0) {
    // Grown as it fills, not reserved: a small text takes little room.
    if (chunks.empty() || chunks.back().size() == kChunk) chunks.emplace_back();
    const std::size_t n = std::min(size, kChunk - chunks.back().size());
    chunks.back().append(data, n);
    data += n;
    size -= n;
  }
}

std::string ArchiveFile::Complaint(const std::string& reason) const { return name_ + ": " + reason; }

// One reading of the archive's entries, with what it unpacked and kept so
// far.
struct ArchiveFile::Listing {
  Listing(ArchiveFile& file, Reader& reader) : f(file), r(reader) {}
  ArchiveFile& f;
  Reader& r;
  std::uint64_t unpacked = 0;
  std::size_t keptBytes = 0;
  std::vector<char> sniff;
  int entry = 0;
  bool ended = false;

  [[noreturn]] void Fail(const std::string& reason) const { throw base::FatalCondition{f.Complaint(reason)}; }
  [[noreturn]] void Damaged() const;
  bool Entries();
  ArchiveMember MemberOf(archive_entry* e) const;
  void ReadData(archive_entry* e, ArchiveMember& m, bool& whole, bool& loaded);
  bool FirstText() const;
  std::uint64_t LoadNow(std::vector<std::string> chunks, const char* data, std::size_t size, bool& whole);
};

// Only an opened archive may be asked about encryption (libarchive has
// no format to ask before). A zip's encryption is told by a header read
// whole: the flags of one that cannot be read say nothing.
void ArchiveFile::Listing::Damaged() const {
  if ((r.l.format(r.a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP &&
      r.l.read_has_encrypted_entries(r.a) > 0)
    Fail("the archive is encrypted");
  Fail(kDamaged);
}

// The entries, within the listing's bounds; false when the file is no
// archive after all.
bool ArchiveFile::Listing::Entries() {
  for (; f.members_.size() < kMaxMembers && entry < kMaxEntries && unpacked < kListingBudget; ++entry) {
    archive_entry* e = nullptr;
    const int h = r.l.read_next_header(r.a, &e);
    if (h == ARCHIVE_EOF) {
      ended = true;
      break;
    }
    if (h < ARCHIVE_WARN) Damaged();
    if (entry == 0 && r.Raw() && !r.unpacker) {
      std::array<char, 512> first{};
      const ssize_t n = ::pread(f.fd_, first.data(), first.size(), 0);
      if (n > 0 && BeginsAsTar(first.data(), static_cast<std::size_t>(n))) Fail(kDamaged);
      return false;
    }
    if (r.l.entry_filetype(e) != AE_IFREG || r.l.entry_hardlink(e) != nullptr) continue;

    ArchiveMember m = MemberOf(e);
    bool whole = false, loaded = false;
    if (!m.encrypted) ReadData(e, m, whole, loaded);
    f.members_.push_back(std::move(m));
    // A load cut short leaves its text unread: what follows is not listed.
    if (loaded && !whole) break;
  }
  return true;
}

ArchiveMember ArchiveFile::Listing::MemberOf(archive_entry* e) const {
  ArchiveMember m;
  m.name = r.EntryName(e, f.names_);
  m.entry = entry;
  if (r.l.entry_size_is_set(e)) m.size = r.l.entry_size(e);
  if (r.l.entry_mtime_is_set(e)) {
    m.modified = r.l.entry_mtime(e);
    m.dated = true;
  }
  m.encrypted = r.l.entry_is_encrypted(e) != 0;
  return m;
}

// The first bytes tell a text; the rest is passed over, unpacked only
// where the format leaves no other way, within the budget. A text so
// unpacked is kept, within its own bound, to be shown. `whole` once the
// entry was read to its end, `loaded` when `early` took it.
void ArchiveFile::Listing::ReadData(archive_entry* e, ArchiveMember& m, bool& whole, bool& loaded) {
  sniff.clear();
  Kept kept;
  kept.entry = entry;
  bool keep = !r.SkipIsCheap(e);
  std::uint64_t bytes = 0;
  for (;;) {
    base::ThrowIfStopped();
    const void* buf = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int d = r.l.read_data_block(r.a, &buf, &size, &offset);
    if (d == ARCHIVE_EOF) {
      whole = true;
      break;
    }
    // A warning is a check of the format that failed (a CRC), or data
    // cut short; asked again, libarchive may repeat it without end.
    if (d == ARCHIVE_FATAL || d == ARCHIVE_WARN) Damaged();
    if (d != ARCHIVE_OK) {
      m.problem = r.Error();
      break;
    }
    const char* data = static_cast<const char*>(buf);
    const std::size_t take = std::min(size, kSniffBytes - sniff.size());
    sniff.insert(sniff.end(), data, data + take);
    // Sparse files leave holes between blocks; a file that is no text
    // is not kept once its first bytes tell it.
    const bool inOrder = offset >= 0 && static_cast<std::uint64_t>(offset) == bytes;
    const bool textSoFar = sniff.size() < kSniffBytes || LooksLikeText(sniff.data(), sniff.size());
    if (keep && inOrder && keptBytes + kept.size() + size <= kKeptBytes && textSoFar) {
      kept.Add(data, size);
    } else if (keep && inOrder && textSoFar && FirstText()) {
      bytes += LoadNow(std::move(kept.chunks), data, size, whole);
      loaded = true;
      keep = false;
      break;
    } else {
      keep = false;
      kept.chunks.clear();
    }
    bytes += size;
    unpacked += size;
    if (sniff.size() == kSniffBytes && r.SkipIsCheap(e)) break;
    if (unpacked >= kListingBudget) break;
  }
  if (entry == 0 && r.Raw() && BeginsAsTar(sniff.data(), sniff.size())) Fail(kDamaged);
  m.text = loaded || (m.problem.empty() && LooksLikeText(sniff.data(), sniff.size()));
  if (m.size < 0 && whole) m.size = static_cast<std::int64_t>(bytes);
  if (keep && whole && m.text) {
    keptBytes += kept.size();
    f.kept_.push_back(std::move(kept));
  }
}

// The first text of the archive, while nothing is kept: `early` may load it.
bool ArchiveFile::Listing::FirstText() const {
  return f.early_ && f.loadedEntry_ < 0 && keptBytes == 0 &&
         std::none_of(f.members_.begin(), f.members_.end(), [](const ArchiveMember& o) { return o.text; });
}

// The first text, too large to keep: loaded now, as it is unpacked.
std::uint64_t ArchiveFile::Listing::LoadNow(std::vector<std::string> chunks, const char* data,
                                            std::size_t size, bool& whole) {
  bool failed = false;
  std::uint64_t bytes = 0;
  try {
    bytes = LoadEarly(r, f.early_, std::move(chunks), data, size, whole, failed);
  } catch (const base::FatalCondition&) {
    if (failed) Fail(kDamaged);
    throw;
  }
  if (failed) Fail(kDamaged);
  f.loadedEntry_ = entry;
  return bytes;
}

bool ArchiveFile::List() {
  const Utf8Names utf8;
  Reader r(*lib_, names_, oneText_);
  Listing l(*this, r);
  if (r.Open(fd_, compression_) != ARCHIVE_OK) l.Fail(kDamaged);
  if (!l.Entries()) return false;
  // What the compression holds after the archive is read to its end, so
  // that its own checks are made on all of it.
  if (l.ended && !r.Drain(kListingBudget - std::min(l.unpacked, kListingBudget))) l.Fail(kDamaged);
  // Zeros alone read as a tar without entries: such a file is no archive,
  // and such a compressed file one text.
  if (l.entry == 0 && l.ended && r.Tar()) {
    if (!r.unpacker) return false;
    oneText_ = true;
    members_.clear();
    kept_.clear();
    return List();
  }
  if (members_.empty()) l.Fail("the archive holds no file");
  if (std::all_of(members_.begin(), members_.end(), [](const ArchiveMember& m) { return m.encrypted; }))
    l.Fail(members_.size() == 1 ? members_[0].name + " is encrypted" : "the archive is encrypted");
  return true;
}

void ArchiveFile::Read(const ArchiveMember& member, const std::function<void(const ReadBlock&)>& use) const {
  auto fail = [&](const std::string& reason) { throw base::FatalCondition{Complaint(reason)}; };
  if (member.encrypted) fail(member.name + " is encrypted");
  if (!member.problem.empty()) fail(WithDetail(member.name + " cannot be read", member.problem));

  for (auto k = kept_.begin(); k != kept_.end(); ++k) {
    if (k->entry != member.entry) continue;
    // Read once: the bytes go as they are read, whatever the reader does.
    std::vector<std::string> chunks = std::move(k->chunks);
    kept_.erase(k);
    std::size_t chunk = 0, at = 0;
    use([&](char* buf, std::size_t cap) -> long {
      if (chunk < chunks.size() && at == chunks[chunk].size()) {
        std::string().swap(chunks[chunk++]);
        at = 0;
      }
      if (chunk == chunks.size()) return 0;
      const std::size_t n = std::min(cap, chunks[chunk].size() - at);
      std::memcpy(buf, chunks[chunk].data() + at, n);
      at += n;
      return static_cast<long>(n);
    });
    return;
  }

  std::optional<Reader> reader;
  {
    const Utf8Names utf8;
    reader.emplace(*lib_, names_, oneText_);
    Reader& r = *reader;
    if (r.Open(fd_, compression_) != ARCHIVE_OK) fail(kDamaged);
    for (int entry = 0;; ++entry) {
      archive_entry* e = nullptr;
      const int h = r.l.read_next_header(r.a, &e);
      if (h == ARCHIVE_EOF || h < ARCHIVE_WARN) fail(kDamaged);
      if (entry == member.entry) break;
    }
  }
  Reader& r = *reader;
  bool failed = false, whole = false;
  const ReadBlock read = [&](char* buf, std::size_t cap) -> long {
    const la_ssize_t n = r.l.read_data(r.a, buf, cap);
    if (n == 0) whole = true;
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
  if (failed) fail(kDamaged);
  // A text read to its end: what its compression holds after it is read
  // too, so that the check at the end is made.
  if (whole && !r.Drain(kListingBudget)) fail(kDamaged);
}

void ArchiveFile::Load(const ListTarget& v, const ArchiveMember& member, bool& addressFound,
                       std::string& foundAddressText) const {
  Read(member, [&](const ReadBlock& read) { LoadText(v, read, addressFound, foundAddressText); });
}

}  // namespace viewer
