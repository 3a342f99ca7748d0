// `zembrik --bbs ADDRESS`: the file lists a BBS sent, by binkd's log and
// the inbound, to open the newest of.
#pragma once
#include <string>
#include <vector>

#include "app/configuration.h"
#include "fido/address.h"
#include "mailer/arrivals.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace app {

// A received file's name that is a file list's: one a mask of the BBS list
// matches, or a name BBSes give their lists (FILES.*, ALLFILES.*, ...).
bool LooksLikeList(const std::string& name, const std::vector<std::string>& masks);

struct BbsLists {
  std::vector<mailer::Arrival> lists;  // newest first, the newest of each name
  std::vector<std::string> problems;   // logs that could not be read
};

// The file lists still in the inbound that came from `bbs` (any address
// its BBS presented), by the configuration's binkd log and inbounds.
BbsLists ListsFrom(const Configured& c, const fido::FidoAddress& bbs);

// The one line when there is none.
std::string NoListLine(const std::string& address, const BbsLists& found, const Configured& c);

// The pick list of several: the path taken, or empty for Esc.
std::string PickList(ui::Screen& screen, ui::Terminal& terminal, const ui::Palette& palette,
                     const std::vector<mailer::Arrival>& lists);

}  // namespace app
