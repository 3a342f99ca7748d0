#include "viewer/reading/linestore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/stop.h"

namespace viewer {

namespace {
// A place shared with other users and programs (/tmp) takes a name made
// afresh and exclusively: none planted there or held by a second run can
// stop the start.
bool Unique(const std::string& name) {
  const std::string_view mark = LineStore::kUniqueSwapName;
  return name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
}

// Opens the swap file for this program alone: never through a link, and
// never one that another running program holds, which must keep its lines.
int OpenSwapFile(std::string& name, const std::string& keep) {
  if (Unique(name)) {
    std::string made = name;
    const int fd = ::mkostemps(made.data(), 4, O_CLOEXEC);  // after XXXXXX: ".$$$"
    if (fd >= 0) name = made;
    return fd;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st, now;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    // The name may have been removed (by the program that held it) while
    // we waited for the lock: then ours is an orphan and we try again.
    if (::lstat(name.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      ::close(fd);
      continue;
    }
    // Only a file this program may take over is emptied: a regular file of
    // ours with no other name, as an earlier run leaves it. Anything else
    // (a hard link to another file, a file of another user) stays as it is.
    if (st.st_uid != ::geteuid() || st.st_nlink != 1) {
      ::close(fd);
      return -1;
    }
    // The viewed file by this name, or a link to it: its lines are read
    // from it, so it must stay as it is.
    struct stat viewed;
    if (!keep.empty() && ::stat(keep.c_str(), &viewed) == 0 && viewed.st_dev == st.st_dev &&
        viewed.st_ino == st.st_ino) {
      ::close(fd);
      return -1;
    }
    // A new file is not truncated: on some file systems the truncation of a
    // file makes its close wait until what was written since is on disk.
    if ((st.st_size != 0 && ::ftruncate(fd, 0) != 0) || ::fchmod(fd, 0600) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}
}  // namespace

namespace {
// What a reading of lines takes at a time: a few pages of them.
constexpr std::size_t kReadBytes = 64 * 1024;
}  // namespace

// Reads lines by the text rules from an offset on, up to a limit: a line
// ends at CR (an LF right after it is part of the end) or a lone LF.
class LineStore::Reader {
 public:
  enum Result { kLine, kEnd, kBad };
  // `buf`: the store's own, kept from one reading to the next.
  Reader(int fd, std::uint64_t from, std::uint64_t limit, std::vector<char>& buf)
      : fd_(fd), pos_(from), limit_(limit), buf_(&buf) {
    if (buf_->size() < kReadBytes) buf_->resize(kReadBytes);
  }

  // The next line, tabs expanded and cut to kMaxText; valid until the next
  // call. kBad when the bytes are not there, or a Ctrl-Z stands inside the
  // text (the file changed).
  Result Next(std::string_view& text, bool& cut) {
    if (pos_ >= limit_) return kEnd;
    raw_.clear();
    std::uint64_t length = 0;
    for (;;) {
      if (!Buffered()) {
        if (pos_ >= limit_) break;  // the last line ends with the text
        if (length > static_cast<std::uint64_t>(kMaxText)) SkipHole();
        if (pos_ >= limit_) break;
        if (!Load()) return kBad;
      }
      const char* b = buf_->data() + (pos_ - bufAt_);
      const char* e = buf_->data() + bufLen_;
      const char* q = FindLineEnd(b, e);
      const std::size_t piece = static_cast<std::size_t>(q - b);
      if (q < e && length == 0 && piece <= static_cast<std::size_t>(kMaxText) &&
          std::memchr(b, '\t', piece) == nullptr) {
        // The whole line in the buffer as it is shown.
        if (*q == 0x1A) return kBad;
        text = std::string_view(b, piece);
        cut = false;
        pos_ += piece;
        // The LF after a CR at the buffer's end is read over the line.
        if (*q == '\r' && q + 1 == e) {
          line_.assign(text);
          text = line_;
        }
        return End(*q) ? kLine : kBad;
      }
      const std::size_t room =
          static_cast<std::size_t>(kMaxText) + 1 - std::min(raw_.size(), std::size_t(kMaxText) + 1);
      raw_.append(b, std::min(piece, room));
      length += piece;
      pos_ += piece;
      if (q < e) {
        if (*q == 0x1A || !End(*q)) return kBad;
        break;
      }
    }
    Expand(cut);
    text = line_;
    return kLine;
  }
  std::uint64_t pos() const { return pos_; }

 private:
  // Past the line's end byte at pos_ (an LF after a CR with it).
  bool End(char c) {
    ++pos_;
    if (c != '\r' || pos_ >= limit_) return true;
    if (!Buffered() && !Load()) return false;
    if ((*buf_)[pos_ - bufAt_] == '\n') ++pos_;
    return true;
  }
  bool Buffered() const { return pos_ >= bufAt_ && pos_ < bufAt_ + bufLen_; }
  bool Load() {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf_->size(), limit_ - pos_));
    ssize_t n;
    do n = ::pread(fd_, buf_->data(), want, static_cast<off_t>(pos_));
    while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    bufAt_ = pos_;
    bufLen_ = static_cast<std::size_t>(n);
    return true;
  }
  // Inside a line already cut: a hole of the file holds no line end.
  void SkipHole() {
    const off_t data = ::lseek(fd_, static_cast<off_t>(pos_), SEEK_DATA);
    std::uint64_t to = pos_;
    if (data >= 0) to = static_cast<std::uint64_t>(data);
    else if (errno == ENXIO) to = limit_;
    if (to > pos_) {
      pos_ = std::min(to, limit_);
      bufAt_ = pos_;
      bufLen_ = 0;
    }
  }
  void Expand(bool& cut) {
    const std::size_t max = kMaxText;
    line_.clear();
    std::size_t i = 0;
    for (; i < raw_.size() && line_.size() < max; ++i) {
      if (raw_[i] != '\t') {
        line_.push_back(raw_[i]);
        continue;
      }
      line_.append(std::min((line_.size() / 8 + 1) * 8, max) - line_.size(), ' ');
    }
    cut = i < raw_.size();
  }

  int fd_;
  std::uint64_t pos_, limit_;
  std::vector<char>* buf_;
  std::uint64_t bufAt_ = 0;
  std::size_t bufLen_ = 0;
  std::string raw_, line_;
};

const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), z = _mm_set1_epi8(0x1A);
  const auto mask = [&](const char* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, z));
  };
  while (end - p >= 32) {
    const __m128i a = mask(p), b = mask(p + 16);
    if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) {
      const unsigned m =
          static_cast<unsigned>(_mm_movemask_epi8(a)) | static_cast<unsigned>(_mm_movemask_epi8(b)) << 16;
      return p + __builtin_ctz(m);
    }
    p += 32;
  }
