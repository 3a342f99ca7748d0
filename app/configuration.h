// Reading the configuration: the program's own path, where the
// configuration is looked for (beside the program, in the user's
// configuration directory, in the system's, or the file the environment
// names), the settings and the BBS list read, the code page chosen, and
// all of it taken into the session.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "config/settings.h"
#include "config/textfile.h"
#include "mailer/binkdconfig.h"
#include "ui/codepage.h"

namespace app {

// The path of the running executable (`selfLink`): argv[0] as typed, or
// the first PATH entry of a bare name, when that is the executable or a
// link to it; else the link's target. Another file of that name never
// counts. Without `selfLink`: argv[0], or the first program on PATH.
std::string ProgramPath(std::string_view argv0, const char* pathVariable,
                        const char* selfLink = "/proc/self/exe");
// Up to and including the last "/"; empty without one.
std::string ProgramDir(std::string_view programPath);
// The name after the last "/" (at most 64), without its first "." and
// the at most eleven characters after it.
std::string ProgramBase(std::string_view programPath);

// 866 for a Russian, Ukrainian or Belarusian locale, else 437; a CodePage
// setting of 437 or 866 wins.
ui::CodePage ChooseCodePage(int setting, const char* lcAll, const char* lcCtype, const char* lang);

// What the configuration step leaves for the run.
struct Configured {
  config::Settings settings;
  config::CurrentBbs bbs;
  bool addressFound = false;
  std::optional<mailer::BinkdConfig> binkd;  // read when the Binkd setting names it
  // A configuration file is there, read or not: no way to begin is shown.
  bool configExists = false;
};

struct ConfigSearch {
  std::string namedFile;          // ZEMBRIK_CONFIG; when set, the only place
  std::vector<std::string> dirs;  // in order; each empty or ending in "/"
  std::string base;               // the program's base name: base.CFG, base.lst
};

// A lookup like getenv.
using Environment = std::function<const char*(const char*)>;

// $XDG_CACHE_HOME/zembrik (else ~/.cache/zembrik); empty without either.
std::string CacheDir(const Environment& env);

// Beside the program, $XDG_CONFIG_HOME/zembrik/ (else ~/.config/zembrik/),
// then /etc/zembrik/, where ZEMBRIK_SYSCONFDIR stands in for /etc.
ConfigSearch SearchFromEnvironment(const std::string& programPath, const Environment& env);

// The configuration and the BBS list from the first place that holds a
// configuration, and binkd's configuration when the Binkd setting names
// one. False when none does (a line for each place looked in has gone to
// `sink`), or when binkd's configuration does not read (its line has). A
// CodePage setting puts its case folding in force before the list is
// matched.
bool ReadConfiguration(Configured& c, const ConfigSearch& search, const std::string& viewedName,
                       const config::MessageSink& sink);

// What to do when no configuration was found: which examples to copy
// where. `programDir` is the program's directory (empty or ending in "/").
std::string FirstStepsLine(const std::string& programDir, const Environment& env);

// Puts the configured settings into the session and binds the request log.
void TakeConfiguration(Session& s, Configured c);

}  // namespace app
