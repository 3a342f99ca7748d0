/*
 * Builds a request from the marked lines and the typed line, words its names with passwords and
 * update stamps, and chooses the transport that carries it. TakeRequest fills the lines and
 * entries; the password and the update times are set by the caller before the wording functions
 * use them. ChosenKind and MakeTransport share one test, so the kind told beforehand is that of
 * the transport made.
 */
#include "request/transport.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "request/netmail.h"
#include "request/outbound.h"

namespace request {

namespace {

// A word that belongs to the name before it: a password or an update
// stamp of WaZOO request files.
bool BelongsToName(std::string_view word) {
  // A lone "!", "+" or "-" counts as a name, and so does "+12A": a stamp is a sign followed by
  // digits only.
  if (word.size() >= 2 && word.front() == '!') return true;
  if (word.size() >= 2 && (word.front() == '+' || word.front() == '-')) {
    for (char c : word.substr(1))
      if (c < '0' || c > '9') return false;
    return true;
  }
  return false;
}

bool OutboundChosen(const config::Settings& settings, const mailer::BinkdConfig* binkd) {
  return !settings.Outbound.empty() || binkd != nullptr;
}

}  // namespace

FileRequest TakeRequest(viewer::LineStore& store, const RequestList& list, const std::string& requestLine) {
  FileRequest r;
  r.requestLine = requestLine;
  // Slots count from 1. The files keep the slot order, and parcels refer to them by index in this
  // vector.
  for (int i = 1; i <= list.count; ++i) {
    RequestedFile f;
    f.line = list.slots[i];
    const std::string stored = viewer::ReadStoredLine(store, f.line);
    const std::string_view text = viewer::WithoutMarker(stored);
    viewer::ParseEntry(text, f.entry);
    viewer::DescribeEntry(text, f.entry);
    r.files.push_back(std::move(f));
  }
  return r;
}

// "A.ZIP !pw  +1700000000 B.ZIP" gives "A.ZIP !pw +1700000000" and "B.ZIP", runs of blanks
// becoming one. A password or stamp with no name before it starts an entry of its own.
std::vector<std::string> RequestLineNames(std::string_view requestLine) {
  std::vector<std::string> names;
  const std::string typed = base::BlankControls(requestLine);
  for (const std::string_view word : base::Words(typed)) {
    if (!names.empty() && BelongsToName(word)) {
      names.back() += ' ';
      names.back() += word;
    } else {
      names.emplace_back(word);
    }
  }
  return names;
}

std::string RequestedWords(const FileRequest& r, const RequestedFile& f, bool withUpdate) {
  std::string words = base::BlankControls(f.entry.FileName);
  if (!r.password.empty()) words.append(" !").append(base::BlankControls(r.password));
  if (withUpdate && f.update > 0) words.append(" +").append(std::to_string(f.update));
  return words;
}

std::vector<std::string> TypedRequests(const FileRequest& r) {
  std::vector<std::string> names = RequestLineNames(r.requestLine);
  if (r.password.empty()) return names;
  for (std::string& name : names) {
    const std::vector<std::string_view> words = base::Words(name);
    // The search starts after the first word, which is the name even if it begins with "!". A
    // password goes after any stamp: "A.ZIP +17" becomes "A.ZIP +17 !pw".
    if (std::none_of(words.begin() + 1, words.end(), [](std::string_view w) { return w.front() == '!'; }))
      name.append(" !").append(base::BlankControls(r.password));
  }
  return names;
}

// With width 10, a longer path becomes "..." and its last 7 characters. Below 4 there is no room
// for that, and the path comes back whole.
std::string PathTail(const std::string& path, std::size_t width) {
  if (path.size() <= width || width < 4) return path;
  return "..." + path.substr(path.size() - (width - 3));
}

Refusal NotWritten(const base::IoErrorStop& e, std::size_t width) {
  const std::string cause = std::strerror(e.error);
  // The 1 is the leading blank, the 2 the colon and blank after the cause. With width 60 and a
  // cause of 23 characters, 34 are left for the place: 1 + 23 + 2 + 34 = 60.
  const std::size_t room = width - 1 - std::min<std::size_t>(cause.size() + 2, 40);
  return Refusal{" " + cause + ": " + PathTail(e.file, room)};
}

const std::string& AttribFor(const config::Settings& settings, const config::CurrentBbs& bbs) {
  return bbs.Attrib.empty() ? settings.Attrib : bbs.Attrib;
}

// With the BBS at 2:5020/100, an entry without a zone for 5020/100 is taken as zone 2 and matches.
// Another node gets an empty password, so the entry's own is not sent there.
std::string PasswordFor(const config::CurrentBbs& bbs) {
  fido::FidoAddress entry = bbs.PasswordOf;
  // A zone the entry left out is the one completed from ours.
  if (entry.Zone == 0) entry.Zone = bbs.BbsAddress.Zone;
  return fido::SameNode(entry, bbs.BbsAddress) ? bbs.Password : std::string();
}

const TransportKind* KindOf(std::string_view word) {
  for (const TransportKind* kind : {&OutboundTransport::TheKind(), &NetMailTransport::TheKind()})
    if (kind->Word() == word) return kind;
  return nullptr;
}

const TransportKind& ChosenKind(const config::Settings& settings, const mailer::BinkdConfig* binkd) {
  return OutboundChosen(settings, binkd) ? OutboundTransport::TheKind() : NetMailTransport::TheKind();
}

std::unique_ptr<Transport> MakeTransport(const TransportSettings& t) {
  if (OutboundChosen(t.settings, t.binkd))
    return std::make_unique<OutboundTransport>(t.settings, t.bbs, t.busyWait, t.binkd);
  return std::make_unique<NetMailTransport>(t.settings, t.bbs, t.clock, t.version, t.serials);
}

}  // namespace request