#endif
  for (; p < end; ++p)
    if (*p == '\r' || *p == '\n' || *p == 0x1A) return p;
  return end;
}

LineStore::Created LineStore::Create(const std::string& swapName, std::size_t budgetBytes,
                                     const std::string& keep) {
  Created r;
  std::unique_ptr<LineStore> s(new LineStore());
  s->budget_ = budgetBytes;
  try {
    // Made once: what the readings of lines take does not come and go.
    s->fillBuffer_.resize(kReadBytes);
    s->scanBuffer_.resize(kReadBytes);
    s->pages_.reserve(std::max<std::size_t>(1, std::min<std::size_t>(budgetBytes / kPageBytes, 4096)));
  } catch (const std::bad_alloc&) {
    r.error = "Insufficient memory to allocate array";
    return r;
  }
  s->swapName_ = swapName;
  s->fd_ = OpenSwapFile(s->swapName_, keep);
  if (s->fd_ < 0) {
    s->swapName_.clear();  // not ours: never delete it
    r.error = "File creation error";
    return r;
  }
  if (budgetBytes < kPageBytes) {
    r.error = "Number of in-RAM pages less than 1";
    return r;  // the destructor removes the swap file again
  }
  r.store = std::move(s);
  return r;
}

LineStore::Created LineStore::Create(const std::vector<std::string>& swapNames, std::size_t budgetBytes,
                                     const std::string& keep) {
  Created r{nullptr, "File creation error"};
  for (const std::string& name : swapNames) {
    r = Create(name, budgetBytes, keep);
    // Only a place that cannot take the file sends it to the next one.
    if (r.store || r.error != "File creation error") break;
  }
  return r;
}

