#include "mailer/binkdconfig.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <utility>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/text.h"

namespace mailer {

namespace {

constexpr int kMaxIncludeDepth = 16;
// The whole configuration with its includes: binkd's own is a few files of
// a few KiB; a tree of includes never reads without end.
constexpr int kMaxFiles = 256;
constexpr std::size_t kMaxBytes = 4u << 20;
// A word of the file quoted in an error line, and a place named there,
// cut where they are long: the error stays one line of sane length.
constexpr std::size_t kMaxQuoted = 64;
constexpr std::size_t kMaxShown = 256;
// binkd keeps a time in an int of seconds and refuses one past it.
constexpr long long kMaxSeconds = 2147483647;

std::string Quoted(std::string_view word, std::size_t most = kMaxQuoted) {
  if (word.size() <= most) return std::string(word);
  return std::string(word.substr(0, most)) + "...";
}
std::string Shown(std::string_view place) { return Quoted(place, kMaxShown); }

// binkd takes a relative place from its own current directory, which we
// cannot know.
bool Relative(const std::string& place) { return place.empty() || place.front() != '/'; }

// binkd's files are small: read within the bound of our own files, never
// waiting on a FIFO.
base::OwnFile ReadWhole(const std::string& name) {
  base::OwnFile f = base::ReadOwnFile(name);
  const bool denied = f.status == base::OwnFile::Status::NotOpen && f.error == EACCES;
  if (f.status != base::OwnFile::Status::Read && !denied)
    throw BinkdConfigError{base::OwnFileProblem(Shown(name), f)};
  return f;
}

// The words of a line as binkd splits them: blanks between, "..." holds
// blanks, a word starting with "#" ends the line.
std::vector<std::string> LineWords(std::string_view line) {
  // A CR counts as a blank, so CR LF files read the same. Quotes and "#" matter only at the start
  // of a word: a#b is one word, and "a"b gives two. An empty pair of quotes gives an empty word,
  // so callers cannot assume that a word has a first byte.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i == line.size() || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        // A backslash takes the next byte as it is, so a quote can stand inside a quoted word.
        // Outside quotes it is an ordinary byte.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word += line[i++];
      }
      // Steps over the closing quote; a word left open simply ends with the line.
      if (i < line.size()) ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// An address as binkd writes it: [[zone:]net/]node[.point][@domain]. The
// parts left out stay 0 (`given` says how many of zone and net were).
struct RawAddress {
  fido::FidoAddress a;
  bool zoneGiven = false, netGiven = false;
};

// Cuts the text from both ends inwards: 2:240/5.1@fidonet loses its domain first, then zone 2, net
// 240, and leaves 5.1 for node and point. With the domain gone, the searches for ":" and "/"
// cannot hit a byte of it. A part that is present but no number refuses the whole address.
std::optional<RawAddress> ReadAddress(std::string_view text) {
  RawAddress r;
  const std::size_t at = text.find('@');
  if (at != std::string_view::npos) {
    r.a.Domain = std::string(text.substr(at + 1));
    if (r.a.Domain.empty()) return std::nullopt;
    text = text.substr(0, at);
  }
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    auto zone = fido::ParseDecimal(text.substr(0, colon));
    if (!zone) return std::nullopt;
    r.a.Zone = *zone;
    r.zoneGiven = true;
    text = text.substr(colon + 1);
  }
  const std::size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    auto net = fido::ParseDecimal(text.substr(0, slash));
    if (!net) return std::nullopt;
    r.a.Net = *net;
    r.netGiven = true;
    text = text.substr(slash + 1);
  } else if (r.zoneGiven) {
    // A zone needs its net: 2:5 is refused, while 240/5 and 5 are taken and completed later.
    return std::nullopt;
  }
  const std::size_t dot = text.find('.');
  // Without a dot the length is npos, and the whole rest is the node.
  auto node = fido::ParseDecimal(text.substr(0, dot));
  if (!node) return std::nullopt;
  r.a.Node = *node;
  if (dot != std::string_view::npos) {
    auto point = fido::ParseDecimal(text.substr(dot + 1));
    if (!point) return std::nullopt;
    r.a.Point = *point;
  }
  return r;
}

