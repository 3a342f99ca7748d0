// The help window: the version and the viewer's keys until a key is pressed.
#pragma once
#include <string_view>

#include "ui/terminal.h"
#include "viewer/view.h"

namespace viewer {

void ShowHelp(Viewer& v, ui::Terminal& terminal, std::string_view version);

}  // namespace viewer
