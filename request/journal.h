// The request journal: every name the program has asked a BBS for, one
// line each, kept across runs in $XDG_STATE_HOME/zembrik/requests. Lines
// are appended under a lock with one write each, so two programs at once
// lose nothing; a damaged line is skipped and counted. It never holds a
// request password. What binkd's log told of a request is kept in it too
// (a file come, a session that brought none), so that older logs need not
// be read for it again and it is still known once they are gone.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"

namespace request {

// What the journal itself says of a name asked before: taken back.
inline constexpr std::string_view kWithdrawn = "withdrawn";
// A file that came for a request: its time, the name requested and, as
// the place, the name of the file.
inline constexpr std::string_view kReceived = "received";
// A request that went in a session that ended well and brought nothing:
// the time of that end and the name requested. Not final.
inline constexpr std::string_view kMissing = "missing";

struct JournalEntry {
  base::DateTime time;    // to the second
  std::string address;    // the BBS, zone:net/node.point
  std::string name;       // as requested, without a password
  std::string transport;  // the transport's word (TransportKind), or kWithdrawn, kReceived, kMissing
  std::string place;      // the request file or the message written
  std::string poll;       // the empty flow file this request made, or empty
  std::string list;       // the file list it came from, or empty
};

// Seven fields separated by tabs, a line feed at the end: the time as
// "YYYY-MM-DD hh:mm:ss", the address, the name, the transport, the
// place, the poll and the list; an empty field as "-". Control bytes are
// written as blanks. A transport word this program does not know is read
// all the same: a later program's line is kept, not taken for damage.
std::string JournalLine(const JournalEntry& e);
// Nothing for a damaged line.
std::optional<JournalEntry> ParseJournalLine(std::string_view line);

// $XDG_STATE_HOME/zembrik/requests, else ~/.local/state/zembrik/requests;
// empty when neither can be named.
std::string JournalPath(const std::function<const char*(const char*)>& getenv);

struct JournalRead {
  std::vector<JournalEntry> entries;  // oldest first
  std::size_t damaged = 0;
  std::string refused;  // why the journal was not read, for a notice; empty when it was
  bool cut = false;     // older lines, before the bound, left unread
};

// The journal; a missing one is an empty one. One that is not a regular
// file of ours that only we can write is refused. At most `bound` bytes
// from its end are read: the newest requests. With `keep`, only the
// entries it keeps are held; it may take (move) one it does not keep.
JournalRead ReadJournal(const std::string& path, std::size_t bound = std::size_t{16} << 20,
                        const std::function<bool(JournalEntry&)>& keep = {});

// Appends the entries, creating the journal and its directory (only for
// us) when missing. Empty, or what failed in a line for a notice: the
// request itself has gone out all the same.
std::string AppendJournal(const std::string& path, const std::vector<JournalEntry>& entries);

// The name of a request line word without its password or update stamp
// ("FILES !secret" gives "FILES").
std::string NameOnly(std::string_view requested);

}  // namespace request
