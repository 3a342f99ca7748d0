/*
 * Reads a nodelist's text into a vector of slots holding an entry's address, its kind and where
 * its line lies in the kept text. The constructor trims the text and then indexes it in one pass;
 * a Reading carries zone, net and boss from line to line, since an entry line gives just its own
 * number. At cuts the fields out of the line again on demand, while Find and Search scan the slots
 * in order. Lookups over several lists build on Find and At. The last part turns a setting into
 * file names, reading the day of the year from them and sorting them newest first.
 */
#include "fido/nodelist.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

#include "base/filename.h"
#include "base/text.h"

namespace fido {

namespace {

// The empty word stands for a line that begins with a comma: its first field is empty, so it
// matches as a plain Node.
struct Keyword {
  std::string_view word;
  NodeKind kind;
};
// Boss is no entry: it names the node whose points follow.
constexpr Keyword kKeywords[] = {
    {"", NodeKind::Node},     {"Zone", NodeKind::Zone}, {"Region", NodeKind::Region},
    {"Host", NodeKind::Host}, {"Hub", NodeKind::Hub},   {"Pvt", NodeKind::Pvt},
    {"Hold", NodeKind::Hold}, {"Down", NodeKind::Down}, {"Point", NodeKind::Point},
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A nodelist's numbers are never signed or hex; blanks around are cut.
std::optional<std::uint16_t> ReadNumber(std::string_view s) { return ParseDecimal(TrimBlanks(s)); }

// "zone:net/node", each part strictly decimal; "net/node" is of any zone
// (zone 0).
std::optional<FidoAddress> ReadBoss(std::string_view s) {
  s = TrimBlanks(s);
  // In "2:5020/1042" the colon is at 1 and the slash at 6, so the net is the 4 characters from 2
  // on and the node all after the slash. A slash before the colon is refused, which also keeps the
  // length slash - netAt from wrapping below zero.
  const std::size_t colon = s.find(':'), slash = s.find('/');
  if (slash == std::string_view::npos || (colon != std::string_view::npos && slash < colon))
    return std::nullopt;
  const std::size_t netAt = colon == std::string_view::npos ? 0 : colon + 1;
  // A missing zone becomes 0, which Place later reads as "any zone"; a zone that is there but is
  // no number fails the whole address.
  const auto z =
      colon == std::string_view::npos ? std::optional<std::uint16_t>(0) : ReadNumber(s.substr(0, colon));
  const auto n = ReadNumber(s.substr(netAt, slash - netAt));
  std::string_view f = s.substr(slash + 1);
  // Cuts a domain off the node; without an "@" the find gives npos and the text stays whole.
  f = f.substr(0, f.find('@'));
  const auto node = ReadNumber(f);
  if (!z || !n || !node) return std::nullopt;
  return FidoAddress{*z, *n, *node, 0};
}

// The next comma-separated field of `rest`, taken off it.
std::string_view NextField(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  std::string_view f = rest.substr(0, comma);
  // After the last field `rest` is empty, so further calls give empty fields: a short line needs
  // no count of its commas by the callers.
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return f;
}

std::string Clean(std::string_view s) {
  s = s.substr(0, NodeEntry::kMaxField);
  std::string r(s);
  for (char& c : r) {
    // Compared as unsigned, so that bytes from 0x80 up, the letters of a code page, do not count
    // as negative and turn into blanks.
    const auto u = static_cast<unsigned char>(c);
    if (c == '_' || u < 0x20 || u == 0x7F) c = ' ';
  }
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

}  // namespace

bool NodeEntry::HasFlag(std::string_view flag) const {
  std::string_view rest = flags;
  while (!rest.empty()) {
    std::string_view f = TrimBlanks(NextField(rest));
    // The part before a ":" is compared as a whole word: "IBN:24555" answers to "IBN", but "IBNX"
    // does not.
    if (base::SameWithoutCase(f.substr(0, f.find(':')), flag)) return true;
  }
  return false;
}

ByteFold MakeFold(unsigned char (*fold)(unsigned char)) {
  ByteFold t{};
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) t[i] = fold(static_cast<unsigned char>(i));
  return t;
}

// The text takes its final form before Index runs, as the slots refer to it by offset. Offsets,
// unlike pointers, stay right when the string's buffer moves with the object, and the cut to 64
// MiB keeps them well within 32 bits.
Nodelist::Nodelist(std::string text, std::string name) : text_(std::move(text)), name_(std::move(name)) {
  if (text_.size() > kMaxBytes) text_.resize(kMaxBytes);
  if (const void* z = std::memchr(text_.data(), 0x1A, text_.size()))
    text_.resize(static_cast<std::size_t>(static_cast<const char*>(z) - text_.data()));
  // Gives memory back when the buffer is over half as large again as the text, for instance after
  // a cut at an early Ctrl-Z.
  if (text_.capacity() > text_.size() + text_.size() / 2) text_.shrink_to_fit();
  Index();
}

namespace {

// A line ends at LF, CR LF or a lone CR: the line at p, and p moved past it.
std::string_view TakeLine(const char*& p, const char* end) {
  const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  const char* eol = lf != nullptr ? static_cast<const char*>(lf) : end;
  // The CR is looked for only before the LF found, so the earlier of the two ends the line. In
  // "a\rb\n" the first call gives "a" and the second "b"; in "a\r\n" the CR ends the line and the
  // LF is stepped over below. Given p < end, p moves on by at least one byte, which lets the loop
  // in Index end.
  if (const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(eol - p)))
    eol = static_cast<const char*>(cr);
  const std::string_view line(p, static_cast<std::size_t>(eol - p));
  p = eol < end ? eol + 1 : end;
  if (p < end && *p == '\n' && eol < end && *eol == '\r') ++p;
  return line;
}

// What the lines read so far say of the lines to come: their zone and
// net, and the node whose points follow.
struct Reading {
  std::uint16_t zone = 0, net = 0;
  bool zoned = false;
  std::optional<FidoAddress> boss;  // while the points of a Boss line follow
  std::optional<FidoAddress> last;  // the node a Point line belongs to
  bool bossUnread = false;          // the points of a Boss line that could not be read follow
};

struct Placed {
  FidoAddress address;
  NodeKind kind;
  bool anyZone;  // the list named no zone for it
};

// The address of an entry of `kind` and `number` after the lines read;
// none for a point of no node.
std::optional<Placed> Place(Reading& r, NodeKind kind, std::uint16_t number) {
  // The address is put together from the lines before. After "Zone,2" and "Host,5020" the entry
  // ",1042" becomes 2:5020/1042, and "Point,7" right after it 2:5020/1042.7. The Reading changes
  // along the way, so lines must come here in the list's order, once each.
  FidoAddress a{r.zone, r.net, 0, 0};
  bool anyZone = !r.zoned;
  switch (kind) {
    case NodeKind::Zone:
      // A zone line also opens the net of the same number: "Zone,2" is 2:2/0, and nodes before the
      // next Region or Host belong to net 2.
      r.zone = r.net = number;
      r.zoned = true;
      r.boss.reset();
      a = {r.zone, r.net, 0, 0};
      anyZone = false;
      r.last = a;
      break;
    case NodeKind::Region:
    case NodeKind::Host:
      r.net = number;
      r.boss.reset();
      a = {r.zone, r.net, 0, 0};
      r.last = a;
      break;
    case NodeKind::Point:
      if (!r.boss && !r.last) return std::nullopt;
      // A Boss line goes before the last node. Its zone then decides alone whether the point is of
      // any zone, whatever Zone lines came earlier.
      a = r.boss ? *r.boss : *r.last;
      a.Point = number;
      if (r.boss) anyZone = r.boss->Zone == 0;
      break;
    default:
      if (r.boss) {
        // A Boss list's entries are its points.
        a = *r.boss;
        a.Point = number;
        anyZone = r.boss->Zone == 0;
        // Only an entry without a keyword becomes a Point; Pvt, Hold or Down stay, since
        // DescribeNode and RequestCaution go by them.
        if (kind == NodeKind::Node) kind = NodeKind::Point;
      } else {
        a = {r.zone, r.net, number, 0};
        r.last = a;
      }
      break;
  }
  return Placed{a, kind, anyZone};
}

// Null for an unknown word, which Index counts as skipped. The pointer leads into the constant
// table, so it stays valid.
const Keyword* KeywordOf(std::string_view word) {
  const Keyword* kw = nullptr;
  for (const Keyword& k : kKeywords)
    if (base::SameWithoutCase(word, k.word)) kw = &k;
  return kw;
}

}  // namespace

void Nodelist::Index() {
  Reading r;
  const char* const begin = text_.data();
  const char* const end = begin + text_.size();
  const char* p = begin;
  // A guess of 80 bytes a line, to spare most regrowth: 4,000,000 bytes reserve 50,000 slots. More
  // entries still fit, as the vector grows.
  slots_.reserve(text_.size() / 80);
  while (p < end) {
    // Taken before TakeLine moves p, so that it names the line's first byte.
    const auto offset = static_cast<std::uint32_t>(p - begin);
    const std::string_view line = TakeLine(p, end);
    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') continue;
    std::string_view rest = line;
    const std::string_view word = TrimBlanks(NextField(rest));
    // Boss is handled ahead of the table. It makes no slot; it sets the node for the entries that
    // follow until the next Boss, Zone, Region or Host line.
    if (base::SameWithoutCase(word, "Boss")) {
      r.boss = ReadBoss(NextField(rest));
      r.bossUnread = !r.boss;
      if (r.bossUnread) ++skipped_;
      continue;
    }
    const Keyword* kw = KeywordOf(word);
    const auto number = ReadNumber(NextField(rest));
    if (kw == nullptr || !number || line.find(',') == std::string_view::npos) {
      ++skipped_;
      continue;
    }
    const bool startsNet =
        kw->kind == NodeKind::Zone || kw->kind == NodeKind::Region || kw->kind == NodeKind::Host;
    if (r.bossUnread && !startsNet) {
      // Points of an unknown node: never taken for nodes of the net before.
      ++skipped_;
      continue;
    }
    r.bossUnread = false;
    const auto placed = Place(r, kw->kind, *number);
    if (!placed) {
      ++skipped_;
      continue;
    }
    const FidoAddress& a = placed->address;
    slots_.push_back(Slot{{a.Zone, a.Net, a.Node, a.Point},
                          placed->kind,
                          placed->anyZone,
                          offset,
                          static_cast<std::uint32_t>(line.size())});
  }
}

// A view into text_, without the line end; it is good as long as the Nodelist is neither changed
// nor destroyed. `i` must be below size(), which is not checked.
std::string_view Nodelist::Line(std::size_t i) const {
  return std::string_view(text_).substr(slots_[i].offset, slots_[i].length);
}

NodeEntry Nodelist::At(std::size_t i) const {
  NodeEntry e;
  const Number& n = slots_[i].address;
  // From the slot and not from the line, which holds a single number and knows nothing of its
  // zone, net or boss.
  e.address = FidoAddress{n.zone, n.net, n.node, n.point};
  e.kind = slots_[i].kind;
  std::string_view rest = Line(i);
  NextField(rest);  // keyword
  NextField(rest);  // number
  e.system = Clean(NextField(rest));
  e.location = Clean(NextField(rest));
  e.sysop = Clean(NextField(rest));
  e.phone = Clean(NextField(rest));
  NextField(rest);  // speed
  e.flags = Clean(TrimBlanks(rest).substr(0, 1024));
  return e;
}

std::optional<std::size_t> Nodelist::Find(const FidoAddress& a) const {
  const Number want{a.Zone, a.Net, a.Node, a.Point};
  std::optional<std::size_t> anyZone;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const Number& n = slots_[i].address;
    if (n == want) return i;
    // The first entry of any zone is only remembered, so an exact match further down still wins.
    // An entry stored as 0:5020/1042 from a list without a Zone line thus answers for 2:5020/1042.
    if (!anyZone && slots_[i].anyZone && n.net == want.net && n.node == want.node && n.point == want.point)
      anyZone = i;
  }
  return anyZone;
}

