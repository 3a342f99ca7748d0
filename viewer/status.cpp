#include "viewer/status.h"

#include <algorithm>

#include "base/text.h"
#include "ui/terminal.h"
#include "viewer/toprow.h"

namespace viewer {

std::string TransferTime(long long seconds) {
  // A negative size takes no time.
  if (seconds < 0) seconds = 0;
  const long long hours = seconds / 3600;
  const int minutes = static_cast<int>(seconds / 60 % 60), secs = static_cast<int>(seconds % 60);
  std::string t(1, static_cast<char>('0' + hours % 10));
  t += ':';
  t += static_cast<char>('0' + minutes / 10);
  t += static_cast<char>('0' + minutes % 10);
  t += ':';
  t += static_cast<char>('0' + secs / 10);
  t += static_cast<char>('0' + secs % 10);
  return t;
}

void ShowStatus(Viewer& v) {
  const std::string line(WithoutMarker(ReadStoredLine(v.store, v.view.CurrentLine())));
  FileEntry& e = v.currentEntry;
  ParseEntry(line, e);
  std::string text;
  const int extra = std::max(0, v.view.Columns - ui::kMinColumns);
  if (e.Valid) {
    text = base::FoldUpper(e.FileName);
    text = base::PaddedTo(text, 12) + RightAligned(e.SizeBytes, 8);
    if (v.bbs.Cps != 0) {
      text = " " + text + base::PaddedLeftTo("Time " + TransferTime(e.SizeBytes / v.bbs.Cps), 14);
    }
    if (text.size() > static_cast<std::size_t>(TopRow::kEntryMost))
      text.resize(static_cast<std::size_t>(TopRow::kEntryMost));
    // The state of an earlier request beside the time where it fits, else
    // in its place; the field is cleared after it, and once more at the
    // next status, so no state of another line stays.
    const std::string state = v.past != nullptr && *v.past ? (*v.past)(e.FileName).text : std::string();
    const std::size_t width = static_cast<std::size_t>(TopRow::kEntryWidth + extra);
    if (!state.empty() && text.size() + 1 + state.size() > width && v.bbs.Cps != 0 && text.size() >= 14)
      text.resize(text.size() - 14);
    if (!state.empty()) text += " " + state;
    if ((!state.empty() || v.view.StateShown) && text.size() < width) text.resize(width, ' ');
    v.view.StateShown = !state.empty();
  } else {
    v.view.StateShown = false;
    text.assign(static_cast<std::size_t>(TopRow::kEntryWidth + extra), ' ');
  }
  ShowEntryField(v, text);
  // What the entry cannot tell: the list changed on disk, a line cut short.
  if (v.store.TakeChanged()) ShowNotice(v, "The list changed on disk: what moved shows blank");
  else if (v.store.Cut(v.view.CurrentLine()))
    ShowNotice(v, "Line cut at " + std::to_string(LineStore::kMaxText) + " characters");
}

}  // namespace viewer
