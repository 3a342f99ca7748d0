// Where the configuration is looked for: beside the program, in the user's
// configuration directory, in the system's, or the file the environment names.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/textfile.h"

namespace app {

struct ConfigSearch {
  std::string namedFile;          // ZEMBRIK_CONFIG; when set, the only place
  std::vector<std::string> dirs;  // in order; each empty or ending in "/"
  std::string base;               // the program's base name: base.CFG, base.Lst
};

// A lookup like getenv.
using Environment = std::function<const char*(const char*)>;

// Beside the program, $XDG_CONFIG_HOME/zembrik/ (else ~/.config/zembrik/),
// then /etc/zembrik/, where ZEMBRIK_SYSCONFDIR stands in for /etc.
ConfigSearch SearchFromEnvironment(const std::string& programPath, const Environment& env);

struct ConfigPlace {
  bool found = false;
  std::string file;                   // the configuration to read
  std::string dir;                    // the program's directory from now on
  std::vector<std::string> lookedIn;  // every name tried, when not found
};

// The first place that holds a configuration (a file of any kind but a
// directory; names matched without regard to case).
ConfigPlace FindConfiguration(const ConfigSearch& search);

// The configuration and the BBS list from the first place that holds a
// configuration. False when none does: a line for each place looked in
// has gone to `sink`.
bool ReadConfiguration(Configured& c, const ConfigSearch& search, const std::string& viewedName,
                       const config::MessageSink& sink);

}  // namespace app
