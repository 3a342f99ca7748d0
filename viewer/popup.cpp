/*
 * Opens a popup only when its frame lies on the screen and spans at least two columns and two
 * rows; otherwise a fatal condition is thrown.
 */
#include "viewer/popup.h"

#include <new>

#include "base/stop.h"

namespace viewer {

void OpenPopup(ui::Screen& screen, const ui::WindowLayout& layout) {
  const ui::Rect& f = layout.frame;
  if (!screen.Contains(f.x1, f.y1) || !screen.Contains(f.x2, f.y2) || f.x2 - f.x1 < 1 || f.y2 - f.y1 < 1)
    throw base::FatalCondition{"Window manager's data corrupted"};
  try {
    screen.OpenWindow(layout);
  } catch (const std::bad_alloc&) {
    throw base::FatalCondition{"Insufficient memory"};
  }
}

}  // namespace viewer
