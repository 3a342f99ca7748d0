// What the mouse does in the viewer.
#pragma once
#include "app/session.h"
#include "viewer/keyloop.h"

namespace app {

// The wheel moves three lines, a click on a text row puts the cursor
// there, a double click there marks as Space does.
void BindMouse(viewer::KeyTable& t, Session& s);

}  // namespace app