std::vector<std::size_t> Nodelist::Search(std::string_view part, const ByteFold& fold,
                                          std::size_t limit) const {
  ByteFold t = fold;
  // The search runs over the raw lines, where blanks are still underscores. Mapping them here, for
  // the part and the fields alike, lets "my sys" find "My_Sys" when the fold ignores case, without
  // building a cleaned copy of the fields.
  t['_'] = ' ';
  for (int c = 0; c < 0x20; ++c) t[c] = ' ';
  std::string needle(part);
  for (char& c : needle) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
  const auto holds = [&](std::string_view field) {
    if (needle.size() > field.size()) return false;
    const auto first = static_cast<unsigned char>(needle.empty() ? 0 : needle[0]);
    for (std::size_t at = 0; at + needle.size() <= field.size(); ++at) {
      if (!needle.empty() && t[static_cast<unsigned char>(field[at])] != first) continue;
      // The first byte is compared already, so the count starts at 1. An empty part passes at once
      // and matches each entry up to the limit.
      std::size_t k = 1;
      while (k < needle.size() &&
             t[static_cast<unsigned char>(field[at + k])] == static_cast<unsigned char>(needle[k]))
        ++k;
      if (k >= needle.size()) return true;
    }
    return needle.empty();
  };
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < slots_.size() && found.size() < limit; ++i) {
    std::string_view rest = Line(i);
    NextField(rest);
    NextField(rest);
    const std::string_view system = NextField(rest);
    NextField(rest);
    const std::string_view sysop = NextField(rest);
    if (holds(system) || holds(sysop)) found.push_back(i);
  }
  return found;
}

