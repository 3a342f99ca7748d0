// The program's main sequence: command line, palette, the program's own
// files, start-up of the viewer, the key table, shutdown, the fatal end.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "config/textfile.h"
#include "viewer/keyloop.h"

namespace app {

// Every argument that begins with "/", joined as typed (at most 255).
std::string CollectSwitches(const std::vector<std::string>& args);
bool SwitchOn(std::string_view switchText, std::string_view name, bool def);

ui::Palette DefaultPalette();
ui::Palette DnPalette();

// The path the program was started by: argv[0] when it names a directory,
// else the first executable of that name on PATH; links are not followed.
// When that names no file, the target of `selfLink` (the running
// executable), if it reads.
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
};

// The configuration and the BBS list. False when there is no configuration
// file (its line has gone to `sink`).
bool ReadConfiguration(Configured& c, const std::string& programPath, const std::string& viewedName,
                       const config::MessageSink& sink);

// Puts the configured settings into the session and binds the request log.
void TakeConfiguration(Session& s, Configured c);

// From the window settings to the bottom line: the main window, the line
// store, the loaded file (from its archive: the text, or the file picked),
// the address found, status, total, bottom line. False when the store
// cannot be created (`error` holds its message). Esc in the pick list of
// an archive's files sets `endedAtStart` and returns at once.
bool StartViewer(Session& s, const std::string& fileName, std::string& error);

// Offers a pending request line, removes the swap file, closes the main
// window and shows the cursor.
void Shutdown(Session& s);

// Shows the fatal line in the current window, waits for a key, closes the
// main window and removes the swap file. The caller ends with exit code 1.
void ShowFatal(Session& s, const std::string& message);

}  // namespace app
