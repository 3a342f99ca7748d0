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

// What start-up makes of a loaded list: the address found in it (unless
// the BBS list named the BBS), the nodelist's SysOp, the earlier requests,
// then the top and bottom rows.
void RecogniseList(Session& s);

// Another list in place of the viewed one, recognised as at start: the
// marks and the view begin anew, the BBS is matched again (`matchBbs`).
// A line store that cannot be had for it ends the run through the fatal
// line.
void ReplaceList(Session& s, const std::string& fileName);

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
