// Taking a waiting request back, before the mailer or the tosser takes it:
// the way its transport has.
#pragma once
#include <string>

#include "base/clock.h"
#include "request/journal.h"
#include "request/transport.h"

namespace request {

// The request `e` taken back the way of its transport (the outbound: its
// lines out of the request file under the node's busy lock, a request
// file left empty removed with the poll this request made; NetMail: the
// notice names the message to delete). Once it is, the journal gets a
// line that the name was withdrawn. A transport this program does not
// know changes nothing.
Withdrawal WithdrawRequest(const JournalEntry& e, const std::string& journalPath, const base::DateTime& now,
                           const TakeBackRules& rules);

}  // namespace request
