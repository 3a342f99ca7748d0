// The help window: the version and the viewer's keys until a key is pressed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/terminal.h"
#include "viewer/view.h"

namespace viewer {

// The window's inside: a row of text each, as wide as the longest.
inline constexpr int kHelpRows = 19, kHelpWidth = 48;

// A key as the help writes it: "<PgUp>", "<CtrlR>", "<ShiftF7>", a Ctrl
// with a named key short ("<^PgUp>"), two keys as the first and the
// letter after it ("<CtrlK>D"). `name` is one of ui's key names, or two
// of them with a blank between.
std::string HelpKeyName(std::string_view name);

// A row of the window: `title` (with the blank or mark before it), the
// keys in their columns, then `tail`, filled to the window's width.
std::string HelpRow(std::string_view title, const std::vector<std::string>& keys, std::string_view tail);

// `rows`: the text rows of the window, the first kHelpRows shown.
void ShowHelp(Viewer& v, ui::Terminal& terminal, std::string_view version,
              const std::vector<std::string>& rows);

}  // namespace viewer
