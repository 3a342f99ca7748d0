#include "viewer/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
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

void TextLoader::Finish() {
  while (!done_) done_ = !Block();
  if (kept_) std::rethrow_exception(kept_);
  RedrawPage(v_);
}

bool TextLoader::Take(const char* text, std::size_t size) {
  ViewState& s = v_.view;
  std::uint8_t* rec = v_.store.WritableRecord(s.LineCount + 1);
  if (rec == nullptr) throw base::FatalCondition{"Error while writing to swap file"};
  // Each byte shows as at least one character, so the 78 stored ones come
  // from the first 78 bytes at most.
  const std::size_t n = std::min<std::size_t>(size, LineStore::kMaxText);
  char* out = reinterpret_cast<char*>(rec + 1);
  std::size_t len = n;
  if (std::memchr(text, '\t', n) == nullptr) {
    std::memcpy(out, text, n);
  } else {
    // Tabs every 8.
    len = 0;
    for (std::size_t i = 0; i < n && len < LineStore::kMaxText; ++i) {
      if (text[i] != '\t') {
        out[len++] = text[i];
        continue;
      }
      const std::size_t next = std::min<std::size_t>((len / 8 + 1) * 8, LineStore::kMaxText);
      std::memset(out + len, ' ', next - len);
      len = next;
    }
  }
  rec[0] = static_cast<std::uint8_t>(len);
  if (lookForAddress_ && !addressFound_) {
    if (auto found = DetectAddress(std::string_view(out, len))) {
      foundAddressText_ = *found;
      addressFound_ = true;
    }
  }
  return ++s.LineCount < LineStore::kMaxLines;
}

void TextLoader::NoteCut(const char* from, const char* to, bool ended, bool afterCr) {
  if (afterCr && from < to && *from == '\n') {
    ++from;
    afterCr = false;
  }
  bool more = from < to;
  if (!more && !ended) {
    // A byte more from the source, past the LF of the last line's CR,
    // says whether the text went on.
    char c = 0;
    const auto readOne = [&] {
      long n;
      while ((n = read_(&c, 1)) < 0 && errno == EINTR) base::ThrowIfStopped();
      return n;
    };
    long n = readOne();
    if (afterCr && n == 1 && c == '\n') n = readOne();
    more = n > 0 && c != 0x1A;
  }
  v_.view.TextCut = more;
}

void TextLoader::Carry(const char* from, const char* to) {
  if (carry_.size() < LineStore::kMaxText)
    carry_.append(from, std::min<std::size_t>(static_cast<std::size_t>(to - from),
                                              LineStore::kMaxText - carry_.size()));
}

bool TextLoader::EndOpenLine() {
  if (inLine_) Take(carry_.data(), carry_.size());
  inLine_ = false;
  return false;
}

bool TextLoader::Block() {
  base::ThrowIfStopped();
  const std::uint64_t bound = v_.view.TextLimit;
  if (total_ >= bound) {
    NoteCut(nullptr, nullptr, false, skipLf_);
    return EndOpenLine();
  }
  const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), bound - total_));
  long n;
  while ((n = read_(block_.data(), cap)) < 0) {
    // A read blocked on a pipe returns on any signal; only a stop signal ends it.
    if (errno != EINTR) throw base::FatalCondition{"Error while trying to read file", "", errno};
    base::ThrowIfStopped();
  }
  if (n == 0) return EndOpenLine();
  total_ += static_cast<std::uint64_t>(n);
  const char* p = block_.data();
  const char* const end = p + n;
  if (skipLf_) {
    skipLf_ = false;
    if (*p == '\n') ++p;
  }
  // Ctrl-Z ends the text: what lies after it is never looked at.
  const char* const z = static_cast<const char*>(std::memchr(p, 0x1A, static_cast<std::size_t>(end - p)));
  const char* const limit = z != nullptr ? z : end;
  // A line ends at CR (an LF right after it belongs to it) or, as Linux
  // tools write lists, at a lone LF. Each is looked for once per block
  // position, so a block without the one costs no rescan per line.
  const char* cr = nullptr;
  const char* lf = nullptr;
  const auto next = [&](const char*& at, char c) {
    if (at != nullptr && at >= p) return;
    const void* found = std::memchr(p, c, static_cast<std::size_t>(limit - p));
    at = found != nullptr ? static_cast<const char*>(found) : limit;
  };
  for (;;) {
    if (p == limit) {
      if (z == nullptr) return true;
      return EndOpenLine();
    }
    inLine_ = true;
    next(cr, '\r');
    next(lf, '\n');
    const char* eol = std::min(cr, lf);
    if (eol == limit) {
      Carry(p, limit);
      p = limit;
      continue;
    }
    bool more;
    if (carry_.empty()) {
      more = Take(p, static_cast<std::size_t>(eol - p));
    } else {
      Carry(p, eol);
      more = Take(carry_.data(), carry_.size());
      carry_.clear();
    }
    inLine_ = false;
    const bool byCr = eol == cr;
    p = eol + 1;
    if (!more) {
      NoteCut(p, limit, z != nullptr, byCr);
      return false;
    }
    if (!byCr) continue;
    if (p == end) {
      skipLf_ = true;
      return true;
    }
    if (*p == '\n') ++p;
  }
}

void LoadText(Viewer& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText) {
  TextLoader loader(v, read, addressFound, foundAddressText);
  loader.Finish();
}

EarlyFileLoad::EarlyFileLoad(int fd, std::string name, Viewer& v, bool& addressFound,
                             std::string& foundAddressText)
    : fd_(fd),
      name_(std::move(name)),
      loader_(
          v, [fd](char* buf, std::size_t cap) { return static_cast<long>(::read(fd, buf, cap)); },
          addressFound, foundAddressText) {}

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
  return std::unique_ptr<EarlyFileLoad>(new EarlyFileLoad(fd, fileName, v, addressFound, foundAddressText));
}

void EarlyFileLoad::Finish() {
  try {
    loader_.Finish();
  } catch (base::FatalCondition& f) {
    if (f.file.empty()) f.file = name_;
    throw;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw base::FatalCondition{"Error while trying to close file", name_, errno};
}

std::unique_ptr<EarlyFileLoad> EarlyFileLoad::Open(Viewer& v, const std::string& fileName, bool& addressFound,
                                                   std::string& foundAddressText,
                                                   std::string& viewedFileName) {
  // Linux names are case-sensitive: the file is opened by the name as typed.
  viewedFileName = fileName.substr(0, kViewedNameMax);
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::FatalCondition{"Error while trying to open file", fileName, errno};
  std::unique_ptr<EarlyFileLoad> load(new EarlyFileLoad(fd, fileName, v, addressFound, foundAddressText));
  // The size is asked for and not used; a pipe has none and is read all the same.
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0 ? errno != ESPIPE : ::lseek(fd, 0, SEEK_END) < 0 || ::lseek(fd, here, SEEK_SET) < 0)
    throw base::FatalCondition{"Error while trying to read file", fileName, errno};
  return load;
}

void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound, std::string& foundAddressText,
              std::string& viewedFileName) {
  EarlyFileLoad::Open(v, fileName, addressFound, foundAddressText, viewedFileName)->Finish();
}

}  // namespace viewer
