// Starting the viewer on a session, and the two ways a run of it ends:
// shutdown, and the fatal line.
#pragma once
#include <string>

#include "app/session.h"

namespace app {

// From the window settings to the bottom line: the main window, the line
// store, the loaded file (from its archive: the text, or the file picked),
// the address found, status, total, bottom line. False when the store
// cannot be created (`error` holds its message). Esc in the pick list of
// an archive's files sets `endedAtStart` and returns at once.
bool StartViewer(Session& s, const std::string& fileName, std::string& error);

// This BBS's requests of earlier runs from the journal, with their
// states; its lines are drawn in their colours from then on.
void FollowEarlierRequests(Session& s);

// Offers a pending request line, removes the swap file, closes the main
// window and shows the cursor.
void Shutdown(Session& s);

// Shows the fatal line in the current window, waits for a key, closes the
// main window and removes the swap file. The caller ends with exit code 1.
void ShowFatal(Session& s, const std::string& message);

}  // namespace app
