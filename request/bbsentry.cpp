#include "request/bbsentry.h"

#include "base/filename.h"
#include "base/text.h"
#include "config/bbslist.h"
#include "request/transport.h"
#include "viewer/toprow.h"

namespace request {

namespace {

// A file's name as one word of the list: a blank, a control byte or ";"
// would end the mask and read the rest of the name as the entry's own
// keywords (a log of its choosing). Each becomes "?", which still matches it.
std::string MaskOf(std::string_view name) {
  std::string mask(name);
  for (char& c : mask)
    if (static_cast<unsigned char>(c) <= 32 || c == ';') c = '?';
  return mask;
}

// The entry line for the viewed file's `name` and the BBS.
std::string BbsEntryLine(std::string_view name, const config::CurrentBbs& bbs) {
  std::string line = base::PaddedTo(MaskOf(name), 15) + " Name " + base::PaddedTo(bbs.ToName, 20) + " Aka " +
                     base::PaddedTo(bbs.BbsAddressText, 20) + " Cps " +
                     base::PaddedTo(std::to_string(bbs.Cps), 20);
  if (!bbs.Attrib.empty()) {
    line += " Attrib ";
    line += bbs.Attrib;
  }
  // A name holding a line break would add an entry of its own.
  return base::BlankControls(line);
}

std::string Joined(std::string_view s) {
  std::string j;
  for (std::string_view w : base::Words(s)) j.append(j.empty() ? "" : " ").append(w);
  return j;
}

// Whether the entry reads back with the BBS's address and flavour, no
// log and no request password of its own: a keyword inside a name ("Akaki", "BBSList ~/.profile" from a
// nodelist's SysOp) is found there first, as the list is read.
bool ReadsBack(const std::string& line, const config::CurrentBbs& bbs) {
  std::string entry = line.substr(0, line.find(';'));
  // The word after a "Password" in a name would go to the BBS as its password.
  if (!config::TakePassword(entry).empty()) return false;
  const config::KeywordLine record = config::BbsEntryRecord(entry);
  return config::KeywordValue(record, "BBSList").empty() &&
         Joined(config::KeywordValue(record, "AKA")) == Joined(base::BlankControls(bbs.BbsAddressText)) &&
         Joined(config::KeywordValue(record, "Attrib")) == Joined(base::BlankControls(bbs.Attrib));
}

}  // namespace

void AppendBbsEntry(viewer::Viewer& v, config::CurrentBbs& bbs, std::string_view firstArgument,
                    ui::Terminal& terminal, const config::MessageSink& messages, std::string_view listFile) {
  const std::string name = base::FindWithoutCase(listFile.empty() ? "zembrik.lst" : listFile);
  if (bbs.FromList) {
    terminal.Bell();
    viewer::ShowNotice(v, " This BBS is in the BBS list already");
    return;
  }
  const std::string_view own = base::OwnName(firstArgument);
  if (own.find_first_of("*?") != std::string_view::npos) {
    terminal.Bell();
    viewer::ShowNotice(v, " Not saved: a * or ? in the file's name is a wildcard");
    return;
  }
  const std::string line = BbsEntryLine(own, bbs);
  if (!ReadsBack(line, bbs)) {
    terminal.Bell();
    config::CurrentBbs named = bbs;
    named.ToName.clear();
    viewer::ShowNotice(v, ReadsBack(BbsEntryLine(own, named), named)
                              ? " Not saved: a keyword in the SysOp's name; edit it (Enter)"
                              : " Not saved: a BBS list keyword in the file's name");
    return;
  }
  config::NamedTextFile list;
  config::BindText(name, list);
  // The list may be given request passwords: only we read it.
  list.createMode = 0600;
  config::AppendText(list, messages);
  // A list that could not be had has not saved the BBS: F5 may try again.
  if (list.result != 0 || list.fd < 0) return;
  config::WriteTextLine(list, ";");
  // The file's own name: a mask without a path finds the list wherever it is opened from.
  config::WriteTextLine(list, line);
  config::CloseText(list);
  bbs.FromList = true;
  const std::string saved = " BBS saved to ";
  viewer::ShowNotice(v, saved + PathTail(name, viewer::NoticeWidth(v.view) - saved.size()));
}

}  // namespace request
