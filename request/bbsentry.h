// F5: the current BBS appended to the BBS list in the current directory.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/textfile.h"
#include "ui/terminal.h"

namespace request {

// Appends ";" and the entry line to `listName` (an existing file of that
// name in any letter case is the one appended to). A BBS already in the
// list only rings the bell.
void AppendBbsEntry(config::CurrentBbs& bbs, std::string_view firstArgument, ui::Terminal& terminal,
                    const config::MessageSink& messages, std::string_view listName = "Zembrik.Lst");

}  // namespace request
