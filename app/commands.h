// The viewer's named commands in one table: what each does, the keys that
// start it and its row of the help window. The key table, the help window,
// the soak test and the fuzz target's dictionary all read it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/session.h"
#include "ui/key.h"
#include "viewer/keyloop.h"

namespace app {

// A command's row of the help window: its title, how many of its first
// keys it names, and what follows them.
struct HelpLine {
  int row = 0;  // 1 to viewer::kHelpRows, 0 for none
  std::string_view title = {};
  int keys = 0;
  std::string_view tail = {};
};

struct NamedCommand {
  std::string_view name;  // as the code calls it
  // By ui's key names; a capital letter is the command letter with its
  // small and Cyrillic twins, "Ctrl-K D" a key and the letter after it.
  std::vector<std::string_view> bindings;
  viewer::After (*run)(Session&) = nullptr;
  HelpLine help;
  std::vector<ui::Key> keys = {};  // what the bindings give: of two keys, the first
};

const std::vector<NamedCommand>& NamedCommands();

// The rows of the help window, from the commands' help lines.
std::vector<std::string> HelpRows();

// The keys of every command bound to it.
viewer::KeyTable BuildKeyTable(Session& s);

}  // namespace app
