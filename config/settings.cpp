#include "config/settings.h"

#include <cstdlib>
#include <optional>
#include <variant>

#include "base/text.h"

namespace config {

namespace {

constexpr char kSeparator = '\xFF';  // between keyword and value in an entry

}  // namespace

void ReadConfig(const std::string& fileName, ConfigTable& table, const MessageSink& sink) {
  table.entries.clear();
  table.entries.reserve(ConfigTable::kMaxEntries);
  table.ok = true;

  NamedTextFile file;
  BindText(fileName, file);
  OpenText(file, sink);
  if (file.result != 0) {
    table.ok = false;
    return;
  }
  std::string raw;
  while (ReadText(file, raw)) {
    std::string expanded = base::ExpandTabs(raw, 4);
    std::string_view line = base::TrimControl(expanded);
    if (line.empty() || line.front() == ';' || line.front() == '%') continue;
    line = line.substr(0, line.find(';'));
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    // The table is full: later entries are read and dropped, so a
    // setting given only after them keeps its default.
    if (table.entries.size() >= ConfigTable::kMaxEntries) continue;
    std::string entry = base::FoldLower(line.substr(0, blank));
    entry.push_back(kSeparator);
    entry.append(base::TrimControl(line.substr(blank + 1)));
    table.entries.push_back(std::move(entry));
  }
  CloseText(file);
}

std::string ConfigText(std::string_view keyword, std::string_view def, const ConfigTable& table) {
  const std::string key = base::FoldLower(keyword);
  std::string_view result = def;
  for (const std::string& entry : table.entries) {
    std::string_view e = entry;
    std::size_t sep = e.find(kSeparator);
    if (e.substr(0, sep) != key) continue;
    result = sep == std::string_view::npos ? std::string_view() : e.substr(sep + 1);
  }
  return std::string(result);
}

std::vector<std::string> ConfigTexts(std::string_view keyword, const ConfigTable& table) {
  const std::string key = base::FoldLower(keyword);
  std::vector<std::string> values;
  for (const std::string& entry : table.entries) {
    std::string_view e = entry;
    const std::size_t sep = e.find(kSeparator);
    if (e.substr(0, sep) == key && sep != std::string_view::npos) values.emplace_back(e.substr(sep + 1));
  }
  return values;
}

std::uint16_t ConfigNumber(std::string_view keyword, std::uint16_t def, const ConfigTable& table) {
  std::string t = ConfigText(keyword, "", table);
  if (t.empty()) return def;
  return fido::ParseNumber(t).value_or(def);
}

void FreeConfig(ConfigTable& table) {
  table.entries.clear();
  table.entries.shrink_to_fit();
}

std::string ResolvePlace(std::string_view place, std::string_view dir) {
  if (place.empty() || place.front() == '/') return std::string(place);
  if (place.size() >= 2 && place[0] == '~' && place[1] == '/') {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
      std::string h(home);
      if (h.back() == '/') h.pop_back();
      return h + std::string(place.substr(1));
    }
  }
  return std::string(dir) + std::string(place);
}

