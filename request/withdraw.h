// Taking a waiting name back out of the node's request file, before the
// mailer sends it.
#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "base/clock.h"
#include "request/journal.h"

namespace request {

struct Withdrawal {
  bool done = false;
  std::string notice;  // what happened, for the top row
};

// Under the node's busy lock: the lines of `e.name` (any letter case) go
// out of the request file `e.place`, the other lines stay as they were.
// A request file left empty is removed, and with it the flow file the
// request made (`e.poll`) while it is still an empty poll. The journal
// gets a line that the name was withdrawn. The mailer's lock held past
// `busyWait` changes nothing; one older than `staleAfter` (binkd's
// kill-old-bsy) is removed, as for a request.
Withdrawal WithdrawRequest(const JournalEntry& e, const std::string& journalPath, const base::DateTime& now,
                           std::chrono::milliseconds busyWait,
                           std::optional<std::chrono::seconds> staleAfter = std::nullopt);

}  // namespace request
