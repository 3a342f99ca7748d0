// The pick list of an archive's files, in the look of the program's other
// pick lists.
#pragma once
#include <string>

#include "ui/terminal.h"
#include "viewer/reading/archive.h"
#include "viewer/view.h"

namespace viewer {

// One row of the pick list, `width` columns: the name, the size and the
// date (dd.mm.yyyy, local time); a size or date the archive lacks is blank.
std::string MemberRow(const ArchiveMember& m, int width);

// The pick list of the archive's files, the largest text highlighted
// first. The chosen index, or -1 after Esc.
int PickMember(Viewer& v, ui::Terminal& terminal, const ArchiveFile& archive);

}  // namespace viewer
