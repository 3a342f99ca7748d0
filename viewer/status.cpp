#include "viewer/status.h"

namespace viewer {

// The file entry of the cursor line is not parsed yet: the status line
// stays as it is.
void ShowStatus(Viewer&) {}

}  // namespace viewer
