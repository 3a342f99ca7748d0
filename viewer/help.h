// The help window: the version and the viewer's keys until a key is pressed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/terminal.h"
#include "viewer/view.h"

namespace viewer {

// `rows`: the text rows of the window, the first 19 shown.
void ShowHelp(Viewer& v, ui::Terminal& terminal, std::string_view version,
              const std::vector<std::string>& rows);

}  // namespace viewer