namespace {

// What a default or a place is taken from besides the line itself.
struct Origin {
  std::string_view version;  // the program's, which the default Name ends in
  std::string_view dir;      // the configuration's directory
  std::string_view base;     // the program's base name, which the default BBSList starts with
};

struct Setting;
// Takes the setting's value, or its default where no line names it; false
// when a value given does not read (and the default is taken).
using Reader = bool (*)(const Setting&, const ConfigTable&, const Origin&, Settings&, CurrentBbs&);

// Where a setting's value goes: a text, a number, or every line of a list.
using Field = std::variant<std::string Settings::*, int Settings::*, std::uint16_t CurrentBbs::*,
                           std::vector<std::string> Settings::*>;

struct Setting {
  std::string_view keyword;
  Field field;
  Reader read;
  std::string_view text;  // the default of a text
  int number;             // the default of a number
  int low, high;          // a number's bounds; past them the default holds
  // What a value must be when one that does not read refuses the start;
  // empty: such a value gives the default.
  std::string_view expected;
};

std::string& TextOf(const Setting& s, Settings& settings) {
  return settings.*std::get<std::string Settings::*>(s.field);
}

std::string Given(const Setting& s, const ConfigTable& table) { return ConfigText(s.keyword, s.text, table); }

bool Text(const Setting& s, const ConfigTable& table, const Origin&, Settings& settings, CurrentBbs&) {
  TextOf(s, settings) = Given(s, table);
  return true;
}

bool Versioned(const Setting& s, const ConfigTable& table, const Origin& o, Settings& settings, CurrentBbs&) {
  TextOf(s, settings) = ConfigText(s.keyword, std::string(s.text) + std::string(o.version), table);
  return true;
}

bool Address(const Setting& s, const ConfigTable& table, const Origin&, Settings& settings, CurrentBbs&) {
  TextOf(s, settings) = Given(s, table);
  settings.OwnAddress = fido::ParseAddress(TextOf(s, settings));
  return true;
}

bool Place(const Setting& s, const ConfigTable& table, const Origin& o, Settings& settings, CurrentBbs&) {
  TextOf(s, settings) = ResolvePlace(Given(s, table), o.dir);
  return true;
}

// A place whose default follows the program's base name.
bool OwnPlace(const Setting& s, const ConfigTable& table, const Origin& o, Settings& settings, CurrentBbs&) {
  TextOf(s, settings) =
      ResolvePlace(ConfigText(s.keyword, std::string(o.base) + std::string(s.text), table), o.dir);
  return true;
}

// A directory ends in "/"; none given is the current directory, as it
// always was.
bool Directory(const Setting& s, const ConfigTable& table, const Origin& o, Settings& settings,
               CurrentBbs& bbs) {
  Place(s, table, o, settings, bbs);
  std::string& dir = TextOf(s, settings);
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return true;
}

bool Places(const Setting& s, const ConfigTable& table, const Origin& o, Settings& settings, CurrentBbs&) {
  std::vector<std::string>& places = settings.*std::get<std::vector<std::string> Settings::*>(s.field);
  places.clear();
  for (const std::string& name : ConfigTexts(s.keyword, table))
    if (!name.empty()) places.push_back(ResolvePlace(name, o.dir));
  return true;
}

// Stores `value` when there is one within the bounds, else the default.
bool Store(const Setting& s, std::optional<int> value, Settings& settings, CurrentBbs& bbs) {
  const bool taken = value && *value >= s.low && *value <= s.high;
  const int n = taken ? *value : s.number;
  if (const auto* f = std::get_if<int Settings::*>(&s.field)) settings.*(*f) = n;
  else bbs.*std::get<std::uint16_t CurrentBbs::*>(s.field) = static_cast<std::uint16_t>(n);
  return taken;
}

// By the number rule of every number of the file ($ for hexadecimal, -1
// for 65535).
bool Number(const Setting& s, const ConfigTable& table, const Origin&, Settings& settings, CurrentBbs& bbs) {
  const std::string given = ConfigText(s.keyword, "", table);
  if (given.empty()) return Store(s, s.number, settings, bbs);
  const std::optional<std::uint16_t> n = fido::ParseNumber(given);
  return Store(s, n ? std::optional<int>(*n) : std::nullopt, settings, bbs);
}

// Decimal digits alone: a setting of our own, where the number rule
// would take -1 as 65535 and 65536 as 0.
bool Decimal(const Setting& s, const ConfigTable& table, const Origin&, Settings& settings, CurrentBbs& bbs) {
  const std::string text = ConfigText(s.keyword, "", table);
  if (text.empty()) return Store(s, s.number, settings, bbs);
  std::optional<int> n = 0;
  for (char c : text)
    if (n) n = c >= '0' && c <= '9' && *n <= s.high ? std::optional<int>(*n * 10 + (c - '0')) : std::nullopt;
  return Store(s, n, settings, bbs);
}

// A number that is one of its two bounds, else the default.
bool EitherBound(const Setting& s, const ConfigTable& table, const Origin&, Settings& settings,
                 CurrentBbs& bbs) {
  const auto n = fido::ParseNumber(ConfigText(s.keyword, "", table));
  return Store(s, n && (*n == s.low || *n == s.high) ? std::optional<int>(*n) : std::nullopt, settings, bbs);
}

// clang-format off
const Setting kSettings[] = {
//  keyword        field                     reader       text default               number default       bounds      refused unless
  {"Name",        &Settings::Name,          Versioned,   "River Ozazo ",            0,                   0, 0,       ""},
  {"Address",     &Settings::Address,       Address,     "",                        0,                   0, 0,       ""},
  {"NetMail",     &Settings::NetMail,       Directory,   "",                        0,                   0, 0,       ""},
  {"Attrib",      &Settings::Attrib,        Text,        "Pvt Loc FReq",            0,                   0, 0,       ""},
  {"Cps",         &CurrentBbs::Cps,         Number,      "",                        kDefaultCps,         0, 65535,   ""},
  {"Picture",     &Settings::Picture,       Text,        "[[F          [0000] [[D", 0,                   0, 0,       ""},
  {"BBSList",     &Settings::BBSList,       OwnPlace,    ".frq",                    0,                   0, 0,       ""},
  {"Flag",        &Settings::Flag,          Place,       "",                        0,                   0, 0,       ""},
  {"Outbound",    &Settings::Outbound,      Place,       "",                        0,                   0, 0,       ""},
  {"Binkd",       &Settings::Binkd,         Place,       "",                        0,                   0, 0,       ""},
  {"Inbound",     &Settings::Inbound,       Place,       "",                        0,                   0, 0,       ""},
  {"CodePage",    &Settings::CodePage,      EitherBound, "",                        0,                   437, 866,   ""},
  {"Nodelist",    &Settings::Nodelist,      Places,      "",                        0,                   0, 0,       ""},
  {"MaxListSize", &Settings::MaxListSize,   Decimal,     "",                        kDefaultMaxListSize, 1, 65535,   "a number of MiB"},
};
// clang-format on

}  // namespace

