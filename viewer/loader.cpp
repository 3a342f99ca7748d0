#include "viewer/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

#include "base/stop.h"
#include "base/text.h"
#include "config/textreader.h"
#include "fido/address.h"
#include "ui/terminal.h"

namespace viewer {

namespace {
constexpr std::size_t kViewedNameMax = 64;
// Large reads: few system calls, and a stop signal is seen within one.
constexpr std::size_t kBlockBytes = 256 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string StoredLineOf(std::string_view textLine) {
  std::string s = textLine.find('\t') == std::string_view::npos
                      ? std::string(textLine.substr(0, LineStore::kMaxText))
                      : base::ExpandTabs(textLine, 8, 255);
  if (s.size() > LineStore::kMaxText) s.resize(LineStore::kMaxText);
  return s;
}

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

void LoadText(Viewer& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText) {
  ViewState& s = v.view;
  s.LeftColumn = 1;
  s.TopLine = 1;
  s.LineCount = 0;

  const bool lookForAddress = !v.bbs.FromList;
  // One line into its record; false once the store is full.
  auto take = [&](std::string_view line) {
    // A line keeps its first 255 bytes; the stored text is cut to 78, so
    // tabs count only when one lies in what is kept.
    if (line.size() > config::TextReader::kMaxLine) line = line.substr(0, config::TextReader::kMaxLine);
    std::string expanded;
    std::string_view stored = line.substr(0, LineStore::kMaxText);
    if (std::memchr(stored.data(), '\t', stored.size()) != nullptr) stored = expanded = StoredLineOf(line);
    WriteStoredLine(v.store, s.LineCount + 1, stored);
    if (lookForAddress && !addressFound) {
      if (auto found = DetectAddress(stored)) {
        foundAddressText = *found;
        addressFound = true;
      }
    }
    return ++s.LineCount < LineStore::kRecords;
  };

  std::vector<char> block(kBlockBytes);
  std::string carry;     // a line begun in an earlier block (at most 255 bytes)
  bool inLine = false;   // a line has begun and not ended
  bool skipLf = false;   // the last block ended with the CR of a line
  bool more = true;      // neither Ctrl-Z nor the line cap reached
  std::uint64_t total = 0;
  while (more && total < kMaxTextBytes) {
    if (const int sig = ui::StopSignal()) throw ui::Interrupted{sig};
    const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), kMaxTextBytes - total));
    const long n = read(block.data(), cap);
    if (n < 0) {
      // A read blocked on a pipe returns on any signal; only a stop signal ends it.
      if (errno == EINTR) continue;
      throw base::FatalCondition{"Error while trying to read file"};
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    const char* p = block.data();
    const char* const end = p + n;
    if (skipLf) {
      skipLf = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      if (!inLine) {
        if (*p == 0x1A) {
          more = false;
          break;
        }
        inLine = true;
      }
      const char* stop = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
      if (stop == nullptr) stop = end;
      if (const void* z = std::memchr(p, 0x1A, static_cast<std::size_t>(stop - p))) stop = static_cast<const char*>(z);
      const std::size_t piece = static_cast<std::size_t>(stop - p);
      if (stop == end) {
        if (carry.size() < config::TextReader::kMaxLine)
          carry.append(p, std::min(piece, config::TextReader::kMaxLine - carry.size()));
        break;
      }
      inLine = false;
      if (carry.empty()) {
        more = take(std::string_view(p, piece));
      } else {
        if (carry.size() < config::TextReader::kMaxLine)
          carry.append(p, std::min(piece, config::TextReader::kMaxLine - carry.size()));
        more = take(carry);
        carry.clear();
      }
      if (*stop == 0x1A) more = false;
      if (!more) break;
      p = stop + 1;
      if (p == end) skipLf = true;
      else if (*p == '\n') ++p;
    }
  }
  // The last line without a line end (or cut where the reading stopped).
  if (more && inLine) take(carry);
  RedrawPage(v);
}

void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound,
              std::string& foundAddressText, std::string& viewedFileName) {
  // Linux names are case-sensitive: the file is opened by the name as typed.
  viewedFileName = fileName.substr(0, kViewedNameMax);
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::FatalCondition{"Error while trying to open file"};
  struct Closer {
    int fd;
    bool closed = false;
    ~Closer() { if (!closed) ::close(fd); }
  } closer{fd};
  // The size is asked for and not used; a pipe has none and is read all the same.
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0 ? errno != ESPIPE
               : ::lseek(fd, 0, SEEK_END) < 0 || ::lseek(fd, here, SEEK_SET) < 0)
    throw base::FatalCondition{"Error while trying to read file"};

  LoadText(v, [fd](char* buf, std::size_t cap) { return static_cast<long>(::read(fd, buf, cap)); },
           addressFound, foundAddressText);
  closer.closed = true;
  if (::close(fd) != 0) throw base::FatalCondition{"Error while trying to close file"};
}

}  // namespace viewer
