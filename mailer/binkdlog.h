// binkd's log, read back from its end: the request files it sent, the
// files it received (or had already), the sessions it ended and the
// addresses each session's BBS presented, with the year its dates lack. Logs rotated by logrotate ("binkd.1",
// "binkd.2.gz") are read on when the current one does not reach back far enough.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"

namespace mailer {

struct LogEvent {
  // Address: one "addr:" line, an address the remote presented. Kept:
  // "NAME -> PATH", a file received under a name taken (binkd's renaming
  // in the inbound), logged before its "rcvd:" line.
  enum class Kind : std::uint8_t { Sent, Received, Done, Address, Kept };
  Kind kind = Kind::Sent;
  std::int64_t time = 0;  // base::LocalSeconds of the line
  long session = 0;       // binkd's process number in brackets
  std::string file;       // sent: the path as logged; received: the name
  // Received: the file binkd already had ("already have NAME (PATH, ...)"),
  // not received again; empty for a file that came. Kept: where it went.
  std::string path;
  // The session's first address, as binkd names it on every line; none on
  // an "already have" line (the session's is taken for it).
  fido::FidoAddress address;
  bool ok = false;  // done: the session ended with OK
  // Kept under another address the session's BBS presented, not the one
  // its lines name.
  bool presented = false;
};

// The date of a line without its year.
struct LogDate {
  int month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct LogLine {
  LogDate date;
  std::optional<LogEvent> event;  // time not yet set
};

// One line of the log: its date when it has one, and the event when it
// tells one of the four. Nothing for a line of any other shape.
std::optional<LogLine> ParseLogLine(std::string_view line);

// The year for a line dated `date` that was written no later than
// `later` (LocalSeconds): the latest such time, an hour of slack for
// lines of parallel sessions written out of order.
std::int64_t DateBefore(const LogDate& date, std::int64_t later);

struct LogQuery {
  std::int64_t since = 0;  // read back to lines of this time
  // The addresses whose events are kept; all when empty.
  std::function<bool(const fido::FidoAddress&)> wanted;
  std::uint64_t bound = std::uint64_t{1} << 30;  // bytes read at most, all logs together
  // Of the events wanted, those kept (time and address set); all when
  // empty. Asked again for an event of a session seen under another of
  // its addresses.
  std::function<bool(const LogEvent&)> keep = nullptr;
  // Whether the event could be kept under some address of its session:
  // one that cannot is not held for the session's other addresses. All
  // when empty.
  std::function<bool(const LogEvent&)> mayKeep = nullptr;
  std::size_t maxEvents = 200000;  // events kept at most: memory stays bounded
  // Set: each event kept is handed to it, in no order of time, and none
  // is kept in the reading (nor counted against maxEvents).
  std::function<void(LogEvent&&)> take = nullptr;
};

// The events of a session count for each address its BBS presented: an
// event is kept once under its own address and once under each other
// address of the session's "addr:" lines that is wanted.
struct LogReading {
  std::vector<LogEvent> events;       // oldest first
  std::vector<std::string> problems;  // "FILE: what went wrong", one for each log not read
  bool readable = false;              // a log was read (the current one, or rotated ones without it)
  std::uint64_t bytesRead = 0;
};

// The rotated logs of `log`, newest first, as they exist: log.1 or
// log.1.gz, log.2 or log.2.gz, and on.
std::vector<std::string> RotatedLogs(const std::string& log);

// Reads `log` back from its end, then its rotated logs, until a line
// older than `query.since` or the bound. A current log missing while
// rotated ones exist (logrotate's nocreate, until binkd writes again) is
// no problem: the rotated ones are read. Only regular files are read,
// opened without waiting; a stop signal ends the read (base::Interrupted).
LogReading ReadLogBack(const std::string& log, const LogQuery& query);

// The same for files named one by one, newest first: the newest line of
// each is no later than the file's time of last change.
LogReading ReadLogsBack(const std::vector<std::string>& logs, const LogQuery& query);

}  // namespace mailer
