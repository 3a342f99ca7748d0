// The status line for the cursor line.
#pragma once
#include <string>

#include "viewer/view.h"

namespace viewer {

// h:mm:ss with only the last digit of the hours.
std::string TransferTime(long long seconds);

// Parses the cursor line into the current entry and draws the status line.
void ShowStatus(Viewer& v);

}  // namespace viewer
