#include "request/history.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "request/outbound.h"
#include "request/requestswindow.h"
#include "request/transport.h"
#include "request/withdraw.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"
#include "viewer/toprow.h"

namespace request {
namespace {

TrackedRequest Made(std::string name, RequestState state, std::string received = {}) {
  TrackedRequest t;
  t.entry.time = testsupport::Date(2026, 12, 24, 10, 0, 0);
  t.entry.address = "2:5020/1234.0";
  t.entry.name = std::move(name);
  t.entry.transport = std::string(kByOutbound);
  t.state = state;
  t.since = base::LocalSeconds(testsupport::Date(2026, 12, 25, 11, 0, 0));
  t.received = std::move(received);
  return t;
}

// A line's name against the requests (newest first): its own name, a file
// that came for a mask, a mask still open; never a mask that was answered
// by another file.
TEST(History, ALineIsShownByTheRequestThatConcernsIt) {
  History h;
  Tracking t;
  t.requests = {Made("*.ZIP", RequestState::Received, "GOT.ZIP"), Made("*.TXT", RequestState::Sent),
                Made("pkz204g.exe", RequestState::Missing), Made("OLD.ZIP", RequestState::Waiting)};
  h.Take(t);
  using Shade = viewer::PastRequest::Shade;
  struct Case {
    const char* name;
    Shade shade;
    const char* text;
  };
  const Case cases[] = {
      {"got.zip", Shade::Received, "received 25.12.2026"}, {"OTHER.ZIP", Shade::None, ""},
      {"README.TXT", Shade::Open, "sent 25.12.2026"},      {"PKZ204G.EXE", Shade::None, "missing 25.12.2026"},
      {"OLD.ZIP", Shade::Open, "waiting 25.12.2026"},      {"NEW.ARJ", Shade::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const viewer::PastRequest p = h.Lookup(c.name);
    EXPECT_EQ(p.shade, c.shade);
    EXPECT_EQ(p.text, c.text);
  }
}

// Our copy of a file is one that came for a request and is still in the
// inbound: its time, whichever request of the name is the newest.
TEST(History, OurCopyIsAFileThatCameAndIsStillInTheInbound) {
  testsupport::TempDir dir;
  const std::string got = dir.Write("GOT.ZIP", "x");
  const std::string gone = dir / "GONE.ZIP";
  struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, got.c_str(), times, 0), 0);
  TrackedRequest received = Made("*.ZIP", RequestState::Received, "GOT.ZIP");
  received.where = got;
  TrackedRequest moved = Made("GONE.ZIP", RequestState::Received, "GONE.ZIP");
  moved.where = gone;
  TrackedRequest unsent = Made("NEW.ZIP", RequestState::Sent);
  unsent.where = got;
  History h;
  Tracking t;
  t.requests = {Made("GOT.ZIP", RequestState::Sent), received, moved, unsent};
  h.Take(t);
  EXPECT_EQ(h.CopyTime("got.zip"), 1700000000);
  EXPECT_EQ(h.CopyTime("GONE.ZIP"), 0);
  EXPECT_EQ(h.CopyTime("NEW.ZIP"), 0);
  EXPECT_EQ(h.CopyTime("OTHER.ZIP"), 0);
}

TEST(History, ReportLinesAndPathsForTheTopRow) {
  TrackedRequest t = Made("GOT.ZIP", RequestState::Received, "GOT.ZIP");
  t.where = "/var/spool/ftn/inb/GOT.ZIP";
  EXPECT_EQ(ReportLine(t),
            "2026-12-24 10:00:00\t2:5020/1234.0\tGOT.ZIP\treceived\t2026-12-25 "
            "11:00:00\t/var/spool/ftn/inb/GOT.ZIP");
  EXPECT_EQ(PathTail("/a/very/long/path/GOT.ZIP", 12), "...h/GOT.ZIP");
  EXPECT_EQ(PathTail("/short", 12), "/short");
}

// A file comes into binkd's secure inbound, or its nonsecure one from a
// session without a password (a point's usual case), or into the one the
// settings name: each is looked in, once.
TEST(History, TheFilesThatCameAreLookedForInEveryInbound) {
  config::Settings settings;
  settings.Inbound = "/fido/in";
  mailer::BinkdConfig binkd;
  binkd.log = "/var/log/binkd/binkd";
  binkd.inbound = "/var/spool/ftn/inb";
  binkd.inboundNonsecure = "/var/spool/ftn/inb/unsecure";
  using Dirs = std::vector<std::string>;
  MailerPlaces p = PlacesOf(settings, &binkd);
  EXPECT_EQ(p.log, binkd.log);
  EXPECT_EQ(p.inbound, (Dirs{"/fido/in", "/var/spool/ftn/inb", "/var/spool/ftn/inb/unsecure"}));
  binkd.inboundNonsecure = binkd.inbound;
  settings.Inbound = binkd.inbound;
  EXPECT_EQ(PlacesOf(settings, &binkd).inbound, Dirs{"/var/spool/ftn/inb"});
  p = PlacesOf(settings, nullptr);
  EXPECT_EQ(p.log, "");
  EXPECT_EQ(p.inbound, Dirs{"/var/spool/ftn/inb"});
}

// What --requests prints: all BBSs or one, newest first, and a word on
// what could not be read.
TEST(History, ReportOfAllOrOneBbs) {
  testsupport::TempDir dir;
  const std::string journal = dir / "requests";
  JournalEntry a = Made("A.ZIP", RequestState::Waiting).entry, b = a;
  b.address = "2:5020/99.0";
  b.name = "B.ZIP";
  b.time.hour = 11;
  ASSERT_EQ(AppendJournal(journal, {a, b}), "");
  {
    std::FILE* f = std::fopen(journal.c_str(), "a");
    std::fputs("damaged\n", f);
    std::fclose(f);
  }
  MailerPlaces places;
  places.log = dir / "no-log";
  const Report all = RequestReport(journal, places, "");
  ASSERT_EQ(all.lines.size(), 2u);
  EXPECT_EQ(all.lines[0].substr(0, 33), "2026-12-24 11:00:00\t2:5020/99.0\tB");
  EXPECT_EQ(all.notices.size(), 2u);  // the damaged line, the log
  const Report one = RequestReport(journal, places, "2:5020/1234@fidonet");
  ASSERT_EQ(one.lines.size(), 1u);
  EXPECT_NE(one.lines[0].find("\tA.ZIP\tsent\t"), std::string::npos) << one.lines[0];
}

// A file found come in the log goes into the journal once, for --requests
// and the viewer alike, and is never printed as a request of its own.
TEST(History, AFileFoundComeIsKeptInTheJournalOnce) {
  testsupport::TempDir dir;
  const std::string journal = dir / "requests";
  const JournalEntry a = Made("A.ZIP", RequestState::Waiting).entry;
  ASSERT_EQ(AppendJournal(journal, {a}), "");
  MailerPlaces places;
  places.log =
      dir.Write("binkd.log", testsupport::RcvdLine(24, "Dec", "10:05:00", 5, "a.zip", "2:5020/1234@fidonet"));
  testsupport::SetChanged(places.log, testsupport::Date(2026, 12, 24, 10, 6, 0));
  History h;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Report r = RequestReport(journal, places, "");
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_NE(r.lines[0].find("	A.ZIP	received	2026-12-24 10:05:00	"), std::string::npos)
        << r.lines[0];
    h.Load(journal, places, a.address);
    ASSERT_EQ(h.requests().size(), 1u);
    EXPECT_EQ(h.requests()[0].received, "a.zip");
    const JournalRead read = ReadJournal(journal);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1].transport, kReceived);
    EXPECT_EQ(read.entries[1].place, "a.zip");
  }
}

