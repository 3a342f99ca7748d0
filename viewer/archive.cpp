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

}  // namespace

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
