// F5: the current BBS appended to the BBS list read at start.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/textfile.h"
#include "ui/terminal.h"
#include "viewer/view.h"

namespace request {

// Appends ";" and the entry line to `listFile` (empty: "zembrik.lst" in
// the current directory; an existing file of that name in any letter case
// is the one appended to), creating it when there is none; the top row
// says where it went. The entry is one line: control bytes of the viewed
// file's name and the BBS's texts are blanks. A BBS already in the list
// rings the bell and says so.
void AppendBbsEntry(viewer::Viewer& v, config::CurrentBbs& bbs, std::string_view firstArgument,
                    ui::Terminal& terminal, const config::MessageSink& messages,
                    std::string_view listFile = {});

}  // namespace request