// A request of a transport this program does not know (a later one's) is
// followed as far as the log and the inbound tell: shown sent, received
// once its file came, and its line stays in the journal as it was.
TEST(History, ARequestOfATransportNotKnownHereIsKeptAndShown) {
  testsupport::TempDir dir;
  const std::string journal = dir / "requests";
  JournalEntry a = Made("A.ZIP", RequestState::Waiting).entry, b = a;
  a.transport = b.transport = "carrier-pigeon";
  a.place = b.place = dir / "loft";
  b.name = "B.ZIP";
  ASSERT_EQ(AppendJournal(journal, {a, b}), "");
  const std::string written = testsupport::ReadAll(journal);
  MailerPlaces places;
  places.log =
      dir.Write("binkd.log", testsupport::RcvdLine(24, "Dec", "10:05:00", 5, "a.zip", "2:5020/1234@fidonet"));
  testsupport::SetChanged(places.log, testsupport::Date(2026, 12, 24, 10, 6, 0));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const Report r = RequestReport(journal, places, "");
    EXPECT_TRUE(r.notices.empty()) << r.notices.front();
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_NE(r.lines[0].find("\tA.ZIP\treceived\t"), std::string::npos) << r.lines[0];
    EXPECT_NE(r.lines[1].find("\tB.ZIP\tsent\t"), std::string::npos) << r.lines[1];
    EXPECT_EQ(testsupport::ReadAll(journal).substr(0, written.size()), written);
    const JournalRead read = ReadJournal(journal);
    EXPECT_EQ(read.damaged, 0u);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.entries[2].transport, kReceived);
  }
  // Nothing this program knows of takes it back.
  const Withdrawal w = WithdrawRequest(b, journal, testsupport::Date(2026, 12, 24, 12, 0, 0), {});
  EXPECT_FALSE(w.done);
  EXPECT_EQ(w.notice, "B.ZIP went by carrier-pigeon: not taken back here");
  EXPECT_EQ(ReadJournal(journal).entries.size(), 3u);
}

// A journal past the bound read is read from its end; --requests and the
// viewer say that older lines were left unread.
TEST(History, AJournalTooLongToReadWholeIsSaid) {
  testsupport::TempDir dir;
  const std::string journal = dir / "requests";
  JournalEntry a = Made("A.ZIP", RequestState::Waiting).entry;
  ASSERT_EQ(AppendJournal(journal, {a}), "");
  // Past 16 MiB of long lines, all sound.
  a.list = "/" + std::string(4095, 'l');
  ASSERT_EQ(AppendJournal(journal, std::vector<JournalEntry>(4200, a)), "");
  MailerPlaces places;
  places.log = dir / "no-log";
  const Report report = RequestReport(journal, places, "");
  EXPECT_FALSE(report.lines.empty());
  ASSERT_FALSE(report.notices.empty());
  EXPECT_EQ(report.notices[0], "Request journal too long: its older lines left unread");
  History h;
  h.Load(journal, places, a.address);
  EXPECT_EQ(h.notice(), "Request journal too long: its older lines left unread");
  // With a damaged line as well, both fit the top row with the count.
  {
    std::ofstream out(journal, std::ios::app | std::ios::binary);
    out << "damaged\n";
  }
  ASSERT_EQ(AppendJournal(journal, {a}), "");
  h.Load(journal, places, a.address);
  EXPECT_EQ(h.notice(), "Request journal: older lines unread; 1 damaged skipped");
  EXPECT_LE(h.notice().size(), static_cast<std::size_t>(viewer::TopRow::kNoticeWidth));
}

}  // namespace
}  // namespace request
