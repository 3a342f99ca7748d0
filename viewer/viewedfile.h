// Loading the viewed file: plain, or the text of its archive.
#pragma once
#include <string>

#include "ui/terminal.h"
#include "viewer/archive.h"
#include "viewer/view.h"

namespace viewer {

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
