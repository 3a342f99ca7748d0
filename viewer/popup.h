// Opening a popup window over the viewer; a window that cannot be had
// ends the run.
#pragma once
#include "ui/screen.h"

namespace viewer {

// "Insufficient memory" when the window cannot be made, "Window
// manager's data corrupted" when it cannot be shown on this screen.
void OpenPopup(ui::Screen& screen, const ui::WindowLayout& layout);

}  // namespace viewer
