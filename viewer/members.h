// Which file of an archive is shown: the one text, or the operator's pick
// from a list of the archive's files; and loading the viewed file, plain
// or from its archive.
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

// Shows the archive's text, or the file the operator picks, as LoadFile
// shows a file; `viewedFileName` is the archive's name as typed. False when
// the operator ended the run in the pick list.
bool LoadFromArchive(Viewer& v, ui::Terminal& terminal, const ArchiveFile& archive,
                     bool& addressFound, std::string& foundAddressText, std::string& viewedFileName);

// Loads `fileName` as LoadFile does; an archive (recognised by its content)
// has its text, or the file the operator picks, loaded instead, and
// `viewedFileName` is still the name as typed. False when the operator
// ended the run in the pick list.
bool LoadViewedFile(Viewer& v, ui::Terminal& terminal, const std::string& fileName,
                    bool& addressFound, std::string& foundAddressText, std::string& viewedFileName);

}  // namespace viewer