std::vector<std::string_view> SettingKeywords() {
  std::vector<std::string_view> keywords;
  for (const Setting& s : kSettings) keywords.push_back(s.keyword);
  return keywords;
}

void TakeSettings(const ConfigTable& table, std::string_view version, std::string_view programDir,
                  std::string_view programBase, Settings& settings, CurrentBbs& bbs) {
  const Origin origin{version, programDir, programBase};
  for (const Setting& s : kSettings) s.read(s, table, origin, settings, bbs);
  settings.ConfigDir = std::string(programDir);
}

std::string SettingProblem(const ConfigTable& table) {
  for (const Setting& s : kSettings) {
    if (s.expected.empty()) continue;
    Settings settings;
    CurrentBbs bbs;
    if (s.read(s, table, Origin{}, settings, bbs)) continue;
    const std::string given = ConfigText(s.keyword, "", table);
    return std::string(s.keyword) + " " + given.substr(0, 20) + (given.size() > 20 ? "..." : "") + ": " +
           std::string(s.expected) + " from " + std::to_string(s.low) + " to " + std::to_string(s.high) +
           " expected";
  }
  return {};
}

fido::FidoAddress CompletedBbsAddress(const fido::FidoAddress& a, const Settings& settings) {
  if (a.Net == 0 && a.Node == 0) return a;
  fido::FidoAddress r = fido::CompleteAddress(a, settings.OwnAddress);
  if (a.Net != 0) r.Node = a.Node;  // node 0 of a net is its host, a node of its own
  return r;
}

}  // namespace config