// Two passes: the exact address is tried in all lists before the boss in any. A point listed in
// the last list is thus preferred to its boss in the first.
std::optional<NodeLookup> LookUpNode(const std::vector<Nodelist>& lists, const FidoAddress& a) {
  for (std::size_t l = 0; l < lists.size(); ++l)
    if (const auto i = lists[l].Find(a)) return NodeLookup{lists[l].At(*i), l, false};
  if (a.Point == 0) return std::nullopt;
  const FidoAddress boss{a.Zone, a.Net, a.Node, 0};
  for (std::size_t l = 0; l < lists.size(); ++l)
    if (const auto i = lists[l].Find(boss)) return NodeLookup{lists[l].At(*i), l, true};
  return std::nullopt;
}

std::string ListedSysOp(const std::vector<Nodelist>& lists, const FidoAddress& a) {
  const auto found = LookUpNode(lists, a);
  return found && !found->viaBoss ? found->entry.sysop : std::string();
}

std::string DescribeNode(const NodeLookup& found) {
  const NodeEntry& e = found.entry;
  std::string line = found.viaBoss ? "point of " : "";
  line += e.system.empty() ? "(no name)" : e.system;
  if (!e.location.empty()) line += ", " + e.location;
  std::string flags;
  // The flags come out in this fixed order, whatever the order in the entry: "CM,IBN:24555" gives
  // "; IBN CM".
  for (const char* f : {"IBN", "INA", "CM"})
    if (e.HasFlag(f)) flags += std::string(flags.empty() ? "" : " ") + f;
  if (!flags.empty()) line += "; " + flags;
  switch (e.kind) {
    case NodeKind::Pvt: line += "; private, no public line"; break;
    case NodeKind::Hold: line += "; on hold: mail waits until it calls"; break;
    case NodeKind::Down: line += "; down: not operating"; break;
    default: break;
  }
  return line;
}

