#include "viewer/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/address.h"

namespace viewer {

namespace {
// Large reads: few system calls, and a stop signal is seen within one.
constexpr std::size_t kBlockBytes = 256 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::string> DetectAddress(std::string_view line) {
  if (line.find(':') == std::string_view::npos) return std::nullopt;
  std::string w(line);
  std::size_t c = w.find(':');
  while (c != std::string::npos) {
    // Slashes before the colon do not count.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < c; ++i)
      if (w[i] != '/') w[keep++] = w[i];
    w.erase(keep, c - keep);
    c = keep;
    const std::size_t d = w.find('/');
    if (d != std::string::npos && d - c < 6) {
      std::size_t s = c;
      while (s > 0 && IsDigit(w[s - 1])) --s;
      std::size_t e = d;
      while (e < w.size() && (IsDigit(w[e]) || w[e] == '.' || w[e] == '/')) ++e;
      std::string candidate = w.substr(s, e - s);
      const fido::FidoAddress a = fido::ParseAddress(candidate);
      if (a.Zone != 0 && a.Net != 0 && a.Node != 0) return candidate;
    }
    w.erase(c, 1);
    c = w.find(':');
  }
  return std::nullopt;
}

TextLoader::TextLoader(Viewer& v, ReadBlock read, bool& addressFound, std::string& foundAddressText)
    : v_(v),
      read_(std::move(read)),
      addressFound_(addressFound),
      foundAddressText_(foundAddressText),
      lookForAddress_(!v.bbs.FromList),
      block_(kBlockBytes) {
  ViewState& s = v_.view;
  s.LeftColumn = 1;
  s.TopLine = 1;
  s.LineCount = 0;
  s.TextCut = false;
  cap_ = std::min(s.LineCap, LineStore::kMaxLines);
  if (!v_.store.Clear()) throw base::FatalCondition{"Error while writing to swap file"};
}

TextLoader::TextLoader(Viewer& v, int fd, bool& addressFound, std::string& foundAddressText)
    : v_(v),
      fd_(fd),
      addressFound_(addressFound),
      foundAddressText_(foundAddressText),
      lookForAddress_(!v.bbs.FromList),
      block_(kBlockBytes) {
  ViewState& s = v_.view;
  s.LeftColumn = 1;
  s.TopLine = 1;
  s.LineCount = 0;
  s.TextCut = false;
  cap_ = std::min(s.LineCap, LineStore::kMaxLines);
  if (!v_.store.ReadFrom(fd)) throw base::FatalCondition{"Error while trying to read file"};
}

bool TextLoader::Step(std::chrono::steady_clock::time_point until) {
  if (done_) return true;
  try {
    do done_ = !Block();
    while (!done_ && std::chrono::steady_clock::now() < until);
  } catch (...) {
    // Kept for Finish, so that the frame around the load can be completed first.
    kept_ = std::current_exception();
    done_ = true;
  }
  return done_;
}

void TextLoader::Finish(bool draw) {
  while (!done_) done_ = !Block();
  if (kept_) std::rethrow_exception(kept_);
  if (draw) RedrawPage(v_);
}

long TextLoader::ReadSome(char* buf, std::size_t cap) {
  if (fd_ < 0) return read_(buf, cap);
  return static_cast<long>(::pread(fd_, buf, cap, static_cast<off_t>(total_)));
}

bool TextLoader::EndLine(const char* from, const char* to, std::uint64_t next, bool colon) {
  std::string_view bytes;
  if (!inLine_ || !Carrying()) {
    bytes = std::string_view(from, static_cast<std::size_t>(to - from));
    if (!Carrying() && inLine_) bytes = {};
  } else {
    if (from != to) Carry(from, to);
    bytes = carry_;
  }
  if (fd_ < 0) {
    if (!v_.store.AppendLine(bytes)) throw base::FatalCondition{"Error while writing to swap file"};
  } else {
    v_.store.AddFileLine(lineStart_, next);
    lineStart_ = next;
  }
  if (colon && lookForAddress_ && !addressFound_ && !bytes.empty() &&
      std::memchr(bytes.data(), ':', bytes.size()) != nullptr) {
    // The line as it is shown: tabs every 8, cut to a line's length.
    const std::string shown = base::ExpandTabs(bytes.substr(0, LineStore::kMaxText), 8, LineStore::kMaxText);
    if (auto found = DetectAddress(shown)) {
      foundAddressText_ = *found;
      addressFound_ = true;
    }
  }
  carry_.clear();
  inLine_ = false;
  return ++v_.view.LineCount < cap_;
}

void TextLoader::NoteCut(const char* from, const char* to, bool ended, bool afterCr) {
  if (afterCr && from < to && *from == '\n') {
    ++from;
    afterCr = false;
  }
  // A Ctrl-Z right there ends the text as the cap does.
  bool more = from < to && *from != 0x1A;
  if (from == to && !ended) {
    // A byte more from the source, past the LF of the last line's CR,
    // says whether the text went on.
    char c = 0;
    const auto readOne = [&] {
      long n;
      while ((n = ReadSome(&c, 1)) < 0 && errno == EINTR) base::ThrowIfStopped();
      if (n > 0) total_ += static_cast<std::uint64_t>(n);
      return n;
    };
    long n = readOne();
    if (afterCr && n == 1 && c == '\n') n = readOne();
    more = n > 0 && c != 0x1A;
  }
  v_.view.TextCut = more;
}

void TextLoader::Carry(const char* from, const char* to) {
  constexpr std::size_t kKeep = LineStore::kMaxText + 1;
  if (carry_.size() < kKeep)
    carry_.append(from, std::min<std::size_t>(static_cast<std::size_t>(to - from), kKeep - carry_.size()));
}

bool TextLoader::EndOpenLine() {
  if (inLine_) EndLine(nullptr, nullptr, total_, true);
  if (fd_ >= 0) v_.store.SetFileEnd(total_);
  inLine_ = false;
  return false;
}

bool TextLoader::Block() {
  base::ThrowIfStopped();
  const std::uint64_t bound = fd_ < 0 ? v_.view.TextLimit : ~std::uint64_t{0};
  if (total_ >= bound) {
    NoteCut(nullptr, nullptr, false, skipLf_);
    return EndOpenLine();
  }
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), bound - total_));
  long n;
  while ((n = ReadSome(block_.data(), cap)) < 0) {
    // A read blocked on a pipe returns on any signal; only a stop signal ends it.
    if (errno != EINTR) throw base::FatalCondition{"Error while trying to read file"};
    base::ThrowIfStopped();
  }
  if (n == 0) return EndOpenLine();
  blockAt_ = total_;
  total_ += static_cast<std::uint64_t>(n);
  const char* const begin = block_.data();
  const char* p = begin;
  const char* const end = p + n;
  const auto at = [&](const char* q) { return blockAt_ + static_cast<std::uint64_t>(q - begin); };
  if (skipLf_) {
    skipLf_ = false;
    if (*p == '\n') {
      ++p;
      if (fd_ >= 0) {
        lineStart_ = at(p);
        v_.store.ExtendLastLine(lineStart_);
      }
    }
  }
  bool found = false;
  // Where the next colon lies, looked for once per place: only a line with
  // one can hold an address.
  const bool looking = lookForAddress_ && !addressFound_;
  const char* colon = looking ? nullptr : end;
  const auto colonBefore = [&](const char* from, const char* to) {
    if (colon == nullptr || (colon < from && colon != end)) {
      const void* c = std::memchr(from, ':', static_cast<std::size_t>(end - from));
      colon = c != nullptr ? static_cast<const char*>(c) : end;
    }
    return colon < to || (inLine_ && carry_.find(':') != std::string::npos);
  };
  for (;;) {
    const char* q = FindLineEnd(p, end);
    if (q == end) {
      if (p < end) {
        if (Carrying()) Carry(p, end);
        inLine_ = true;
      }
      break;
    }
    found = true;
    if (*q == 0x1A) {
      // Ctrl-Z ends the text: what lies after it is never looked at.
      if (inLine_ || q > p) EndLine(p, q, at(q), looking && colonBefore(p, q));
      if (fd_ >= 0) v_.store.SetFileEnd(at(q));
      return false;
    }
    const bool byCr = *q == '\r';
    const char* next = q + 1;
    const bool lfToCome = byCr && next == end;
    if (byCr && next < end && *next == '\n') ++next;
    if (!EndLine(p, q, at(next), looking && !addressFound_ && colonBefore(p, q))) {
      NoteCut(next, end, false, lfToCome);
      if (fd_ >= 0) v_.store.SetFileEnd(at(next));
      return false;
    }
    p = next;
    if (lfToCome) {
      skipLf_ = true;
      break;
    }
  }
  if (fd_ >= 0) {
    v_.store.SetFileEnd(total_);
    // A block of one line's middle: a hole after it holds no line end.
    if (!found && inLine_) {
      const off_t data = ::lseek(fd_, static_cast<off_t>(total_), SEEK_DATA);
      if (data > static_cast<off_t>(total_)) total_ = static_cast<std::uint64_t>(data);
      else if (data < 0 && errno == ENXIO) {
        struct stat st;
        if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > total_)
          total_ = static_cast<std::uint64_t>(st.st_size);
      }
    }
  }
  return true;
}

