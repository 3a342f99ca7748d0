/*
 * Finds the configuration and reads it together with the BBS list. SearchFromEnvironment lists the
 * places, FindConfiguration picks the first that holds a file, and ReadConfiguration loads from
 * there into a Configured. The directory picked also serves the list, so the two files are taken
 * from one place.
 */
#include "app/places.h"

#include <sys/stat.h>

#include <algorithm>

#include "config/bbslist.h"
#include "config/settings.h"

namespace app {

namespace {

// Lets callers append a name directly; an empty name is left alone so that it does not become "/".
std::string AsDir(std::string d) {
  if (!d.empty() && d.back() != '/') d.push_back('/');
  return d;
}

bool HoldsFile(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

ConfigSearch SearchFromEnvironment(const std::string& programPath, const Environment& env) {
  ConfigSearch s;
  s.base = ProgramBase(programPath);
  if (const char* named = env("ZEMBRIK_CONFIG"); named != nullptr) s.namedFile = named;  // empty: unset
  auto add = [&s](std::string dir) {
    // Keeps the first of two equal entries, so the order of preference stands.
    if (std::find(s.dirs.begin(), s.dirs.end(), dir) == s.dirs.end()) s.dirs.push_back(std::move(dir));
  };
  add(ProgramDir(programPath));
  // A relative XDG_CONFIG_HOME is to be ignored.
  const char* xdg = env("XDG_CONFIG_HOME");
  const char* home = env("HOME");
  if (xdg != nullptr && xdg[0] == '/') add(AsDir(xdg) + "zembrik/");
  else if (home != nullptr && home[0] != '\0') add(AsDir(home) + ".config/zembrik/");
  const char* sys = env("ZEMBRIK_SYSCONFDIR");
  // An empty ZEMBRIK_SYSCONFDIR counts as unset; "/opt/etc" gives "/opt/etc/zembrik/".
  add(AsDir(sys != nullptr && sys[0] != '\0' ? sys : "/etc") + "zembrik/");
  return s;
}

ConfigPlace FindConfiguration(const ConfigSearch& search) {
  ConfigPlace p;
  // The named file excludes the directories even if it does not exist, and lookedIn then stays
  // empty.
  if (!search.namedFile.empty()) {
    p.found = true;
    p.file = search.namedFile;
    p.dir = ProgramDir(search.namedFile);
    return p;
  }
  for (const std::string& dir : search.dirs) {
    std::string name = config::FindWithoutCase(dir, search.base + ".CFG");
    if (HoldsFile(name)) {
      p.found = true;
      p.file = std::move(name);
      p.dir = dir;
      return p;
    }
    // Kept only for the report of a failed search; moving is fine since name is not used again.
    p.lookedIn.push_back(std::move(name));
  }
  return p;
}

bool ReadConfiguration(Configured& s, const ConfigSearch& search, const std::string& viewedName,
                       const config::MessageSink& sink) {
  s.bbs.FromList = false;
  s.bbs.BbsAddressText.clear();
  s.bbs.ToName = "SysOp...";
  const ConfigPlace place = FindConfiguration(search);
  if (!place.found) {
    // An empty sink silences the report, but the result is still false.
    if (sink)
      for (const std::string& name : place.lookedIn) sink("\x04 Not open " + name);
    return false;
  }
  config::ConfigTable table;
  config::ReadConfig(place.file, table, sink);
  if (!table.ok) return false;
  config::TakeSettings(table, Version, place.dir, search.base, s.settings, s.bbs);
  // Runs after TakeSettings because it is handed the settings filled there.
  config::ReadBbsList(config::FindWithoutCase(place.dir, search.base + ".Lst"), viewedName, s.bbs,
                      s.settings, s.addressFound, sink);
  config::FreeConfig(table);
  return true;
}

}  // namespace app
