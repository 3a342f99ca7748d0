#include "app/configuration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <optional>

#include "base/filename.h"
#include "base/text.h"
#include "config/bbslist.h"
#include "config/settings.h"
#include "mailer/arrivals.h"
#include "request/history.h"

namespace app {

namespace {

// The first name on PATH for `argv0` that `counts`; empty when none does.
std::string SearchPath(std::string_view argv0, const char* pathVariable,
                       const std::function<bool(const std::string&)>& counts) {
  if (pathVariable == nullptr) return {};
  std::string_view path(pathVariable);
  while (true) {
    const std::size_t colon = path.find(':');
    std::string dir(path.substr(0, colon));
    if (dir.empty()) dir.assign(1, '.');
    std::string candidate = dir + "/" + std::string(argv0);
    if (counts(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return {};
}

// Empty stays empty: a slash added to it would turn the current directory into the root.
std::string AsDir(std::string d) {
  if (!d.empty() && d.back() != '/') d.push_back('/');
  return d;
}

// stat follows links, so a link to a file counts and a dangling one does not.
bool HoldsFile(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::string ProgramPath(std::string_view argv0, const char* pathVariable, const char* selfLink) {
  const bool bare = argv0.find('/') == std::string_view::npos;
  struct stat self;
  const bool known = selfLink != nullptr && ::stat(selfLink, &self) == 0;
  // A name counts only when it is the running executable (a link to it
  // too): its directory is where the files are.
  const auto isSelf = [&](const std::string& name) {
    struct stat st;
    return known && ::stat(name.c_str(), &st) == 0 && st.st_dev == self.st_dev && st.st_ino == self.st_ino;
  };
  if (!bare && isSelf(std::string(argv0))) return std::string(argv0);
  if (bare)
    if (std::string found = SearchPath(argv0, pathVariable, isSelf); !found.empty()) return found;
  if (selfLink != nullptr) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(selfLink, target.data(), target.size());
    if (n > 0 && static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
  }
  // Without the running executable to ask: argv[0], or the first program
  // of that name on PATH.
  const std::string found = bare ? SearchPath(argv0, pathVariable,
                                              [](const std::string& c) {
                                                struct stat st;
                                                return ::stat(c.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                                       ::access(c.c_str(), X_OK) == 0;
                                              })
                                 : std::string();
  return found.empty() ? std::string(argv0) : found;
}

std::string ProgramDir(std::string_view programPath) { return std::string(base::DirectoryOf(programPath)); }

std::string ProgramBase(std::string_view programPath) {
  std::string name(base::OwnName(programPath));
  if (name.size() > 64) name.resize(64);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot, 12);
  return name;
}

ui::CodePage ChooseCodePage(int setting, const char* lcAll, const char* lcCtype, const char* lang) {
  if (setting == 437) return ui::CodePage::Cp437;
  if (setting == 866) return ui::CodePage::Cp866;
  const char* locale = nullptr;
  // The first variable that is set and not empty decides alone: with LC_ALL "C" and LANG "ru_RU"
  // the answer is 437.
  for (const char* v : {lcAll, lcCtype, lang})
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  if (locale == nullptr) return ui::CodePage::Cp437;
  const std::string_view l(locale);
  // The two letters must be the whole language part: "ru" and "ru_RU.UTF-8" give 866, "rus" does
  // not. l[2] is read only when the text is longer than two.
  for (std::string_view lang2 : {"ru", "uk", "be"})
    if (l.substr(0, 2) == lang2 && (l.size() == 2 || l[2] == '_' || l[2] == '.' || l[2] == '@'))
      return ui::CodePage::Cp866;
  return ui::CodePage::Cp437;
}

// The result has no closing slash, unlike the directories of SearchFromEnvironment.
std::string CacheDir(const Environment& env) {
  // A relative XDG_CACHE_HOME is to be ignored, as the others are.
  const char* xdg = env("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return AsDir(xdg) + "zembrik";
  const char* home = env("HOME");
  if (home != nullptr && home[0] == '/') return AsDir(home) + ".cache/zembrik";
  return {};
}

ConfigSearch SearchFromEnvironment(const std::string& programPath, const Environment& env) {
  ConfigSearch s;
  s.base = ProgramBase(programPath);
  if (const char* named = env("ZEMBRIK_CONFIG"); named != nullptr) s.namedFile = named;  // empty: unset
  // A directory already listed is not added again, so it is neither tried nor reported twice. The
  // comparison is by text, so two spellings of one directory both stay.
  auto add = [&s](std::string dir) {
    if (std::find(s.dirs.begin(), s.dirs.end(), dir) == s.dirs.end()) s.dirs.push_back(std::move(dir));
  };
  add(ProgramDir(programPath));
  // A relative XDG_CONFIG_HOME is to be ignored.
  const char* xdg = env("XDG_CONFIG_HOME");
  const char* home = env("HOME");
  // One or the other: with an absolute XDG_CONFIG_HOME the directory under HOME is not listed.
  if (xdg != nullptr && xdg[0] == '/') add(AsDir(xdg) + "zembrik/");
  else if (home != nullptr && home[0] != '\0') add(AsDir(home) + ".config/zembrik/");
  const char* sys = env("ZEMBRIK_SYSCONFDIR");
  add(AsDir(sys != nullptr && sys[0] != '\0' ? sys : "/etc") + "zembrik/");
  return s;
}

namespace {

struct ConfigPlace {
  bool found = false;
  std::string file;                   // the configuration to read
  std::string dir;                    // the program's directory from now on
  std::vector<std::string> lookedIn;  // every name tried, when not found
};

// The first place that holds a configuration (a file of any kind but a
// directory; names matched without regard to case).
ConfigPlace FindConfiguration(const ConfigSearch& search);

ConfigPlace FindConfiguration(const ConfigSearch& search) {
  ConfigPlace p;
  // A file named by the environment is taken without a look at the disk, so a mistyped name does
  // not fall back to the directories.
  if (!search.namedFile.empty()) {
    p.found = true;
    p.file = search.namedFile;
    p.dir = ProgramDir(search.namedFile);
    return p;
  }
  for (const std::string& dir : search.dirs) {
    std::string name = base::FindWithoutCase(dir, search.base + ".CFG");
    // A directory that bears the configuration's name fails here, and the search goes on to the
    // next place.
    if (HoldsFile(name)) {
      p.found = true;
      p.file = std::move(name);
      p.dir = dir;
      return p;
    }
    p.lookedIn.push_back(std::move(name));
  }
  return p;
}

}  // namespace

bool ReadConfiguration(Configured& s, const ConfigSearch& search, const std::string& viewedName,
                       const config::MessageSink& sink) {
  s.bbs.FromList = false;
  s.bbs.BbsAddressText.clear();
  s.bbs.ToName = config::kUnknownSysOp;
  const ConfigPlace place = FindConfiguration(search);
  s.configExists = place.found && HoldsFile(place.file);
  if (!place.found) {
    if (sink)
      for (const std::string& name : place.lookedIn) sink("\x04 Not open " + name);
    return false;
  }
  config::ConfigTable table;
  config::ReadConfig(place.file, table, sink);
  if (!table.ok) return false;
  config::TakeSettings(table, Version, place.dir, search.base, s.settings, s.bbs);
  if (const std::string problem = config::SettingProblem(table); !problem.empty()) {
    if (sink) sink("zembrik: " + place.file + ": " + problem);
    return false;
  }
  // The list's masks fold by the code page in force; a setting wins over
  // the locale's, which the caller has set.
  if (s.settings.CodePage != 0) base::FoldByCodePage(s.settings.CodePage);
  config::FreeConfig(table);
  s.binkd.reset();
  if (!s.settings.Binkd.empty()) {
    try {
      s.binkd = mailer::ReadBinkdConfig(s.settings.Binkd);
    } catch (const mailer::BinkdConfigError& e) {
      if (sink) sink("zembrik: Binkd " + e.message);
      return false;
    }
    // Our first address: the Address setting, else binkd's first, as the
    // request's routing takes it.
    if (s.settings.Address.empty() && !s.binkd->addresses.empty()) {
      s.settings.OwnAddress = s.binkd->addresses.front();
      s.settings.OwnAddress.Domain.clear();
    }
  }
  // A list that came through binkd is known by who sent it: lists of many
  // BBSes share their names.
  std::optional<mailer::Arrival> arrival;
  if (s.binkd && !viewedName.empty()) {
    const request::MailerPlaces places = request::PlacesOf(s.settings, &*s.binkd);
    arrival = mailer::ArrivalOf(viewedName, places.log, places.inbound);
  }
  config::ReadBbsList(base::FindWithoutCase(place.dir, search.base + ".lst"), viewedName, s.bbs, s.settings,
                      s.addressFound, sink, arrival ? &arrival->from : nullptr);
  s.bbs.BbsAddress = config::CompletedBbsAddress(s.bbs.BbsAddress, s.settings);
  return true;
}

std::string FirstStepsLine(const std::string& programDir, const Environment& env) {
  // Installed: PREFIX/bin beside PREFIX/share/doc; built: build/ beside
  // the sources' examples/.
  std::string examples = ZEMBRIK_EXAMPLES;
  // The first candidate holding a zembrik.cfg wins; if none does, the built-in ZEMBRIK_EXAMPLES
  // stands. With an empty programDir the candidates are relative to the current directory.
  for (const std::string& candidate :
       {programDir + "../share/doc/zembrik/examples", programDir + "../examples", programDir + "examples"}) {
    struct stat st;
    if (::stat((candidate + "/zembrik.cfg").c_str(), &st) == 0) {
      // Resolves the ".." for display. The buffer is realpath's own allocation and must be freed;
      // on failure the candidate is shown as it is.
      char* real = ::realpath(candidate.c_str(), nullptr);
      examples = real != nullptr ? std::string(real) : candidate;
      std::free(real);
      break;
    }
  }
  const char* xdg = env("XDG_CONFIG_HOME");
  // The "~" is left as it is for the shell to expand when the user enters the command.
  const std::string target = xdg != nullptr && xdg[0] == '/' ? AsDir(xdg) + "zembrik" : "~/.config/zembrik";
  // The examples keep their NetMail directory beside them.
  return "To begin: mkdir -p " + target + "/netmail && cp " + examples + "/zembrik.* " + target + "/";
}

void TakeConfiguration(Session& s, Configured c) {
  s.settings = std::move(c.settings);
  s.bbs = std::move(c.bbs);
  s.addressFound = c.addressFound;
  s.binkd = std::move(c.binkd);
  // Binds to the session's copy of BBSList, as c.settings has been moved from by now.
  config::BindText(s.settings.BBSList, s.requestLog);
}

}  // namespace app
