#include "fido/writer.h"

#include <algorithm>

#include "fido/requestlog.h"
#include "viewer/filelist.h"
#include "viewer/linestore.h"

namespace fido {

namespace {

constexpr std::size_t kMaxSubject = 71;
constexpr std::size_t kDescNameWidth = 13;

void ControlLine(std::string& text, std::string_view line) {
  text += '\x01';
  text += line;
  text += '\r';
}

// The stored line without its marker, as the entry parser takes it.
std::string Unmarked(const std::string& stored) {
  std::string text = stored.empty() ? stored : stored.substr(1);
  if (text.size() > viewer::LineStore::kMaxText) text.resize(viewer::LineStore::kMaxText);
  return text;
}

}  // namespace

void CreateRequest(RequestContext& c) {
  const config::CurrentBbs& bbs = c.v.bbs;
  RequestRun run;
  MsgHeader& fixed = run.header;
  fixed.FromName = c.settings.Name;
  fixed.ToName = bbs.ToName;
  fixed.Date = MsgDate(c.clock());
  fixed.DestNode = bbs.BbsAddress.Node;
  fixed.DestNet = bbs.BbsAddress.Net;
  fixed.OrigNode = c.settings.OwnAddress.Node;
  fixed.OrigNet = c.settings.OwnAddress.Net;
  fixed.Attribute = ParseAttributes(c.settings.Attrib);

  if (!c.requestLine.empty()) WriteRequestMsg(c, run, c.requestLine, 0);
  c.requestLine.clear();

  while (c.list.count != 0) {
    const int n = std::min(c.list.count, 4);
    std::string subject;
    for (int i = 1; i <= n; ++i) {
      viewer::ParseEntry(Unmarked(viewer::ReadStoredLine(c.v.store, c.list.slots[i])), c.v.currentEntry);
      subject += c.v.currentEntry.FileName;
      subject += ' ';
    }
    WriteRequestMsg(c, run, subject, n);
  }

  if (!c.settings.Flag.empty() && run.written) WriteFlagFile(c.settings.Flag, c.version, c.clock(), c.messages);
}

std::string WriteRequestMsg(RequestContext& c, RequestRun& run, std::string_view subject, int n) {
  run.written = true;
  MsgHeader h = run.header;
  h.Subject = std::string(subject.substr(0, kMaxSubject));
  std::string bytes = BuildMsgHeader(h);

  // Created before anything is marked or logged: a directory that cannot
  // take the message stops the run here.
  PendingMessage message = PendingMessage::Begin(c.settings.NetMail);

  const config::CurrentBbs& bbs = c.v.bbs;
  std::string line = "INTL ";
  line += bbs.BbsAddressText;
  line += ' ';
  line += c.settings.Address;
  ControlLine(bytes, line);
  ControlLine(bytes, "TOPT " + std::to_string(bbs.BbsAddress.Point));
  ControlLine(bytes, "FMPT " + std::to_string(c.settings.OwnAddress.Point));
  line = "MSGID: ";
  line += c.settings.Address;
  line += ' ';
  // Messages written within the same two hundredths would share a serial,
  // and a receiver would drop all but one as duplicates: each serial of
  // the call lies above the one before.
  std::uint32_t serial = MsgSerialValue(c.clock());
  if (run.serialTaken && serial <= run.lastSerial) serial = run.lastSerial + 1;
  run.serialTaken = true;
  run.lastSerial = serial;
  line += SerialText(serial);
  ControlLine(bytes, line);
  line = "PID: ;-) Zembrik  ";
  line += c.version;
  ControlLine(bytes, line);

  if (n != 0) {
    viewer::FileEntry& entry = c.v.currentEntry;
    for (int i = 1; i <= n; ++i) {
      const int lineNumber = c.list.slots[i];
      std::string stored = viewer::ReadStoredLine(c.v.store, lineNumber);
      const std::string text = Unmarked(stored);
      if (stored.empty()) stored.push_back('\0');
      stored[0] = static_cast<char>(viewer::MarkRequested);
      viewer::WriteStoredLine(c.v.store, lineNumber, stored);

      viewer::ParseEntry(text, entry);
      viewer::DescribeEntry(text, entry);
      AppendLogLine(c.requestLog, ExpandPicture(c.settings.Picture, entry, bbs.BbsAddressText, c.clock()),
                    c.messages);
      if (!entry.Description.empty()) {
        line = "DESC ";
        line += entry.FileName;
        if (entry.FileName.size() < kDescNameWidth) line.append(kDescNameWidth - entry.FileName.size(), ' ');
        line += entry.Description;
        // A NUL ends a message's text: one inside a description would cut
        // off the rest of the message for the tosser.
        std::replace(line.begin(), line.end(), '\0', ' ');
        ControlLine(bytes, line);
      }
      c.list.slots[i] = c.list.slots[c.list.count];
      --c.list.count;
    }
    viewer::RedrawPage(c.v);
  }

  bytes += '\r';
  bytes += '\0';
  return message.Finish(bytes);
}

}  // namespace fido