void LoadText(Viewer& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText) {
  TextLoader loader(v, read, addressFound, foundAddressText);
  loader.Finish();
}

EarlyFileLoad::EarlyFileLoad(int fd, Viewer& v, bool& addressFound, std::string& foundAddressText) : fd_(fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    loader_ = std::make_unique<TextLoader>(v, fd, addressFound, foundAddressText);
  else
    loader_ = std::make_unique<TextLoader>(
        v, [fd](char* buf, std::size_t cap) { return static_cast<long>(::read(fd, buf, cap)); }, addressFound,
        foundAddressText);
}

EarlyFileLoad::~EarlyFileLoad() {
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<EarlyFileLoad> EarlyFileLoad::Begin(Viewer& v, const std::string& fileName,
                                                    bool& addressFound, std::string& foundAddressText,
                                                    std::string& viewedFileName) {
  // Only a regular file is opened here. A FIFO is not even opened: that
  // would let a waiting writer go on, to a reader about to close again.
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Without waiting, should the name have become a FIFO since.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  viewedFileName = fileName.substr(0, kViewedNameMax);
  return std::unique_ptr<EarlyFileLoad>(new EarlyFileLoad(fd, v, addressFound, foundAddressText));
}

void EarlyFileLoad::Finish() {
  loader_->Finish();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw base::FatalCondition{"Error while trying to close file"};
}

std::unique_ptr<EarlyFileLoad> EarlyFileLoad::Open(Viewer& v, const std::string& fileName, bool& addressFound,
                                                   std::string& foundAddressText,
                                                   std::string& viewedFileName) {
  // Linux names are case-sensitive: the file is opened by the name as typed.
  viewedFileName = fileName.substr(0, kViewedNameMax);
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::FatalCondition{"Error while trying to open file"};
  std::unique_ptr<EarlyFileLoad> load(new EarlyFileLoad(fd, v, addressFound, foundAddressText));
  // The size is asked for and not used; a pipe has none and is read all the same.
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0 ? errno != ESPIPE : ::lseek(fd, 0, SEEK_END) < 0 || ::lseek(fd, here, SEEK_SET) < 0)
    throw base::FatalCondition{"Error while trying to read file"};
  return load;
}

void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound, std::string& foundAddressText,
              std::string& viewedFileName) {
  EarlyFileLoad::Open(v, fileName, addressFound, foundAddressText, viewedFileName)->Finish();
}

}  // namespace viewer