std::string RequestCaution(const std::vector<Nodelist>& lists, const FidoAddress& a) {
  // Without lists nothing can be said; otherwise any address would be reported as not in the
  // nodelist.
  if (lists.empty()) return {};
  const auto found = LookUpNode(lists, a);
  if (!found) return "not in the nodelist";
  // For a point found through its boss this is the boss's kind.
  if (found->entry.kind == NodeKind::Down) return "Down in the nodelist";
  if (found->entry.kind == NodeKind::Hold) return "Hold in the nodelist";
  return {};
}

std::optional<NodelistFile> NodelistDay(std::string_view fileName, std::string_view base, int yearDay) {
  // The length comes first: it makes sure that the dot and the three characters of the extension
  // are there before they are indexed.
  if (fileName.size() != base.size() + 4 || fileName[base.size()] != '.' ||
      !base::SameWithoutCase(fileName.substr(0, base.size()), base))
    return std::nullopt;
  const std::string_view ext = fileName.substr(base.size() + 1);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(ext[1]) || !digit(ext[2])) return std::nullopt;
  const int low = (ext[1] - '0') * 10 + (ext[2] - '0');
  if (digit(ext[0])) {
    const int day = (ext[0] - '0') * 100 + low;
    if (day < 1 || day > 366) return std::nullopt;
    return NodelistFile{std::string(fileName), day, false};
  }
  const auto letter = static_cast<unsigned char>(base::FoldUpper(static_cast<unsigned char>(ext[0])));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  // The day nearest to when the file was written whose last two digits
  // are the name's.
  const int written = std::clamp(yearDay, 0, 365) + 1;
  int best = 0, bestDistance = 1000;
  for (int day = low; day <= 366; day += 100) {
    if (day < 1) continue;
    const int d = std::abs(day - written);
    // The shorter way around the year. For "Z04" written on day 363 the candidates 4, 104, 204 and
    // 304 lie 7, 107, 159 and 59 days off, so day 4 of the next year wins.
    const int distance = std::min(d, 366 - d);
    if (distance < bestDistance) {
      best = day;
      bestDistance = distance;
    }
  }
  if (best == 0) return std::nullopt;
  return NodelistFile{std::string(fileName), best, true};
}

