// The status line for the file entry under the cursor.
#pragma once
#include "viewer/view.h"

namespace viewer {

void ShowStatus(Viewer& v);

}  // namespace viewer
