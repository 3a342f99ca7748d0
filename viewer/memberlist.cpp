/*
 * Lets the operator choose one file of an archive: PickMember sizes a frame by the number of
 * members, hands the list a callback that builds its rows through MemberRow, and returns an index.
 * List items count from 1 and members from 0, hence the shifts by one.
 */
#include "viewer/memberlist.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/filename.h"
#include "ui/picklist.h"
#include "viewer/reading/members.h"

namespace viewer {

namespace {
constexpr int kSizeWidth = 11, kDateWidth = 10;
}  // namespace

std::string MemberRow(const ArchiveMember& m, int width) {
  // The name gets what the fixed columns and blanks leave: 52 at width 78, with one blank ending
  // the row. Below 26 the name still has one column and the last resize cuts the row.
  const int nameWidth = std::max(1, width - 2 - kSizeWidth - 2 - kDateWidth - 1);
  std::string row(1, ' ');
  row.append(m.name, 0, static_cast<std::size_t>(nameWidth));
  row.resize(static_cast<std::size_t>(1 + nameWidth), ' ');
  row += ' ';
  row += m.size >= 0 ? RightAligned(m.size, kSizeWidth) : std::string(kSizeWidth, ' ');
  row += "  ";
  std::string date(kDateWidth, ' ');
  std::tm t{};
  if (m.dated && ::localtime_r(&m.modified, &t) != nullptr) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    // A year past 9999 makes 11 characters, which would widen the column.
    date = std::string(buf).substr(0, kDateWidth);
  }
  row += date;
  row.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
  return row;
}

int PickMember(Viewer& v, ui::Terminal& terminal, const ArchiveFile& archive) {
  const std::vector<ArchiveMember>& members = archive.members();
  const int count = static_cast<int>(members.size());
  const ui::Rect frame = ui::ListFrame(count);
  const int width = frame.x2 - frame.x1 - 1;
  // The name after the last "/", in a header that fits the frame.
  std::string name(base::OwnName(archive.name()));
  if (name.size() > 40) name.resize(40);
  const std::string header = " " + name + " ( Show - Enter) ";
  int choice = LargestText(members) + 1;
  ui::Screen& screen = v.screen;
  const bool explode = screen.explode;
  screen.explode = false;
  // Puts the explode setting back on leaving, also when an exception passes through.
  struct Restore {
    ui::Screen& s;
    bool explode;
    ~Restore() { s.explode = explode; }
  } restore{screen, explode};
  const auto row = [&](int item) { return MemberRow(members[static_cast<std::size_t>(item - 1)], width); };
  const ui::PickList list{row, count, frame, true, ui::ListColours(v.palette), header};
  const ui::PickCommand c = ui::PickWindow(screen, terminal, list, choice);
  return c == ui::PickCommand::Select ? choice - 1 : -1;
}

}  // namespace viewer
