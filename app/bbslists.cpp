/*
 * Finds the file lists that one BBS has sent, by the mailer's records, and lets the user choose
 * among them. ListsFrom reads the arrivals, keeps those whose names pass LooksLikeList and drops
 * repeats. PickList turns the result into a window and a chosen path, while NoListLine words the
 * reason when nothing was found. The order in which the arrivals come is kept throughout, so it
 * decides both which copy of a name survives and the order of the rows.
 */
#include "app/bbslists.h"

#include <algorithm>
#include <ctime>

#include "base/clock.h"
#include "base/text.h"
#include "config/bbslist.h"
#include "request/history.h"
#include "request/transport.h"
#include "ui/picklist.h"

namespace app {

bool LooksLikeList(const std::string& name, const std::vector<std::string>& masks) {
  static const char* const kListNames[] = {"FILES.*", "ALLFILES.*", "FILELIST.*", "NEWFILES.*",
                                           "ALLFILES*.*"};
  const std::string upper = base::FoldUpper(name);
  for (const char* m : kListNames)
    if (config::MatchFileMask(upper, m)) return true;
  return std::any_of(masks.begin(), masks.end(),
                     [&upper](const std::string& m) { return config::MatchFileMask(upper, m); });
}

BbsLists ListsFrom(const Configured& c, const fido::FidoAddress& bbs) {
  BbsLists out;
  const request::MailerPlaces places = request::PlacesOf(c.settings, c.binkd ? &*c.binkd : nullptr);
  mailer::LogQuery query;
  query.wanted = [&bbs](const fido::FidoAddress& a) { return fido::SameNode(a, bbs); };
  // A year back: lists older than that are no one's newest.
  query.since = base::LocalSeconds(base::LocalTime(std::time(nullptr))) - 366 * 86400;
  mailer::Arrivals arrivals = mailer::ReadArrivals(places.log, places.inbound, query);
  out.problems = std::move(arrivals.problems);
  const std::vector<std::string> masks = config::BbsListMasks(c.settings.BbsListFile);
  for (mailer::Arrival& a : arrivals.files) {
    if (!LooksLikeList(a.name, masks)) continue;
    // The first arrival of a name or path stays and later ones are dropped: after FILES.ZIP, a
    // files.zip is skipped. Nothing here sorts, so "newest" rests on the order ReadArrivals gives.
    const bool known = std::any_of(out.lists.begin(), out.lists.end(), [&a](const mailer::Arrival& l) {
      return base::SameWithoutCase(l.name, a.name) || l.path == a.path;
    });
    if (!known) out.lists.push_back(std::move(a));
  }
  return out;
}

std::string NoListLine(const std::string& address, const BbsLists& found, const Configured& c) {
  // Without binkd there was no log to read, so that reason goes before any problem found.
  if (!c.binkd)
    return "no file list from " + address + ": --bbs reads binkd's log; set Binkd in the configuration";
  if (!found.problems.empty()) return "no file list from " + address + ": " + found.problems.front();
  return "no file list from " + address + " in binkd's log and the inbound";
}

std::string PickList(ui::Screen& screen, ui::Terminal& terminal, const ui::Palette& palette,
                     const std::vector<mailer::Arrival>& lists) {
  const auto row = [&lists](int item) {
    // The window counts items from 1, the vector from 0.
    const mailer::Arrival& a = lists[static_cast<std::size_t>(item - 1)];
    std::string text(1, ' ');
    text.append(base::PaddedTo(a.name.substr(0, 14), 14)).append(" ");
    text.append(request::StampText(a.time).substr(0, 16)).append("  ");
    // With a 16-character stamp the text so far is 1 + 14 + 1 + 16 + 2 = 34 long, leaving 39 for
    // the path. The min keeps the unsigned subtraction from wrapping.
    return text + request::PathTail(a.path, 73 - std::min<std::size_t>(73, text.size()));
  };
  const int count = static_cast<int>(lists.size());
  std::string header(1, ' ');
  header.append(std::to_string(count)).append(" file lists ( Open - Enter ) ");
  const ui::PickList list{row, count, ui::ListFrame(count), true, ui::ListColours(palette), header};
  int choice = 1;
  if (ui::PickWindow(screen, terminal, list, choice) != ui::PickCommand::Select) return {};
  return lists[static_cast<std::size_t>(choice - 1)].path;
}

}  // namespace app
