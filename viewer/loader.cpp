#include "viewer/loader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "base/stop.h"
#include "base/text.h"
#include "config/textreader.h"
#include "fido/address.h"

namespace viewer {

namespace {
constexpr std::size_t kViewedNameMax = 64;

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

void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound,
              std::string& foundAddressText, std::string& viewedFileName) {
  // Linux names are case-sensitive: the file is opened by the name as typed.
  viewedFileName = fileName.substr(0, kViewedNameMax);
  ViewState& s = v.view;
  s.LeftColumn = 1;
  s.TopLine = 1;
  s.LineCount = 0;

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

  config::TextReader reader(fd, 8192);
  std::string line;
  while (s.LineCount < LineStore::kRecords) {
    const auto r = reader.ReadLine(line);
    if (r == config::TextReader::Result::End) break;
    if (r == config::TextReader::Result::Error)
      throw base::FatalCondition{"Error while trying to read file"};
    // Most lines have no tab: they are stored as they are, cut to 78.
    std::string expanded;
    std::string_view stored = std::string_view(line).substr(0, LineStore::kMaxText);
    if (line.find('\t') != std::string::npos) stored = expanded = StoredLineOf(line);
    WriteStoredLine(v.store, s.LineCount + 1, stored);
    if (!addressFound && !v.bbs.FromList) {
      if (auto found = DetectAddress(stored)) {
        foundAddressText = *found;
        addressFound = true;
      }
    }
    ++s.LineCount;
  }
  closer.closed = true;
  if (::close(fd) != 0) throw base::FatalCondition{"Error while trying to close file"};
  RedrawPage(v);
}

}  // namespace viewer