std::vector<std::string> SwapFallbacks(const std::function<const char*(const char*)>& environment) {
  std::vector<std::string> names;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* dir = environment(variable);
    if (dir == nullptr || dir[0] != '/') continue;
    std::string name = dir;
    if (name.back() != '/') name += '/';
    names.push_back(name + LineStore::kUniqueSwapName);
  }
  names.push_back(std::string("/tmp/") + LineStore::kUniqueSwapName);
  return names;
}

LineStore::~LineStore() { Dispose(); }

void LineStore::Dispose() {
  if (fd_ >= 0) {
    // Only while the name still names our file: another program may have
    // put its own there meanwhile. Removed before it is closed, what was
    // written is let go without being written out.
    struct stat mine, named;
    if (::fstat(fd_, &mine) == 0 && ::lstat(swapName_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
      ::unlink(swapName_.c_str());
    ::close(fd_);
    fd_ = -1;
  }
  if (file_ >= 0) {
    ::close(file_);
    file_ = -1;
  }
  pages_.clear();
  pageMemory_ = 0;
}

bool LineStore::Clear() {
  if (file_ >= 0) ::close(file_);
  file_ = -1;
  pageStart_.clear();
  lastNext_ = end_ = 0;
  lines_ = 0;
  pending_.clear();
  pages_.clear();
  pageMemory_ = 0;
  marks_.clear();
  texts_.clear();
  changed_ = told_ = false;
  const bool ok = fd_ < 0 || written_ == 0 || ::ftruncate(fd_, 0) == 0;
  swapEnd_ = written_ = 0;
  return ok;
}

bool LineStore::ReadFrom(int fd) {
  if (!Clear()) return false;
  file_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (file_ < 0) return false;
  // Nothing goes into the swap file now: it is given up at once.
  const int file = file_;
  file_ = -1;
  Dispose();
  file_ = file;
  return true;
}

void LineStore::ExtendLastLine(std::uint64_t next) {
  lastNext_ = next;
  end_ = std::max(end_, next);
}

bool LineStore::AppendLine(std::string_view bytes) {
  if (fd_ < 0 || lines_ >= kMaxLines) return false;
  bytes = bytes.substr(0, static_cast<std::size_t>(kMaxText) + 1);
  if (lines_ % kLinesPerPage == 0) pageStart_.push_back(swapEnd_);
  pending_.append(bytes);
  pending_.push_back('\n');
  swapEnd_ += bytes.size() + 1;
  ++lines_;
  lastNext_ = swapEnd_;
  return pending_.size() < (std::size_t{256} << 10) || Flush();
}

bool LineStore::Flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n =
        ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(written_ + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      writeFailed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += done;
  pending_.clear();
  return true;
}

std::uint64_t LineStore::NextPageStart(int page) const {
  return static_cast<std::size_t>(page) + 1 < pageStart_.size()
             ? pageStart_[static_cast<std::size_t>(page) + 1]
             : lastNext_;
}

bool LineStore::Fill(int page, int count, Page& into) {
  into.page = page;
  into.count = count;
  into.text.clear();
  into.at.assign(1, 0);
  into.cut.assign(static_cast<std::size_t>(count), false);
  if (file_ < 0 && !pending_.empty() && !Flush()) return false;
  // A page read whole ends where the next begins: a byte past that is
  // enough to tell lines that moved.
  const bool whole = count == std::min(kLinesPerPage, lines_ - page * kLinesPerPage);
  const std::uint64_t limit = whole ? std::min(End(), NextPageStart(page) + 1) : End();
  Reader r(Source(), pageStart_[static_cast<std::size_t>(page)], limit, fillBuffer_);
  bool bad = false;
  for (int i = 0; i < count && !bad; ++i) {
    std::string_view text;
    bool cut = false;
    if (r.Next(text, cut) != Reader::kLine) {
      bad = true;
      break;
    }
    into.text.append(text);
    into.at.push_back(static_cast<std::uint32_t>(into.text.size()));
    into.cut[static_cast<std::size_t>(i)] = cut;
  }
  // A page read whole ends where the next begins; else the lines moved.
  if (!bad && whole && r.pos() != NextPageStart(page)) bad = true;
  if (!bad) return true;
  if (file_ < 0) return false;
  // What no longer stands where the index has it shows as empty lines,
  // never as the text of others.
  changed_ = true;
  into.text.clear();
  into.at.assign(static_cast<std::size_t>(count) + 1, 0);
  into.cut.assign(static_cast<std::size_t>(count), false);
  return true;
}

const LineStore::Page* LineStore::PageOf(int page, int need) {
  Page* found = nullptr;
  // The page of the line before, most often.
  if (lastPage_ < pages_.size() && pages_[lastPage_].page == page) found = &pages_[lastPage_];
  for (std::size_t i = 0; found == nullptr && i < pages_.size(); ++i)
    if (pages_[i].page == page) found = &pages_[i];
  if (found != nullptr && found->count >= need) {
    found->used = ++clock_;
    lastPage_ = static_cast<std::size_t>(found - pages_.data());
    return found;
  }
  const int count = std::min(kLinesPerPage, lines_ - page * kLinesPerPage);
  if (found == nullptr) {
    // The least recently used pages make room, within the budget; the last
    // of them takes the new page in the memory it had.
    const auto lru = [this] {
      return std::min_element(pages_.begin(), pages_.end(),
                              [](const Page& a, const Page& b) { return a.used < b.used; });
    };
    while (pages_.size() > 1 && pageMemory_ + kPageBytes > budget_ + PageMemory(*lru())) {
      auto gone = lru();
      pageMemory_ -= std::min(pageMemory_, PageMemory(*gone));
      *gone = std::move(pages_.back());
      pages_.pop_back();
    }
    if (!pages_.empty() && (pageMemory_ + kPageBytes > budget_ || pages_.size() == pages_.capacity())) {
      found = &*lru();
      pageMemory_ -= std::min(pageMemory_, PageMemory(*found));
    } else {
      pages_.emplace_back();
      found = &pages_.back();
    }
  } else {
    pageMemory_ -= std::min(pageMemory_, PageMemory(*found));
  }
  if (!Fill(page, count, *found)) {
    found->page = -1;
    return nullptr;
  }
  pageMemory_ += PageMemory(*found);
  found->used = ++clock_;
  lastPage_ = static_cast<std::size_t>(found - pages_.data());
  return found;
}

bool LineStore::Read(int n, std::string& text) {
  text.clear();
  if (n < 1 || n > kMaxLines || Disposed()) return false;
  if (auto t = texts_.find(n); t != texts_.end()) {
    text = t->second;
    return true;
  }
  if (n > lines_) return true;
  const int i = (n - 1) % kLinesPerPage;
  const Page* p = PageOf((n - 1) / kLinesPerPage, i + 1);
  if (p == nullptr) return false;
  const std::size_t from = p->at[static_cast<std::size_t>(i)], to = p->at[static_cast<std::size_t>(i) + 1];
  text.assign(p->text, from, to - from);
  if (auto m = marks_.find(n); m != marks_.end()) text = WithMarker(text, m->second);
  return true;
}

bool LineStore::Cut(int n) {
  if (n < 1 || n > lines_ || texts_.count(n) != 0) return false;
  const int i = (n - 1) % kLinesPerPage;
  const Page* p = PageOf((n - 1) / kLinesPerPage, i + 1);
  return p != nullptr && p->cut[static_cast<std::size_t>(i)];
}

bool LineStore::Write(int n, std::string_view text) {
  if (n < 1 || n > kMaxLines || Disposed()) return false;
  text = text.substr(0, static_cast<std::size_t>(kMaxText) + 1);
  if (n <= lines_ && texts_.count(n) == 0) {
    const int i = (n - 1) % kLinesPerPage;
    const Page* p = PageOf((n - 1) / kLinesPerPage, i + 1);
    if (p == nullptr) return false;
    const std::size_t from = p->at[static_cast<std::size_t>(i)], to = p->at[static_cast<std::size_t>(i) + 1];
    const std::string_view own(p->text.data() + from, to - from);
    // The line's own text with another marker: only the marker is kept.
    if (WithoutMarker(text) == WithoutMarker(own)) {
      if (MarkerOf(text) == MarkerOf(own)) marks_.erase(n);
      else marks_[n] = MarkerOf(text);
      return true;
    }
  }
  marks_.erase(n);
  texts_[n] = std::string(text);
  return true;
}

int LineStore::Scan(int first, int last, const std::function<bool(int, std::string_view)>& use, bool& ok) {
  ok = true;
  first = std::max(first, 1);
  const int lastText = std::min(last, lines_);
  int n = first;
  if (n <= lastText) {
    if (file_ < 0 && !pending_.empty() && !Flush()) {
      ok = false;
      return 0;
    }
    const int firstPage = (n - 1) / kLinesPerPage;
    Reader r(Source(), pageStart_[static_cast<std::size_t>(firstPage)], End(), scanBuffer_);
    std::string override;
    for (int k = firstPage * kLinesPerPage + 1; k <= lastText; ++k) {
      std::string_view text;
      bool cut = false;
      // Each page begins where the index has it; a page that does not is
      // read again from there (what it shows is checked by the caller).
      if ((k - 1) % kLinesPerPage == 0 &&
          r.pos() != pageStart_[static_cast<std::size_t>((k - 1) / kLinesPerPage)])
        r = Reader(Source(), pageStart_[static_cast<std::size_t>((k - 1) / kLinesPerPage)], End(),
                   scanBuffer_);
      const auto got = r.Next(text, cut);
      if (got != Reader::kLine) {
        if (file_ < 0) {
          ok = false;
          return 0;
        }
        changed_ = true;
        text = {};
      }
      if (k < first) continue;
      if (!marks_.empty() || !texts_.empty()) {
        if (marks_.count(k) != 0 || texts_.count(k) != 0) {
          if (!Read(k, override)) {
            ok = false;
            return 0;
          }
          text = override;
        }
      }
      if (use(k, text)) return k;
    }
    n = lastText + 1;
  }
  // Lines written beside the text.
  std::string text;
  for (const auto& [k, t] : texts_)
    if (k >= n && k <= last && use(k, t)) return k;
  return 0;
}

long LineStore::ReadText(std::uint64_t at, char* into, std::size_t size) {
  if (Disposed() || (file_ < 0 && !pending_.empty() && !Flush())) return -1;
  if (at >= End()) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, End() - at));
  ssize_t n;
  do n = ::pread(Source(), into, size, static_cast<off_t>(at));
  while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool LineStore::ReadText(std::uint64_t at, std::size_t size, std::string_view& bytes) {
  if (textBuffer_.size() < size) textBuffer_.resize(size);
  const long got = ReadText(at, textBuffer_.data(), size);
  if (got < 0) return false;
  bytes = std::string_view(textBuffer_.data(), static_cast<std::size_t>(got));
  return true;
}

std::vector<int> LineStore::WrittenLines(int first, int last) const {
  std::vector<int> lines;
  for (auto t = texts_.lower_bound(first); t != texts_.end() && t->first <= last; ++t)
    lines.push_back(t->first);
  return lines;
}

bool LineStore::TakeChanged() {
  if (!changed_ || told_) return false;
  told_ = true;
  return true;
}

Marker MarkerOf(std::string_view stored) {
  if (stored.empty()) return Marker::None;
  switch (static_cast<std::uint8_t>(stored[0])) {
    case MarkQueued: return Marker::Queued;
    case MarkRequested: return Marker::Requested;
    default: return Marker::None;
  }
}

std::string_view WithoutMarker(std::string_view stored) {
  return MarkerOf(stored) == Marker::None ? stored : stored.substr(1);
}

std::string WithMarker(std::string_view stored, Marker m) {
  std::string line;
  if (m == Marker::Queued) line.push_back(static_cast<char>(MarkQueued));
  if (m == Marker::Requested) line.push_back(static_cast<char>(MarkRequested));
  line += WithoutMarker(stored);
  return line;
}

void WriteStoredLine(LineStore& store, int n, std::string_view text) {
  if (!store.Write(n, text)) throw base::FatalCondition{"Error while writing to swap file"};
}

std::string ReadStoredLine(LineStore& store, int n) {
  std::string s;
  if (!store.Read(n, s))
    throw base::FatalCondition{store.writeFailed() ? "Error while writing to swap file"
                                                   : "Error while reading from swap file"};
  return s;
}

}  // namespace viewer