struct Reader {
  BinkdConfig c;
  std::vector<RawAddress> addresses, nodes;
  std::vector<bool> nodePasswords;   // beside `nodes`
  std::vector<std::string> reading;  // the include chain
  std::vector<std::string> done;     // every file read, read only once
  std::size_t bytes = 0;

  [[noreturn]] static void Fail(const std::string& file, int line, const std::string& what) {
    throw BinkdConfigError{Shown(file) + ": line " + std::to_string(line) + ": " + what};
  }

  static std::string Resolve(const std::string& from, const std::string& name) {
    if (name.empty() || name.front() == '/') return name;
    return std::string(base::DirectoryOf(from)) + name;
  }

  void File(const std::string& name, const std::string& from, int fromLine) {
    for (const std::string& r : reading)
      if (r == name) Fail(from, fromLine, "include " + Shown(name) + " includes itself");
    if (static_cast<int>(reading.size()) >= kMaxIncludeDepth)
      Fail(from, fromLine, "includes nested too deep");
    const std::string same = std::filesystem::path(name).lexically_normal().string();
    for (const std::string& d : done)
      if (d == same) return;
    if (static_cast<int>(done.size()) >= kMaxFiles)
      Fail(
          from, fromLine,
          "include " + Shown(name) + ": more than " + std::to_string(kMaxFiles) + " files with the includes");
    done.push_back(same);
    base::OwnFile f = ReadWhole(name);
    if (f.status != base::OwnFile::Status::Read) {
      if (reading.empty()) throw BinkdConfigError{base::OwnFileProblem(Shown(name), f)};
      c.unread.push_back(name);
      return;
    }
    const std::string text = std::move(f.text);
    bytes += text.size();
    if (bytes > kMaxBytes)
      Fail(from, fromLine,
           "include " + Shown(name) + ": more than " + std::to_string(kMaxBytes >> 20) +
               " MiB with the includes");
    c.files.push_back(name);
    reading.push_back(name);
    int number = 0;
    std::size_t i = 0;
    while (i <= text.size()) {
      std::size_t end = text.find('\n', i);
      if (end == std::string::npos) end = text.size();
      ++number;
      Line(name, number, LineWords(std::string_view(text).substr(i, end - i)));
      i = end + 1;
    }
    reading.pop_back();
  }

  void Line(const std::string& file, int number, const std::vector<std::string>& w) {
    if (w.empty()) return;
    const std::string key = base::FoldLower(w[0]);
    if (key == "include") {
      if (w.size() != 2) Fail(file, number, "include FILE expected");
      if (w[1].size() >= PATH_MAX) Fail(file, number, "include \"" + Quoted(w[1]) + "\": File name too long");
      File(Resolve(file, w[1]), file, number);
    } else if (key == "domain") {
      Domain(file, number, w);
    } else if (key == "address") {
      for (std::size_t k = 1; k < w.size(); ++k) {
        auto a = ReadAddress(w[k]);
        if (!a) Fail(file, number, "\"" + Quoted(w[k]) + "\" is no address");
        addresses.push_back(*a);
      }
    } else if (key == "node") {
      // node [-options] ADDRESS [hosts [password [flavour [obox [ibox]]]]]
      std::size_t k = 1;
      while (k < w.size() && !w[k].empty() && w[k][0] == '-') ++k;
      if (k == w.size()) Fail(file, number, "node without an address");
      auto a = ReadAddress(w[k]);
      if (!a) Fail(file, number, "\"" + Quoted(w[k]) + "\" is no address");
      nodes.push_back(*a);
      // The password after the hosts; "-" is none.
      nodePasswords.push_back(k + 2 < w.size() && !w[k + 2].empty() && w[k + 2] != "-");
    } else if (key == "defnode") {
      c.defnode = true;
    } else if (key == "send-if-pwd") {
      c.sendIfPwd = true;
    } else if (key == "passwords") {
      c.passwordFile = true;
    } else if (key == "kill-old-bsy") {
      auto t = w.size() == 2 ? ParseBinkdTime(w[1]) : std::nullopt;
      // binkd refuses 0 too: every lock would be stale.
      if (!t || t->count() == 0) Fail(file, number, "kill-old-bsy TIME expected (seconds, or 12h)");
      c.killOldBsy = *t;
    } else if (key == "inbound") {
      if (w.size() >= 2) c.inbound = Whole(file, number, w[0], w[1]);
    } else if (key == "inbound-nonsecure") {
      if (w.size() >= 2) c.inboundNonsecure = Whole(file, number, w[0], w[1]);
    } else if (key == "log") {
      if (w.size() >= 2) c.log = Whole(file, number, w[0], w[1]);
    }
  }

