#include "request/bbsentry.h"

#include "base/filename.h"
#include "base/text.h"

namespace request {

namespace {

// The entry line for `mask` (the first argument as typed) and the BBS.
std::string BbsEntryLine(std::string_view mask, const config::CurrentBbs& bbs) {
  return base::PaddedTo(mask, 15) + " Name " + base::PaddedTo(bbs.ToName, 20) + " Aka " +
         base::PaddedTo(bbs.BbsAddressText, 20) + " Cps " + base::PaddedTo(std::to_string(bbs.Cps), 20);
}

}  // namespace

void AppendBbsEntry(config::CurrentBbs& bbs, std::string_view firstArgument, ui::Terminal& terminal,
                    const config::MessageSink& messages, std::string_view listName) {
  if (bbs.FromList) {
    terminal.Bell();
    return;
  }
  config::NamedTextFile list;
  config::BindText(base::FindWithoutCase("", listName), list);
  config::AppendText(list, messages);
  // A list that could not be had has not saved the BBS: F5 may try again.
  if (list.result != 0 || list.fd < 0) return;
  config::WriteTextLine(list, ";");
  config::WriteTextLine(list, BbsEntryLine(firstArgument, bbs));
  config::CloseText(list);
  bbs.FromList = true;
}

}  // namespace request
