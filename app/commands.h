// The viewer's named commands in one table: what each does, the keys that
// start it and its row of the help window. The key table, the help window,
// the soak test and the fuzz target's dictionary all read it.
#pragma once
#include <string_view>
#include <vector>

#include "app/session.h"
#include "ui/key.h"
#include "viewer/keyloop.h"

namespace app {

struct NamedCommand {
  std::string_view name;  // as the code calls it
  std::vector<ui::Key> keys;
  viewer::After (*run)(Session&) = nullptr;  // none for a row of the help alone
  int helpRow = 0;                           // 1-19, 0 for none
  std::string_view help;                     // that row's text
};

const std::vector<NamedCommand>& NamedCommands();

// The keys of every command bound to it.
viewer::KeyTable BuildKeyTable(Session& s);

}  // namespace app
