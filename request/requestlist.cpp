/*
 * Space on a list line runs through ToggleMark, which either takes the mark off or checks the line
 * and queues it. A mark lives in two places, the marker in the stored line and the line's number
 * in the list, and QueueLine and UnqueueLine change both together. The list editor shows the
 * marked lines by reading them back from the store, and drops them through the same UnqueueLine.
 */
#include "request/requestlist.h"

#include "base/text.h"
#include "fido/message.h"
#include "request/history.h"
#include "ui/picklist.h"
#include "viewer/filelist.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace request {

using viewer::Marker;

// A line that isn't in the list changes nothing. With slots 4, 9, 12, removing 4 leaves 12, 9.
void RequestList::Remove(int line) {
  for (int i = 1; i <= count; ++i) {
    if (slots[i] == line) {
      slots[i] = slots[count];
      --count;
      return;
    }
  }
}

void ToggleMark(Marking& m) {
  viewer::ViewState& s = m.v.view;
  const int n = s.CurrentLine();
  const std::string text = viewer::ReadStoredLine(m.v.store, n);
  const Marker marker = viewer::MarkerOf(text);
  if (marker == Marker::Queued) {
    UnqueueLine(m, n, text);
    return;
  }
  if (marker == Marker::Requested) {
    m.terminal.Bell();
    return;
  }
  viewer::FileEntry entry;
  viewer::ParseEntry(text, entry);
  // The list has room for a hundred lines.
  if (!entry.Valid || m.list.Full()) {
    m.terminal.Bell();
    return;
  }
  // A file that came already: the first Space says so, the second marks it.
  if (m.history != nullptr) {
    const TrackedRequest* past = m.history->Find(entry.FileName);
    if (past != nullptr && past->state == RequestState::Received && m.history->warnedLine != n) {
      // Only one line number is remembered, so a warning on another line in between makes this one
      // warn again.
      m.history->warnedLine = n;
      m.terminal.Bell();
      viewer::ShowNotice(m.v, base::FoldUpper(entry.FileName) + " came " + DayText(past->since) +
                                  ": Space again requests it anew");
      return;
    }
  }
  // The request line goes into a subject whole.
  if (m.requestLine.size() + entry.FileName.size() + 1 <= fido::kMaxSubject) {
    QueueLine(m, text);
    return;
  }
  m.terminal.Bell();
  if (m.requestDialog) {
    m.requestDialog();
    viewer::ShowBottomLine(m.v);
  }
}

// Append checks no bound, so the caller must have tested Full. LineDown comes last because the
// steps before it work on the cursor's line.
void QueueLine(Marking& m, const std::string& text) {
  viewer::ViewState& s = m.v.view;
  m.list.Append(s.CurrentLine());
  viewer::WriteStoredLine(m.v.store, s.CurrentLine(), viewer::WithMarker(text, Marker::Queued));
  viewer::DrawRow(m.v, s.CursorRow);
  viewer::LineDown(m.v);
}

void UnqueueLine(Marking& m, int lineNumber, const std::string& text) {
  viewer::WriteStoredLine(m.v.store, lineNumber, viewer::WithMarker(text, Marker::None));
  viewer::DrawRow(m.v, m.v.view.CursorRow);
  if (m.list.count == 0) return;
  m.list.Remove(lineNumber);
}

std::string RequestItemText(Marking& m, int item) {
  return std::string(viewer::WithoutMarker(viewer::ReadStoredLine(m.v.store, m.list.slots[item])));
}

void EditRequestList(Marking& m) {
  if (m.list.count == 0) return;
  // The frame keeps this first count while entries go; the list itself takes the current one on
  // each pass.
  const int count = m.list.count;
  const ui::Rect frame = ui::ListFrame(count);
  const ui::PickColours colours = ui::ListColours(m.v.palette);
  ui::Screen& screen = m.v.screen;
  const bool explode = screen.explode;
  screen.explode = false;
  ui::PickCommand command;
  do {
    const ui::PickList list{[&m](int item) { return RequestItemText(m, item); },
                            m.list.count,
                            frame,
                            true,
                            colours,
                            " List file ( Delete - Enter) "};
    command = ui::PickWindow(screen, m.terminal, list, m.pickChoice);
    if (command == ui::PickCommand::Select) {
      // Taken before the removal, which puts the last entry into this slot.
      const int line = m.list.slots[m.pickChoice];
      UnqueueLine(m, line, viewer::ReadStoredLine(m.v.store, line));
      // UnqueueLine redraws the cursor's row only, and the line dropped may be another one on the
      // page.
      viewer::RedrawPage(m.v);
    }
  } while (command != ui::PickCommand::Quit && m.list.count != 0);
  screen.explode = explode;
}

}  // namespace request
