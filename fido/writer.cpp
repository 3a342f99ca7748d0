#include "fido/writer.h"

#include <algorithm>

#include "base/text.h"
#include "fido/requestlog.h"
#include "viewer/filelist.h"
#include "viewer/linestore.h"

namespace fido {

namespace {

constexpr std::size_t kDescNameWidth = 13;

// The stored line without its marker, as the entry parser takes it.
std::string Unmarked(const std::string& stored) {
  std::string text = stored.empty() ? stored : stored.substr(1);
  if (text.size() > viewer::LineStore::kMaxText) text.resize(viewer::LineStore::kMaxText);
  return text;
}

// Texts from the list and the settings choose no line of their own: every
// control byte (a NUL would end the text for the tosser) is a blank.
void ControlLine(std::string& text, std::string_view line) {
  text += '\x01';
  text += base::BlankControls(line);
  text += '\r';
}

// The subject of slots 1..n: each name and one blank.
std::string BatchSubject(RequestContext& c, int n) {
  std::string subject;
  for (int i = 1; i <= n; ++i) {
    viewer::ParseEntry(Unmarked(viewer::ReadStoredLine(c.v.store, c.list.slots[i])), c.v.currentEntry);
    subject += c.v.currentEntry.FileName;
    subject += ' ';
  }
  return subject;
}

}  // namespace

bool AddressMissing(const FidoAddress& a) { return a.Net == 0 && a.Node == 0; }

std::vector<std::string> RequestLineSubjects(std::string_view requestLine) {
  if (requestLine.size() <= kMaxSubject) return {std::string(requestLine)};
  std::vector<std::string> subjects;
  std::string subject;
  for (int k = 1;; ++k) {
    const std::string_view word = viewer::Word(requestLine, k);
    if (word.empty()) break;
    if (!subject.empty() && subject.size() + 1 + word.size() > kMaxSubject) {
      subjects.push_back(std::move(subject));
      subject.clear();
    }
    if (!subject.empty()) subject += ' ';
    subject += word;  // a word longer than a subject is cut, alone
  }
  if (!subject.empty() || subjects.empty()) subjects.push_back(std::move(subject));
  return subjects;
}

void CreateRequest(RequestContext& c) {
  const config::CurrentBbs& bbs = c.v.bbs;
  if (c.requestLine.empty() && c.list.count == 0) return;
  if (AddressMissing(bbs.BbsAddress)) {
    // A request to 0:0/0 reaches nobody: the lines stay queued for G
    // once the address is typed in the request dialog.
    if (c.terminal != nullptr) c.terminal->Bell();
    std::string notice = " No BBS address: type it in the request dialog (Enter)";
    notice.resize(59, ' ');
    c.v.screen.WriteAt(1, 1, notice, c.v.palette.HeaderAttr);
    return;
  }
  RequestRun run;
  if (c.serials != nullptr) run.serials = c.serials;
  MsgHeader& fixed = run.header;
  fixed.FromName = c.settings.Name;
  fixed.ToName = bbs.ToName;
  fixed.Date = MsgDate(c.clock());
  fixed.DestNode = bbs.BbsAddress.Node;
  fixed.DestNet = bbs.BbsAddress.Net;
  fixed.OrigNode = c.settings.OwnAddress.Node;
  fixed.OrigNet = c.settings.OwnAddress.Net;
  fixed.Attribute = ParseAttributes(c.settings.Attrib);

  // A name past the room of one subject goes into a further message.
  if (!c.requestLine.empty())
    for (const std::string& subject : RequestLineSubjects(c.requestLine)) WriteRequestMsg(c, run, subject, 0);
  c.requestLine.clear();

  while (c.list.count != 0) {
    int n = std::min(c.list.count, 4);
    std::string subject = BatchSubject(c, n);
    // Long names: fewer to a message, so the subject names every one.
    while (n > 1 && subject.size() - 1 > kMaxSubject) subject = BatchSubject(c, --n);
    WriteRequestMsg(c, run, subject, n);
  }

  if (!c.settings.Flag.empty() && run.written) WriteFlagFile(c.settings.Flag, c.version, c.clock(), c.messages);
}

std::string WriteRequestMsg(RequestContext& c, RequestRun& run, std::string_view subject, int n) {
  run.written = true;
  MsgHeader h = run.header;
  // A NUL would end the field early.
  h.Subject = base::BlankControls(subject.substr(0, kMaxSubject));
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
  line += SerialText(run.serials->Next(MsgSerialValue(c.clock())));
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
