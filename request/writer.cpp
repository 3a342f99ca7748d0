#include "request/writer.h"

#include "base/text.h"
#include "fido/nodelist.h"
#include "request/netmail.h"
#include "request/outbound.h"
#include "request/requestlog.h"
#include "viewer/linestore.h"
#include "viewer/filelist.h"
#include "viewer/toprow.h"

namespace request {

namespace {

// The stored line without its marker, as the entry parser takes it.
std::string Unmarked(const std::string& stored) {
  std::string text = stored.empty() ? stored : stored.substr(1);
  if (text.size() > viewer::LineStore::kMaxText) text.resize(viewer::LineStore::kMaxText);
  return text;
}

// A refusal: the bell and a line on the status row, which the next move
// of the cursor writes over.
void Refuse(RequestContext& c, std::string notice) {
  if (c.terminal != nullptr) c.terminal->Bell();
  viewer::ShowNotice(c.v, notice);
}

// A delivered parcel: its lines requested, a log line each, off the list.
void Settle(RequestContext& c, const FileRequest& r, const Parcel& p) {
  if (p.requestLine) c.requestLine.clear();
  if (p.files.empty()) return;
  viewer::FileEntry& entry = c.v.currentEntry;
  for (std::size_t index : p.files) {
    const RequestedFile& f = r.files[index];
    const std::string stored = viewer::ReadStoredLine(c.v.store, f.line);
    viewer::WriteStoredLine(c.v.store, f.line, viewer::WithMarker(stored, viewer::Marker::Requested));
    viewer::ParseEntry(f.text, entry);
    viewer::DescribeEntry(f.text, entry);
    AppendLogLine(c.requestLog, ExpandPicture(c.settings.Picture, entry, c.v.bbs.BbsAddressText, c.clock()),
                  c.messages);
    c.list.Remove(f.line);
  }
  viewer::RedrawPage(c.v);
}

}  // namespace

FileRequest TakeRequest(viewer::LineStore& store, const RequestList& list, const std::string& requestLine) {
  FileRequest r;
  r.requestLine = requestLine;
  for (int i = 1; i <= list.count; ++i) {
    RequestedFile f;
    f.line = list.slots[i];
    f.text = Unmarked(viewer::ReadStoredLine(store, f.line));
    viewer::FileEntry entry;
    viewer::ParseEntry(f.text, entry);
    viewer::DescribeEntry(f.text, entry);
    f.name = entry.FileName;
    f.description = entry.Description;
    r.files.push_back(std::move(f));
  }
  return r;
}

bool AddressMissing(const fido::FidoAddress& a) { return a.Net == 0 && a.Node == 0; }

void CreateRequest(RequestContext& c) {
  if (c.requestLine.empty() && c.list.count == 0) return;
  if (AddressMissing(c.v.bbs.BbsAddress)) {
    // A request to 0:0/0 reaches nobody: the lines stay queued for G
    // once the address is typed in the request dialog.
    Refuse(c, " No BBS address: type it in the request dialog (Enter)");
    return;
  }
  if (c.settings.Outbound.empty()) {
    fido::SerialCounter callSerials;
    NetMailTransport netMail(c.settings, c.v.bbs, c.clock, c.version,
                             c.serials != nullptr ? *c.serials : callSerials);
    RunRequest(c, netMail);
  } else {
    OutboundTransport outbound(c.settings, c.v.bbs, c.busyWait);
    RunRequest(c, outbound);
  }
}

void RunRequest(RequestContext& c, Transport& transport) {
  const FileRequest r = TakeRequest(c.v.store, c.list, c.requestLine);
  bool delivered = false;
  for (const Parcel& p : transport.Plan(r)) {
    if (transport.Deliver(r, p, [&c, &r, &p] { Settle(c, r, p); }) == Delivery::Busy) {
      Refuse(c, " Mailer busy with " + fido::FormatAddress(c.v.bbs.BbsAddress) + ": G again later");
      break;
    }
    delivered = true;
  }
  if (delivered && !c.caution.empty())
    viewer::ShowNotice(c.v, " Requested, but " + fido::ShortAddress(c.v.bbs.BbsAddress) + " is " + c.caution);
  if (!c.settings.Flag.empty() && delivered) WriteFlagFile(c.settings.Flag, c.version, c.clock(), c.messages);
}

}  // namespace request
