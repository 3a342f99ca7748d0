/*
 * Turns the lines of a keyword file into a table of strings and answers look-ups from it.
 * ReadConfig fills the table; ConfigText, ConfigTexts and ConfigNumber scan it afresh on each call
 * and hand back copies. TakeSettings draws the settings from these and resolves the places among
 * them against the configuration's directory. SettingProblem reads the table too, so both must run
 * before FreeConfig empties it.
 */
#include "config/settings.h"

#include <cstdlib>

#include "base/text.h"

namespace config {

namespace {

constexpr char kSeparator = '\xFF';  // between keyword and value in an entry

}  // namespace

// The flag ok turns false just when the file does not open, and the empty table then yields
// defaults. A refused file or a read error leaves as an exception from OpenText or ReadText.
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
    // A ";" ends the line wherever it stands, so no value can hold one. Without one, find gives
    // npos and substr keeps the whole line.
    line = line.substr(0, line.find(';'));
    std::size_t blank = line.find(' ');
    // A keyword with no blank after it counts as no line at all, while "Flag ;x" is cut to "Flag "
    // and stored with an empty value.
    if (blank == std::string_view::npos) continue;
    // The table is full: later entries are read and dropped, so a
    // setting given only after them keeps its default.
    if (table.entries.size() >= ConfigTable::kMaxEntries) continue;
    // Only the keyword is folded; the value keeps its case, as paths depend on it.
    std::string entry = base::FoldLower(line.substr(0, blank));
    entry.push_back(kSeparator);
    entry.append(base::TrimControl(line.substr(blank + 1)));
    table.entries.push_back(std::move(entry));
  }
  CloseText(file);
}

// The last line of a keyword wins: "Cps 300" followed by "Cps 960" gives "960". An empty value
// wins as well, so `def` is returned only when no entry has the keyword.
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

// The empty default marks "not set". Text that does not read gives `def` too, but an oversized
// number keeps its low 16 bits: 65546 gives 10.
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
  // With HOME "/home/a/", "~/fido" gives "/home/a/fido"; with HOME "/" it gives "/fido". Without a
  // HOME, "~/fido" is joined to `dir` like a relative name.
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

// MaxListSize: MiB from 1 to 65535, in decimal (the number rule would
// take -1 as 65535 and 65536 as 0).
std::optional<int> ListSizeOf(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Five digits at most keep the sum far below the int limit. Leading zeros count, so "00256"
  // reads as 256 and "000256" is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 65535) return std::nullopt;
  return n;
}

}  // namespace

void TakeSettings(const ConfigTable& table, std::string_view version, std::string_view programDir,
                  std::string_view programBase, Settings& settings, CurrentBbs& bbs) {
  settings.Name = ConfigText("Name", "River Ozazo " + std::string(version), table);

  settings.Address = ConfigText("Address", "", table);
  settings.OwnAddress = fido::ParseAddress(settings.Address);

  settings.NetMail = ConfigText("NetMail", "", table);
  // No NetMail setting: the current directory, as it always was.
  settings.NetMail = ResolvePlace(settings.NetMail, programDir);
  // An empty name must stay empty: a "/" added to it would name the root directory.
  if (!settings.NetMail.empty() && settings.NetMail.back() != '/') settings.NetMail.push_back('/');

  settings.Attrib = ConfigText("Attrib", "Pvt Loc FReq", table);
  bbs.Cps = ConfigNumber("Cps", 230, table);
  settings.Picture = ConfigText("Picture", "[[F" + std::string(10, ' ') + "[0000] [[D", table);
  settings.BBSList =
      ResolvePlace(ConfigText("BBSList", std::string(programBase) + ".frq", table), programDir);
  settings.Flag = ResolvePlace(ConfigText("Flag", "", table), programDir);
  settings.Outbound = ResolvePlace(ConfigText("Outbound", "", table), programDir);
  settings.Binkd = ResolvePlace(ConfigText("Binkd", "", table), programDir);
  settings.ConfigDir = std::string(programDir);
  settings.Inbound = ResolvePlace(ConfigText("Inbound", "", table), programDir);

  const auto page = fido::ParseNumber(ConfigText("CodePage", "", table));
  settings.CodePage = page && (*page == 437 || *page == 866) ? *page : 0;

  // Cleared first, so that taking the settings again does not list each nodelist twice.
  settings.Nodelist.clear();
  for (const std::string& name : ConfigTexts("Nodelist", table))
    if (!name.empty()) settings.Nodelist.push_back(ResolvePlace(name, programDir));
  settings.MaxListSize = ListSizeOf(ConfigText("MaxListSize", "", table)).value_or(256);
}

// TakeSettings replaces an unreadable MaxListSize with 256 without a word; this check is what lets
// the user hear of it.
std::string SettingProblem(const ConfigTable& table) {
  const std::string most = ConfigText("MaxListSize", "", table);
  if (!most.empty() && !ListSizeOf(most))
    return "MaxListSize " + most.substr(0, 20) + (most.size() > 20 ? "..." : "") +
           ": a number of MiB from 1 to 65535 expected";
  return {};
}

fido::FidoAddress CompletedBbsAddress(const fido::FidoAddress& a, const Settings& settings) {
  if (a.Net == 0 && a.Node == 0) return a;
  fido::FidoAddress r = fido::CompleteAddress(a, settings.OwnAddress);
  // CompleteAddress would fill node 0 from our own address. With 2:5020/1042 as ours, 0:5030/0
  // becomes 2:5030/1042 there, and this line makes it 2:5030/0. For 0:0/7 the net is 0 and node 7
  // was kept, giving 2:5020/7.
  if (a.Net != 0) r.Node = a.Node;  // node 0 of a net is its host, a node of its own
  return r;
}

}  // namespace config
