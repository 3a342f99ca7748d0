/*
 * Looks up the transport an entry went by, lets that kind take the request back, and only on
 * success appends a copy of the entry, restamped and marked withdrawn, to the journal.
 */
#include "request/withdraw.h"

#include <cstring>

#include "base/stop.h"

namespace request {

Withdrawal WithdrawRequest(const JournalEntry& e, const std::string& journalPath, const base::DateTime& now,
                           const TakeBackRules& rules) {
  const TransportKind* kind = KindOf(e.transport);
  if (kind == nullptr) return Withdrawal{false, e.name + " went by " + e.transport + ": not taken back here"};
  Withdrawal w;
  try {
    w = kind->TakeBack(e, rules);
  } catch (const base::IoErrorStop& stop) {
    return Withdrawal{false, stop.file + ": " + std::strerror(stop.error)};
  }
  if (!w.done) return w;
  JournalEntry back = e;
  back.time = now;
  back.transport = std::string(kWithdrawn);
  // The request is already taken back here, so a journal failure only fills the notice and done
  // stays true.
  if (const std::string problem = AppendJournal(journalPath, {back}); !problem.empty())
    w.notice = e.name + " taken out; " + problem;
  return w;
}

}  // namespace request
