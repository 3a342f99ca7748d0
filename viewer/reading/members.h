// Which file of an archive is shown: the one text, else the operator picks
// (viewer/memberlist.h shows the list).
#pragma once
#include <string>
#include <vector>

#include "viewer/reading/archive.h"

namespace viewer {

// The file shown without asking (its index): the one text, else the only
// file; -1 when the operator picks.
int MemberToShow(const std::vector<ArchiveMember>& members);

// The file highlighted first in the pick list: the largest text, else the
// first file.
int LargestText(const std::vector<ArchiveMember>& members);

}  // namespace viewer
