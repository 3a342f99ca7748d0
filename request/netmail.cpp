#include "request/netmail.h"

#include <algorithm>
#include <optional>

#include "base/stop.h"
#include "base/text.h"
#include "request/journal.h"
#include "viewer/filelist.h"
#include "viewer/toprow.h"

namespace request {

namespace {

constexpr std::size_t kDescNameWidth = 13;
constexpr std::size_t kBatch = 4;

// Texts from the list and the settings choose no line of their own: every
// control byte (a NUL would end the text for the tosser) is a blank.
void ControlLine(std::string& text, std::string_view line) {
  text += '\x01';
  text += base::BlankControls(line);
  text += '\r';
}

class NetMailKind final : public TransportKind {
 public:
  std::string_view Word() const override { return kByNetMail; }
  // A message that cannot be read is not taken for sent.
  std::function<bool(const JournalEntry&)> WaitingTest() const override {
    return [](const JournalEntry& e) {
      const fido::MsgSending s = fido::SendingOf(e.place);
      return s == fido::MsgSending::Unsent || s == fido::MsgSending::Unreadable;
    };
  }
  // The tosser may have packed it already: only the operator can tell.
  Withdrawal TakeBack(const JournalEntry& e, const TakeBackRules& rules) const override {
    std::string said = " ";
    said.append(base::BlankControls(e.name)).append(" went by NetMail: delete ");
    const std::size_t room = rules.noticeRoom > said.size() ? rules.noticeRoom - said.size() : 0;
    return Withdrawal{false, said + PathTail(base::BlankControls(e.place), room)};
  }
};

// Each name and one blank.
std::string Subject(const FileRequest& r, const std::vector<std::size_t>& files) {
  std::string subject;
  for (std::size_t i : files) {
    subject += RequestedWords(r, r.files[i], false);
    subject += ' ';
  }
  return subject;
}

}  // namespace

std::vector<std::string> RequestLineSubjects(std::string_view requestLine) {
  if (requestLine.size() <= fido::kMaxSubject) return {std::string(requestLine)};
  std::vector<std::string> subjects;
  std::string subject;
  for (const std::string& word : RequestLineNames(requestLine)) {
    if (!subject.empty() && subject.size() + 1 + word.size() > fido::kMaxSubject) {
      subjects.push_back(std::move(subject));
      subject.clear();
    }
    if (!subject.empty()) subject += ' ';
    subject += word;  // a word longer than a subject is cut, alone
  }
  if (!subject.empty() || subjects.empty()) subjects.push_back(std::move(subject));
  return subjects;
}

const TransportKind& NetMailTransport::TheKind() {
  static const NetMailKind kind;
  return kind;
}

NetMailTransport::NetMailTransport(const config::Settings& settings, const config::CurrentBbs& bbs,
                                   const base::Clock& clock, std::string_view version,
                                   fido::SerialCounter& serials)
    : settings_(settings), bbs_(bbs), clock_(clock), version_(version), serials_(serials) {
  fixed_.FromName = settings.Name;
  fixed_.ToName = bbs.ToName;
  fixed_.Date = fido::MsgDate(clock());
  fixed_.DestNode = bbs.BbsAddress.Node;
  fixed_.DestNet = bbs.BbsAddress.Net;
  fixed_.OrigNode = settings.OwnAddress.Node;
  fixed_.OrigNet = settings.OwnAddress.Net;
  fixed_.Attribute = fido::ParseAttributes(AttribFor(settings, bbs));
}

std::vector<Parcel> NetMailTransport::Plan(const FileRequest& r) {
  std::vector<Parcel> parcels;
  // A name past the room of one subject goes into a further message.
  std::string typed = r.requestLine;
  if (!r.password.empty() && !typed.empty()) {
    typed.clear();
    for (const std::string& name : TypedRequests(r)) typed.append(typed.empty() ? "" : " ").append(name);
  }
  if (!typed.empty())
    for (std::string& subject : RequestLineSubjects(typed))
      parcels.push_back(Parcel{{}, std::move(subject), true});

  // The slots as the list keeps them: a batch takes slots 1..n, and each
  // of its slots then takes the entry of the last one.
  std::vector<std::size_t> slots(r.files.size() + 1);
  for (std::size_t i = 0; i < r.files.size(); ++i) slots[i + 1] = i;
  std::size_t count = r.files.size();
  while (count != 0) {
    std::size_t n = std::min(count, kBatch);
    std::vector<std::size_t> batch(slots.begin() + 1, slots.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    // Long names: fewer to a message, so the subject names every one.
    while (n > 1 && Subject(r, batch).size() - 1 > fido::kMaxSubject) batch.resize(--n);
    for (std::size_t i = 1; i <= n; ++i) {
      slots[i] = slots[count];
      --count;
    }
    Parcel p;
    p.subject = Subject(r, batch);
    p.files = std::move(batch);
    parcels.push_back(std::move(p));
  }
  return parcels;
}

void NetMailTransport::Deliver(const FileRequest& r, const Parcel& parcel,
                               const std::function<void()>& settle) {
  // A message from 0:0/0 goes out, but the BBS has nowhere to send the
  // files: the lines stay queued until Address is set.
  if (fido::AddressMissing(settings_.OwnAddress))
    throw Refusal{" No own address: set Address in the configuration"};
  fido::MsgHeader h = fixed_;
  // A NUL would end the field early.
  h.Subject = base::BlankControls(std::string_view(parcel.subject).substr(0, fido::kMaxSubject));
  std::string bytes = fido::BuildMsgHeader(h);

  // Created before anything is marked or logged: a directory that cannot
  // take the message refuses it here.
  std::optional<fido::PendingMessage> message;
  try {
    message.emplace(fido::PendingMessage::Begin(settings_.NetMail));
    if (!r.password.empty()) message->KeepFromOthers();
  } catch (const base::IoErrorStop& e) {
    throw NotWritten(e, noticeRoom);
  }

  // The line carries numbers only: a domain is no part of it.
  std::string line = "INTL ";
  line += bbs_.BbsAddressText.substr(0, bbs_.BbsAddressText.find('@'));
  line += ' ';
  line += settings_.Address;
  ControlLine(bytes, line);
  ControlLine(bytes, "TOPT " + std::to_string(bbs_.BbsAddress.Point));
  ControlLine(bytes, "FMPT " + std::to_string(settings_.OwnAddress.Point));
  line = "MSGID: ";
  line += settings_.Address;
  line += ' ';
  // Messages written within the same two hundredths would share a serial,
  // and a receiver would drop all but one as duplicates: each serial of
  // the run lies above the one before.
  line += fido::SerialText(serials_.Next(fido::MsgSerialValue(clock_())));
  ControlLine(bytes, line);
  line = "PID: ;-) Zembrik  ";
  line += version_;
  ControlLine(bytes, line);
  for (std::size_t i : parcel.files) {
    const viewer::FileEntry& f = r.files[i].entry;
    if (f.Description.empty()) continue;
    line = "DESC ";
    line += base::PaddedTo(f.FileName, kDescNameWidth);
    line += f.Description;
    ControlLine(bytes, line);
  }
  bytes += '\r';
  bytes += '\0';

  // On the disk under its hidden name before anything is marked or
  // logged; marked and logged before it gets its name: a tosser never sees
  // a message whose files were not logged.
  try {
    message->Write(bytes);
  } catch (const base::IoErrorStop& e) {
    throw NotWritten(e, noticeRoom);
  }
  settle();
  const std::string subject = base::BlankControls(parcel.subject);
  placed = Placed{message->Place(), {}, {}};
  for (const std::string_view word : base::Words(subject)) placed.names.emplace_back(word);
}

std::string NetMailTransport::Summary(const FileRequest&, const std::vector<const Parcel*>& delivered) const {
  const std::size_t n = delivered.size();
  std::string summary = " ";
  summary.append(std::to_string(n)).append(n == 1 ? " message" : " messages").append(" for ");
  return summary.append(ShortAddress(bbs_.BbsAddress)).append(" in NetMail");
}

}  // namespace request
