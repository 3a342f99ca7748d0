// Leaving a list: the question about marked lines not yet requested, and
// another list opened in place of the viewed one (F3, Ctrl-K D, Alt-F).
#pragma once
#include <string>
#include <vector>

#include "app/session.h"

namespace app {

// What the operator leaves the list for.
enum class Leaving { End, OtherList };

// True when the list may be left: no line is marked and not yet
// requested, or the operator says so. G requests them (true once none is
// left), Esc lets them go, any other key stays.
bool MarksSettled(Session& s, Leaving why);

// `typed` completed by the names of its directory (the current one when
// it names none): its last part grown to the longest start the names
// that begin with it share. `names` are the directory's entries, a
// directory's with a "/" after it; a name beginning with "." only for a
// part that does.
std::string CompleteName(const std::string& typed, const std::vector<std::string>& names);

// The entries of the directory `typed` lies in, as CompleteName takes them.
std::vector<std::string> NamesBeside(const std::string& typed);

// Asks for a name, and views that list in place of this one once the
// marks are settled; a name that cannot be opened is told on the top row
// and the list stays.
void OpenAnotherList(Session& s);

}  // namespace app
