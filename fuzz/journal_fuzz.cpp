// Lines from outside: binkd's log, and the request journal that another
// run (or another program) wrote.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "fuzz/support.h"
#include "mailer/binkdlog.h"
#include "request/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const base::DateTime later = fuzzsupport::ConsumeDateTime(in);
  const std::string line = in.ConsumeRemainingBytesAsString();

  // A log line is understood or skipped; what it tells names a node (a
  // file binkd already had, or one it renamed, takes its session's), and its year puts it no
  // later than the line after it (an hour of slack).
  if (const std::optional<mailer::LogLine> l = mailer::ParseLogLine(line)) {
    if (l->event && l->event->path.empty())
      FUZZ_CHECK(l->event->address.Net != 0 || l->event->address.Node != 0);
    if (l->event && !l->event->path.empty())
      FUZZ_CHECK(l->event->kind == mailer::LogEvent::Kind::Received ||
                 l->event->kind == mailer::LogEvent::Kind::Kept);
    // A name binkd took: one word, kept at a whole path.
    if (l->event && l->event->kind == mailer::LogEvent::Kind::Kept)
      FUZZ_CHECK(l->event->path[0] == '/' && !l->event->file.empty() &&
                 l->event->file.find(' ') == std::string::npos);
    const std::int64_t laterSeconds = base::LocalSeconds(later);
    const std::int64_t t = mailer::DateBefore(l->date, laterSeconds);
    FUZZ_CHECK(t <= laterSeconds + 3600);
    FUZZ_CHECK(t > laterSeconds - 9LL * 366 * 86400);
  }

  // A journal line that reads is written again as the same one line.
  if (const std::optional<request::JournalEntry> e = request::ParseJournalLine(line)) {
    const std::string again = request::JournalLine(*e);
    FUZZ_CHECK(again.find('\n') == again.size() - 1);
    const std::optional<request::JournalEntry> back =
        request::ParseJournalLine(again.substr(0, again.size() - 1));
    FUZZ_CHECK(back && back->name == e->name && back->address == e->address && back->place == e->place);
  }
  // No name kept from a request line carries a password or a blank.
  const std::string name = request::NameOnly(line);
  FUZZ_CHECK(name.find_first_of(" \t\r\n") == std::string::npos);
  FUZZ_CHECK(name.empty() || (name[0] != '!' && name[0] != '+'));
  return 0;
}
