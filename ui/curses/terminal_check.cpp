// Whether the program can draw on a terminal type, asked of terminfo
// before the terminal is taken.
#include "ui/curses/curses_terminal.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <string>

namespace ui {

// Makes the type's terminfo entry current just long enough to query it, then puts the previous one
// back, whether or not the load succeeded.
std::optional<std::string> CursesTerminal::Unusable(const char* term) {
  if (term == nullptr || *term == '\0')
    return std::string("TERM is not set: the program needs a terminal type that can place the cursor");
  const std::string name = term;
  int err = 0;
  TERMINAL* saved = cur_term;
  // Given an error pointer, setupterm returns its failure here; with a null one it would print a
  // message and exit the process.
  if (setupterm(name.c_str(), STDOUT_FILENO, &err) != OK) {
    set_curterm(saved);
    if (err == 0) return "the terminal type \"" + name + "\" is unknown here (no terminfo entry)";
    return std::string("no terminfo database: the program cannot find out how to draw on the terminal");
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressing = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup != '\0';
  const bool generic = tigetflag(const_cast<char*>("gn")) == 1 || tigetflag(const_cast<char*>("hc")) == 1;
  // The entry can be freed only now: cup may point into its strings, so both answers were first
  // reduced to bools.
  del_curterm(cur_term);
  set_curterm(saved);
  if (!addressing || generic)
    return "the terminal \"" + name + "\" cannot place the cursor: the program needs a full-screen terminal";
  return std::nullopt;
}

}  // namespace ui
