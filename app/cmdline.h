// The command line: the file to view and the switches after it, or the
// usage, the help or the version to print; the colour scheme the switches
// choose.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/palette.h"

namespace app {

enum class Action { Usage, Help, Version, View, Requests };

struct CommandLine {
  Action action = Action::Usage;
  std::string fileName;    // for View
  std::string switchText;  // the switches, joined as typed
  std::string address;     // for Requests: only this BBS's; empty: all
  // For View with --bbs ADDRESS: the newest file list from that BBS, in
  // place of fileName.
  std::string bbs;
  std::string problem;  // for Usage: what is wrong with the arguments; empty: none given
};

// `args` without argv[0]; `isFile` tells whether a name names an existing
// file of any kind. Options go by getopt_long's rules: anywhere before
// "--", long ones by an unambiguous start, short ones grouped. The first
// other argument is the file; switches come from the arguments after it,
// and a file name that begins with "/" and names no file counts as a
// switch as well, and is still the file opened.
CommandLine ReadCommandLine(const std::vector<std::string>& args,
                            const std::function<bool(const std::string&)>& isFile);

// Every argument that begins with "/", joined as typed (at most 255).
std::string CollectSwitches(const std::vector<std::string>& args);
bool SwitchOn(std::string_view switchText, std::string_view name, bool def);

ui::Palette DefaultPalette();
ui::Palette DnPalette();
// Without colours: the cursor line in reverse video, marked lines bold,
// requested ones underlined, the frame, top and bottom rows in reverse.
ui::Palette MonoPalette();

}  // namespace app
