/*
 * Shows the current BBS's requests as a pick list and acts on the key that closes it. Each turn of
 * the loop in ShowRequests takes the list from the history again, draws its rows with RequestRow
 * and handles one choice, telling the outcome on the top row. Enter only reports; Del goes through
 * WithdrawRequest. After a successful withdrawal the marks in the line store, the history and the
 * page are brought up to date, in that order.
 */
#include "request/requestswindow.h"

#include "base/clock.h"
#include "base/text.h"
#include "fido/address.h"
#include "request/transport.h"
#include "request/withdraw.h"
#include "ui/picklist.h"
#include "viewer/filelist.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace request {

// The received name is added only when it differs from the requested one in more than case: a
// request for "NEWS*.ZIP" that brought "NEWS01.ZIP" shows both, one for "a.zip" that brought
// "A.ZIP" shows one.
std::string RequestRow(const TrackedRequest& t) {
  std::string row = " ";
  row.append(DayText(base::LocalSeconds(t.entry.time))).append("  ");
  std::string name = base::BlankControls(t.entry.name);
  // Short names are padded so that the states line up; a longer name stays whole and pushes its
  // state right.
  if (name.size() < 14) name.resize(14, ' ');
  row.append(name).append(" ").append(StateText(t));
  if (!t.received.empty() && !base::SameWithoutCase(t.received, t.entry.name))
    row.append(" ").append(base::BlankControls(t.received));
  return row;
}

namespace {

// A file taken back is no longer requested in this run: its lines lose
// the mark, so that Space queues it again.
void Unmark(viewer::Viewer& v, const std::string& name) {
  for (int n = 1; n <= v.view.LineCount; ++n) {
    const std::string text = viewer::ReadStoredLine(v.store, n);
    if (viewer::MarkerOf(text) != viewer::Marker::Requested) continue;
    viewer::FileEntry entry;
    viewer::ParseEntry(viewer::WithoutMarker(text), entry);
    if (entry.Valid && base::SameWithoutCase(entry.FileName, name))
      viewer::WriteStoredLine(v.store, n, viewer::WithMarker(text, viewer::Marker::None));
  }
}

}  // namespace

void ShowRequests(RequestsWindow& w) {
  const std::string address = fido::FormatAddress(w.v.bbs.BbsAddress);
  if (w.history.requests().empty()) {
    w.terminal.Bell();
    viewer::ShowNotice(w.v, "No requests to " + address + " in the journal");
    return;
  }
  const ui::Palette& p = w.v.palette;
  const ui::PickColours colours = ui::ListColours(p);
  ui::Screen& screen = w.v.screen;
  // PickWindow is called anew on each turn, so the flag stays off for the whole loop and is
  // restored after it. Leave the loop by break: a return would skip the restoring.
  const bool explode = screen.explode;
  screen.explode = false;
  int choice = 1;
  for (;;) {
    // Taken again on each turn, since a withdrawal reloads the history and may leave nothing to
    // show.
    const std::vector<TrackedRequest>& list = w.history.requests();
    if (list.empty()) break;
    const int count = static_cast<int>(list.size());
    ui::Rect frame{3, 2, 77, screen.rows() - 1};
    const std::string header = " Requests to " + address + " (Enter where - Del take back) ";
    ui::PickList pick{
        [&list](int item) { return RequestRow(list[item - 1]); },  count, frame, true, colours, header, true,
        [](int rows, int) { return ui::Rect{3, 2, 77, rows - 1}; }};
    const ui::PickCommand c = ui::PickWindow(screen, w.terminal, pick, choice);
    if (c == ui::PickCommand::Quit) break;
    const TrackedRequest& t = list[choice - 1];
    if (c == ui::PickCommand::Select) {
      if (t.state != RequestState::Received) {
        w.terminal.Bell();
        // Built piece by piece: a concatenation here draws a false overlap warning in optimised builds.
        std::string said = " ";
        said.append(base::BlankControls(t.entry.name))
            .append(" has not come: it is ")
            .append(StateName(t.state));
        viewer::ShowNotice(w.v, said);
        continue;
      }
      // With no place known, the notice falls back on the name and the day of arrival.
      viewer::ShowNotice(w.v, t.where.empty()
                                  ? base::BlankControls(t.received) + " came " + DayText(t.since) +
                                        "; no longer in the inbound"
                                  : PathTail(base::BlankControls(t.where), viewer::NoticeWidth(w.v.view)));
      continue;
    }
    // Del: only a waiting name goes back, the way of its transport.
    if (t.state != RequestState::Waiting) {
      w.terminal.Bell();
      std::string said = " ";
      said.append(base::BlankControls(t.entry.name))
          .append(" is ")
          .append(StateName(t.state))
          .append(": only a waiting one goes back");
      viewer::ShowNotice(w.v, said);
      continue;
    }
    // A copy, because the missing poll is filled in here and the name is still needed for Unmark.
    // An empty poll is borrowed from the first listed request with the same place that has one.
    JournalEntry e = t.entry;
    for (const TrackedRequest& other : list)
      if (e.poll.empty() && base::SameWithoutCase(other.entry.place, e.place)) e.poll = other.entry.poll;
    const TakeBackRules rules{w.busyWait, w.staleAfter, viewer::NoticeWidth(w.v.view)};
    const Withdrawal done = WithdrawRequest(e, w.journalPath, w.clock(), rules);
    if (!done.done) w.terminal.Bell();
    viewer::ShowNotice(w.v, viewer::FitPlace(done.notice, viewer::NoticeWidth(w.v.view)));
    if (done.done) {
      Unmark(w.v, e.name);
      w.history.Reload();
      viewer::RedrawPage(w.v);
    }
  }
  screen.explode = explode;
}

}  // namespace request