  static std::string Whole(const std::string& file, int number, const std::string& key,
                           const std::string& place) {
    if (Relative(place))
      Fail(
          file, number,
          key + " \"" + Shown(place) + "\" is relative to binkd's current directory: write it whole, from /");
    return place;
  }

  void Domain(const std::string& file, int number, const std::vector<std::string>& w) {
    const std::string usage = "domain NAME DIR ZONE, or domain NAME alias-for OTHER, expected";
    if (w.size() != 4) Fail(file, number, usage);
    if (c.Domain(w[1]) != nullptr) Fail(file, number, "domain " + Quoted(w[1]) + " is given twice");
    if (base::FoldLower(w[2]) == "alias-for") {
      const BinkdDomain* target = c.Domain(w[3]);
      if (target == nullptr)
        Fail(file, number, "domain " + Quoted(w[3]) + " is not defined before its alias");
      c.aliases.push_back(BinkdAlias{w[1], target->name});
      return;
    }
    auto zone = fido::ParseDecimal(w[3]);
    if (!zone || *zone == 0 || w[2].empty()) Fail(file, number, usage);
    // A relative one is kept (Debian's own binkd.cfg has one, a DOS place
    // of a network hardly anyone is in); a request to it is refused.
    std::string dir = w[2];
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    c.domains.push_back(BinkdDomain{w[1], dir, *zone});
  }

  // The domain of an address as binkd takes it: its own (an alias
  // resolved), else the one of its zone, else the first.
  std::string DomainName(const fido::FidoAddress& a) const {
    if (!a.Domain.empty()) {
      const BinkdDomain* d = c.Domain(a.Domain);
      // A domain that no line defines is kept as written, not replaced by a guess from the zone.
      return d != nullptr ? d->name : a.Domain;
    }
    for (const BinkdDomain& d : c.domains)
      if (d.zone == a.Zone) return d.name;
    return c.domains.empty() ? std::string() : c.domains.front().name;
  }

  // Fills a missing zone or net from our first address: with 2:240/100 as ours, 5 becomes 2:240/5
  // and 300/7 becomes 2:300/7.
  fido::FidoAddress Complete(const RawAddress& r) const {
    fido::FidoAddress a = r.a;
    const fido::FidoAddress own = addresses.empty() ? fido::FidoAddress{} : addresses.front().a;
    if (!r.zoneGiven) a.Zone = own.Zone;
    if (!r.netGiven) a.Net = own.Net;
    return a;
  }

