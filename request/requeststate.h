// What became of each request in the journal, from what the mailer shows:
// the node's request file in the outbound (or the message in the NetMail
// directory), binkd's log, and the inbound.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "request/journal.h"

namespace request {

enum class RequestState : std::uint8_t {
  Waiting,    // still in the request file, or the message still unsent
  Sent,       // gone to the BBS, and no end of that session with OK seen
  Received,   // a file of that name (or mask) came from the BBS after it
  Missing,    // the session that carried it ended well and brought none
  Withdrawn,  // taken out of the request file before it went
};

// "waiting", "sent", "received", "missing", "withdrawn".
std::string_view StateName(RequestState s);

struct TrackedRequest {
  JournalEntry entry;
  RequestState state = RequestState::Waiting;
  std::int64_t since = 0;  // base::LocalSeconds of the state: the request, the sending, the arrival, the end
  std::string received;    // the name of the file that came
  std::string where;       // that file in the inbound, while it is there
};

// Where the mailer keeps what it knows; an empty place is not looked at.
struct MailerPlaces {
  std::string log;                   // binkd's log
  std::vector<std::string> inbound;  // the inbound directories
};

struct Tracking {
  std::vector<TrackedRequest> requests;  // newest first, without the withdrawn ones
  std::string notice;                    // one line when the log could not be read
  // What the log told and the journal did not know yet: kReceived and
  // kMissing lines for it, so the log need not be read back for them again.
  std::vector<JournalEntry> settled;
  std::uint64_t logRead = 0;  // bytes of binkd's logs read
};

// The state of every request of `entries` (journal lines, oldest first).
// binkd's log is read back from its end only as far as the oldest
// request still open (one whose file the journal does not know came; for
// one known missing, back to that); a log that cannot be read leaves the
// states at waiting or sent.
Tracking TrackRequests(std::vector<JournalEntry> entries, const MailerPlaces& places);
// The same for journal lines read straight into the requests (only their
// entries set): a journal of years held once. With `settle`, the settled
// lines go to it in parts as they are made, not into `settled`.
Tracking TrackJournal(std::vector<TrackedRequest> lines, const MailerPlaces& places,
                      const std::function<void(std::vector<JournalEntry>&)>& settle = {});

// A requested name or mask ("*" any run, "?" one character) and a file
// name, without regard to the case of ASCII letters.
bool MatchesRequest(std::string_view mask, std::string_view name);

}  // namespace request