std::vector<std::size_t> NewestFirst(const std::vector<NodelistFile>& files) {
  std::vector<std::size_t> order;
  if (files.empty()) return order;
  for (std::size_t i = 0; i < files.size(); ++i) order.push_back(i);
  if (std::all_of(files.begin(), files.end(), [](const NodelistFile& f) { return f.year != 0; })) {
    // Dated: an old list left beside the new ones stays older.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const NodelistFile &x = files[a], &y = files[b];
      // Year and day are negated to sort downwards, while false before true puts a plain file
      // ahead of a packed one. The name settles what is left, so the order does not hang on how
      // the directory was read.
      return std::make_tuple(-x.year, -x.day, x.packed, x.name) <
             std::make_tuple(-y.year, -y.day, y.packed, y.name);
    });
    return order;
  }
  std::vector<int> days;
  for (const NodelistFile& f : files) days.push_back(f.day);
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  // The gap across the year's turn first, so that without a wider one
  // the highest day is the newest.
  int newest = days.back();
  // For days 4, 355 and 362 the gap across the turn is 4 + 366 - 362 = 8, but from 4 to 355 it is
  // 351, so 4 is the newest. The ages are then 0, 15 and 8, and the order is 4, 362, 355.
  int widest = days.front() + 366 - days.back();
  for (std::size_t i = 0; i + 1 < days.size(); ++i)
    if (days[i + 1] - days[i] > widest) {
      widest = days[i + 1] - days[i];
      newest = days[i];
    }
  // Then back from the newest day around the year's circle.
  const auto age = [newest](int day) { return (newest - day + 366) % 366; };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const NodelistFile &x = files[a], &y = files[b];
    return std::make_tuple(age(x.day), x.packed, x.name) < std::make_tuple(age(y.day), y.packed, y.name);
  });
  return order;
}

std::vector<std::string> ResolveNodelist(const std::string& setting) {
  struct stat st;
  if (setting.empty()) return {};
  if (::stat(setting.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return {setting};
  }
  const std::string_view within = base::DirectoryOf(setting);
  // Only opendir needs the "."; the paths below are built with `within`, so a setting without a
  // directory gives bare names.
  const std::string dir = within.empty() ? "." : std::string(within);
  const std::string base(base::OwnName(setting));
  if (base.empty()) return {};
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return {};
  std::vector<NodelistFile> files;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name.size() != base.size() + 4) continue;
    const std::string path = std::string(within) + std::string(name);
    // stat follows links, so a link to a list counts, while directories and names that cannot be
    // looked at are passed over.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::tm tm{};
    const std::time_t written = st.st_mtime;
    const bool dated = ::localtime_r(&written, &tm) != nullptr;
    const int yearDay = dated ? tm.tm_yday : 0;
    if (auto f = NodelistDay(name, base, yearDay)) {
      // The year of the day: the one that puts it nearest to the file's date.
      const int since = yearDay + 1 - f->day;
      if (dated) f->year = tm.tm_year + 1900 + (since > 183 ? 1 : 0) - (since < -183 ? 1 : 0);
      // NodelistDay needed the bare name to compare; from here on the path is kept, as that is
      // what the caller opens.
      f->name = path;
      files.push_back(std::move(*f));
    }
  }
  std::vector<std::string> names;
  for (std::size_t i : NewestFirst(files)) names.push_back(files[i].name);
  return names;
}

}  // namespace fido
