// Which file of an archive is shown: the one text, or the operator's pick
// from a list of the archive's files.
#pragma once
#include <string>
#include <vector>

#include "ui/terminal.h"
#include "viewer/archive.h"
#include "viewer/view.h"

namespace viewer {

// The file shown without asking (its index): the one text, else the only
// file; -1 when the operator picks.
int MemberToShow(const std::vector<ArchiveMember>& members);

// The file highlighted first in the pick list: the largest text, else the
// first file.
int LargestText(const std::vector<ArchiveMember>& members);

// One row of the pick list, `width` columns: the name, the size and the
// date (dd.mm.yyyy, local time); a size or date the archive lacks is blank.
std::string MemberRow(const ArchiveMember& m, int width);

// The pick list of the archive's files in the look of the program's other
// pick lists. The chosen index, or -1 after Esc.
int PickMember(Viewer& v, ui::Terminal& terminal, const ArchiveFile& archive);

}  // namespace viewer
