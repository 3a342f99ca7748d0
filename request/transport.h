// A request as one value, and the transports that carry it to the BBS:
// each plans the request into parcels and delivers them one at a time,
// and says later, for the journal, what became of what it wrote.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/stop.h"
#include "config/settings.h"
#include "fido/message.h"
#include "mailer/binkdconfig.h"
#include "request/journal.h"
#include "request/requestlist.h"
#include "viewer/filelist.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace request {

struct RequestedFile {
  int line = 0;             // in the line store
  viewer::FileEntry entry;  // parsed once, with its description
  // The time (Unix seconds) of the copy we have: asked as an update, sent
  // only when the BBS's is newer. 0: asked in full.
  std::int64_t update = 0;
};

// What one G asks of the BBS: the request line as typed and the marked
// lines in the order of their slots.
struct FileRequest {
  std::string requestLine;
  std::vector<RequestedFile> files;
  std::string password;  // the BBS's, for every name without one of its own
};

// A marked file as the request file has it: "NAME !password +time", with
// what it has of these; control bytes as blanks.
std::string RequestedWords(const FileRequest& request, const RequestedFile& file, bool withUpdate = true);
// The request line's requests, each name without a password given the BBS's.
std::vector<std::string> TypedRequests(const FileRequest& request);

// Reads the marked lines and parses their entries.
FileRequest TakeRequest(viewer::LineStore& store, const RequestList& list, const std::string& requestLine);

// The typed request line as the requests it holds: each name with the
// words that belong to it, a password ("!secret") and an update stamp
// ("+1700000000"); control bytes as blanks. A new request starts only at
// a word that is a name.
std::vector<std::string> RequestLineNames(std::string_view requestLine);

// What one delivery carries: files of the request (indexes into its
// files) and, for NetMail, the subject.
struct Parcel {
  std::vector<std::size_t> files;
  std::string subject;
  bool requestLine = false;  // carries names of the request line
};

// A parcel that cannot be made (a place missing or closed to us, a full
// disk, the mailer busy): nothing of it was written, nothing settled.
// The notice names the place and the cause.
struct Refusal {
  std::string notice;
};

// What taking a waiting request back did.
struct Withdrawal {
  bool done = false;
  std::string notice;  // what happened, for the top row
};

// How a waiting request is taken back: the mailer's lock on the node
// waited for as a request waits, and the room of the notice.
struct TakeBackRules {
  std::chrono::milliseconds busyWait{0};
  std::optional<std::chrono::seconds> staleAfter;  // binkd's kill-old-bsy
  std::size_t noticeRoom = viewer::TopRow::kNoticeWidth;
};

// What a transport is to the journal, for the requests it made in any
// run: its word there, whether one is still waiting, and how a waiting
// one is taken back.
class TransportKind {
 public:
  virtual ~TransportKind() = default;
  // Its word in the journal: small letters, no blank.
  virtual std::string_view Word() const = 0;
  // Tells whether a request is still where it was written, not yet taken
  // by the mailer or the tosser. Made once for all the requests followed:
  // it may keep what it read for the next one.
  virtual std::function<bool(const JournalEntry&)> WaitingTest() const = 0;
  // The request goes out in the node's request file, whose sending
  // binkd's log names: the session that carried it tells what became of it.
  virtual bool InRequestFile() const { return false; }
  // A file we have is asked as an update ("NAME +time"), sent only when
  // the BBS's is newer.
  virtual bool TakesUpdates() const { return false; }
  // Takes a waiting request back out of where it was written, or says why
  // it cannot be. The journal's line of it is the caller's.
  virtual Withdrawal TakeBack(const JournalEntry& e, const TakeBackRules& rules) const = 0;
};

// The kind of the transports MakeTransport makes whose word it is; null
// for one this program does not know (a later one's): its requests are
// kept and shown, never taken for waiting.
const TransportKind* KindOf(std::string_view word);

class Transport {
 public:
  virtual ~Transport() = default;
  // What it is to the journal.
  virtual const TransportKind& Kind() const = 0;
  // The parcels, in the order they go out.
  virtual std::vector<Parcel> Plan(const FileRequest& request) = 0;
  // Delivers one parcel. `settle` (marking, log lines, the list) is called
  // once the parcel exists and before it is handed over for good, so
  // nothing is marked or logged for a parcel that was never made. Throws
  // Refusal when the parcel cannot be made.
  virtual void Deliver(const FileRequest& request, const Parcel& parcel,
                       const std::function<void()>& settle) = 0;
  // What went where, for the top row, after `delivered` of the parcels.
  virtual std::string Summary(const FileRequest& request,
                              const std::vector<const Parcel*>& delivered) const = 0;

  // Told what the transport waits for (a lock), while it waits.
  std::function<void(std::string_view)> progress;
  // The columns a refusal's or Summary's notice may fill: the top row's,
  // less what stands before it.
  std::size_t noticeRoom = viewer::TopRow::kNoticeWidth;

  // Where the parcel Deliver last delivered went, for the request journal.
  struct Placed {
    std::string place;               // the request file or the message
    std::string poll;                // the empty flow file made for it
    std::vector<std::string> names;  // as requested, with any password
  };
  Placed placed;
};

// A path cut to `width` from its start: "..." and its end.
std::string PathTail(const std::string& path, std::size_t width);

// The refusal of a place that cannot be written: " cause: place", the
// place cut at its start to fit `width`.
Refusal NotWritten(const base::IoErrorStop& e, std::size_t width);

// The BBS's flavour and attributes: its entry's `Attrib`, else the setting.
const std::string& AttribFor(const config::Settings& settings, const config::CurrentBbs& bbs);

// The entry's request password while the BBS is the entry's (an address
// typed in the dialog may name another); else empty.
std::string PasswordFor(const config::CurrentBbs& bbs);

using fido::ShortAddress;

// What a transport is made from.
struct TransportSettings {
  const config::Settings& settings;
  const config::CurrentBbs& bbs;
  const mailer::BinkdConfig* binkd;  // null: no Binkd setting
  const base::Clock& clock;
  std::string_view version;
  fido::SerialCounter& serials;
  std::chrono::milliseconds busyWait;
};

// The transport the settings choose: the `Outbound` directory when it is
// set, else the outbound binkd's configuration gives, else NetMail.
std::unique_ptr<Transport> MakeTransport(const TransportSettings& t);
// The kind of that transport, before a request.
const TransportKind& ChosenKind(const config::Settings& settings, const mailer::BinkdConfig* binkd);

}  // namespace request