  void Finish() {
    // Our own address without a zone takes the first domain's zone.
    if (!addresses.empty() && !addresses.front().zoneGiven && !c.domains.empty())
      addresses.front().a.Zone = c.domains.front().zone;
    for (const RawAddress& r : addresses) {
      fido::FidoAddress a = Complete(r);
      a.Domain = DomainName(a);
      c.addresses.push_back(std::move(a));
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      fido::FidoAddress a = Complete(nodes[i]);
      a.Domain = DomainName(a);
      if (nodePasswords[i]) c.passworded.push_back(a);
      c.nodes.push_back(std::move(a));
    }
    if (c.inboundNonsecure.empty()) c.inboundNonsecure = c.inbound;
  }
};

}  // namespace

std::optional<std::chrono::seconds> ParseBinkdTime(std::string_view text) {
  if (text.empty()) return std::nullopt;
  long long total = 0, value = 0;
  bool digits = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      value = value * 10 + (ch - '0');
      if (value > kMaxSeconds) return std::nullopt;
      digits = true;
      continue;
    }
    if (!digits) return std::nullopt;
    long long unit = 0;
    switch (ch) {
      case 's':
      case 'S': unit = 1; break;
      case 'm':
      case 'M': unit = 60; break;
      case 'h':
      case 'H': unit = 3600; break;
      case 'd':
      case 'D': unit = 86400; break;
      case 'w':
      case 'W': unit = 7 * 86400; break;
      default: return std::nullopt;
    }
    // Each part is within the bound, so their product and sum stay in range.
    total += value * unit;
    if (total > kMaxSeconds) return std::nullopt;
    value = 0;
    digits = false;
  }
  total += value;
  if (total > kMaxSeconds) return std::nullopt;
  return std::chrono::seconds(total);
}

// An alias is tried before a domain of the same name. The pointer leads into domains, so it holds
// only while that vector is unchanged; null means that the name is unknown.
const BinkdDomain* BinkdConfig::Domain(std::string_view name) const {
  for (const BinkdAlias& a : aliases)
    if (base::SameWithoutCase(a.name, name)) {
      name = a.domain;
      break;
    }
  for (const BinkdDomain& d : domains)
    if (base::SameWithoutCase(d.name, name)) return &d;
  return nullptr;
}

BinkdPlace BinkdConfig::PlaceOf(const fido::FidoAddress& asked) const {
  BinkdPlace p;
  fido::FidoAddress a = asked;
  if (a.Zone == 0 && !addresses.empty()) a.Zone = addresses.front().Zone;
  std::string name = a.Domain;
  if (name.empty())
    for (const fido::FidoAddress& n : nodes)
      if (fido::SameNode(n, a)) {
        name = n.Domain;
        break;
      }
  if (!name.empty()) {
    p.domain = Domain(name);
    if (p.domain == nullptr) p.unknownDomain = name;
  } else {
    for (const BinkdDomain& d : domains)
      if (d.zone == a.Zone) {
        p.domain = &d;
        break;
      }
    if (p.domain == nullptr && !domains.empty()) p.domain = &domains.front();
  }
  if (p.domain != nullptr) {
    a.Domain = p.domain->name;
    p.outbound = p.domain->dir;
    p.outboundZone = p.domain->zone;
  }
  p.address = a;
  p.called = Calls(a);
  return p;
}

bool BinkdConfig::Calls(const fido::FidoAddress& a) const {
  if (defnode || !unread.empty()) return true;
  for (const fido::FidoAddress& n : nodes)
    if (fido::SameNode(n, a)) return true;
  return false;
}

bool BinkdConfig::HoldNeverSent(const fido::FidoAddress& a) const {
  if (!sendIfPwd || passwordFile || !unread.empty()) return false;
  for (const fido::FidoAddress& n : passworded)
    if (fido::SameNode(n, a)) return false;
  return true;
}

BinkdConfig ReadBinkdConfig(const std::string& fileName) {
  Reader r;
  // The chain is still empty, so neither error that would name the including file and line can
  // arise here.
  r.File(fileName, fileName, 0);
  r.Finish();
  // A member is not moved out by a plain return; without the move the whole configuration would be
  // copied.
  return std::move(r.c);
}

}  // namespace mailer
