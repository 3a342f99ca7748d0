/*
 * Checks the reading of binkd's log, from one line up to a set of rotated and compressed files.
 * ParseLogLine takes a line apart, DateBefore finds the year that binkd leaves out, and
 * ReadLogBack goes from the newest line towards the oldest until it has passed the time asked for,
 * then hands the events over oldest first. The year of the last line can come only from the time
 * the file was changed, so the fixture sets that time on the logs it writes. The larger tests mix
 * several sessions, new years, long lines and damaged files, and then check which events are left.
 */
#include "mailer/binkdlog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "base/clock.h"
#include "tests/support/lists.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

namespace mailer {
namespace {

using testsupport::Date;
using testsupport::Numbered;
using Kind = LogEvent::Kind;

// The BBS most queries ask for, by its node 1234; lines with other addresses are the traffic
// around it.
const std::string kBbs = "2:5020/1234@fidonet";

// binkd writes local time, and so the expected seconds are built from local time too; the tests
// then hold in any time zone.
std::int64_t At(int year, int month, int day, int hour, int minute, int second) {
  return base::LocalSeconds(Date(year, month, day, hour, minute, second));
}

TEST(LogLine, ReadsTheThreeEventsAndSkipsTheRest) {
  struct Case {
    std::string line;
    // False when the line does not have the form of binkd's log; ParseLogLine then returns
    // nothing.
    bool dated;
    // False for a dated line that tells no event. Such a line is still returned, because its date
    // helps to find years and to know where to stop. The fields after this one are then not
    // compared.
    bool event;
    Kind kind;
    std::string file;
    std::uint16_t node;
    // Set by a "done" line that says OK; the other kinds leave it false.
    bool ok;
    long pid;
  };
  const Case cases[] = {
      {"+ 25 Dec 11:42:02 [18560] sent: /var/spool/ftn/outb/139c04d2.req (26, 26.00 CPS, "
       "2:5020/1234@fidonet)",
       true, true, Kind::Sent, "/var/spool/ftn/outb/139c04d2.req", 1234, false, 18560},
      {"+ 25 Dec 11:42:03 [18560] rcvd: PKZ204G.EXE (7, 7.00 CPS, 2:5020/1234@fidonet)", true, true,
       Kind::Received, "PKZ204G.EXE", 1234, false, 18560},
      {"+ 25 Dec 11:42:03 [18560] done (to 2:5020/1234@fidonet, OK, S/R: 1/1 (26/7 bytes))", true, true,
       Kind::Done, "", 1234, true, 18560},
      {"+ 05 Jan 00:00:09 [7] done (from 2:5020/77.3@fidonet, failed, S/R: 0/0 (0/0 bytes))", true, true,
       Kind::Done, "", 77, false, 7},
      // A net's host (node 0) is a node.
      {"+ 25 Dec 11:42:03 [9] rcvd: NET.ZIP (7, 7.00 CPS, 2:5020/0@fidonet)", true, true, Kind::Received,
       "NET.ZIP", 0, false, 9},
      // A name with a blank in it: the address is the last of the brackets.
      {"+ 25 Dec 11:42:03 [1] rcvd: MY FILE.ZIP (7, 7.00 CPS, 2:5020/1234@fidonet)\r", true, true,
       Kind::Received, "MY FILE.ZIP", 1234, false, 1},
      // Dated lines that tell none of the three.
      {"  25 Dec 11:42:03 [1] rcvd msg FILE PKZ204G.EXE 5 1798201652 0", true, false, Kind::Sent, "", 0,
       false, 0},
      {"  25 Dec 11:42:03 [1] binkp init done, socket # is 3", true, false, Kind::Sent, "", 0, false, 0},
      {"+ 25 Dec 11:42:03 [1] sent: half a line (26, 26.00 CPS", true, false, Kind::Sent, "", 0, false, 0},
      {"+ 25 Dec 11:42:03 [1] rcvd: X (7, 7.00 CPS, nobody)", true, false, Kind::Sent, "", 0, false, 0},
      // Lines of no shape of binkd's.
      {"", false, false, Kind::Sent, "", 0, false, 0},
      {"+ 32 Dec 11:42:03 [1] rcvd: X (7, 7.00 CPS, 2:5020/1234)", false, false, Kind::Sent, "", 0, false, 0},
      {"+ 25 Dez 11:42:03 [1] rcvd: X (7, 7.00 CPS, 2:5020/1234)", false, false, Kind::Sent, "", 0, false, 0},
      {"+ 25 Dec 25:42:03 [1] rcvd: X (7, 7.00 CPS, 2:5020/1234)", false, false, Kind::Sent, "", 0, false, 0},
      {"+ 25 Dec 11:42:03 [x1] rcvd: X (7, 7.00 CPS, 2:5020/1234)", false, false, Kind::Sent, "", 0, false,
       0},
      {"+ 25 Dec 11:42", false, false, Kind::Sent, "", 0, false, 0},
      {"binkd started", false, false, Kind::Sent, "", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<LogLine> l = ParseLogLine(c.line);
    // A mismatch has to stop the test here, as the lines below read through the optional.
    ASSERT_EQ(l.has_value(), c.dated);
    if (!l) continue;
    ASSERT_EQ(l->event.has_value(), c.event);
    if (!c.event) continue;
    EXPECT_EQ(l->event->kind, c.kind);
    EXPECT_EQ(l->event->file, c.file);
    EXPECT_EQ(l->event->address.Node, c.node);
    EXPECT_EQ(l->event->ok, c.ok);
    EXPECT_EQ(l->event->session, c.pid);
  }
}

TEST(LogLine, YearIsTheLatestNoLaterThanTheLineAfter) {
  struct Case {
    LogDate date;
    // The time of the line that follows in the log. Reading goes backwards, so that line already
    // has its year.
    std::int64_t later;
    std::int64_t expected;
  };
  // 31 December before 1 January 2027 must be 2026, as 2027 would put it after the next line.
  // Being 5 seconds late is put down to parallel sessions and keeps the year, but being a whole
  // day late sends 1 June back to 2025. 29 February skips 2026 and 2025, which do not have it, and
  // lands in 2024.
  const Case cases[] = {
      {{12, 31, 23, 59, 0}, At(2027, 1, 1, 0, 1, 0), At(2026, 12, 31, 23, 59, 0)},
      {{1, 1, 0, 1, 0}, At(2027, 1, 1, 0, 2, 0), At(2027, 1, 1, 0, 1, 0)},
      // A parallel session's line written a little out of order.
      {{6, 1, 12, 0, 5}, At(2026, 6, 1, 12, 0, 0), At(2026, 6, 1, 12, 0, 5)},
      {{6, 1, 12, 0, 0}, At(2026, 5, 31, 12, 0, 0), At(2025, 6, 1, 12, 0, 0)},
      // 29 February only in a leap year.
      {{2, 29, 10, 0, 0}, At(2027, 3, 1, 0, 0, 0), At(2024, 2, 29, 10, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(DateBefore(c.date, c.later), c.expected);
}

class LogRead : public testing::Test {
 protected:
  // The time is set after the writing, which would otherwise leave the present as the time of
  // change. It is the anchor for the years of the lines, so it has to lie at or after the last of
  // them.
  std::string Log(const std::string& name, const std::string& text, const base::DateTime& changed) {
    const std::string p = dir.Write(name, text);
    testsupport::SetChanged(p, changed);
    return p;
  }
  testsupport::TempDir dir;
};

using testsupport::DoneLine;
using testsupport::RcvdLine;
using testsupport::SentLine;

TEST_F(LogRead, NewYearBetweenTheLines) {
  // Weeks of another node's chatter between, in the current log and in
  // one rotated and compressed.
  std::string chatter;
  // Twelve days of 50 lines put 600 lines of node 99 between the BBS's first line and its next.
  for (int day = 20; day <= 31; ++day)
    for (int i = 0; i < 50; ++i) chatter += RcvdLine(day, "Dec", "12:00:00", 9, "P.PKT", "2:5020/99@fidonet");
  const std::string text = RcvdLine(15, "Dec", "10:00:00", 4, "OLD.ZIP", kBbs) + chatter +
                           SentLine(31, "Dec", "23:59:58", 5, "/o/139c04d2.req", kBbs) +
                           RcvdLine(1, "Jan", "00:00:01", 5, "A.ZIP", kBbs) +
                           DoneLine(1, "Jan", "00:00:02", 5, kBbs, true);
  Log("binkd", text, Date(2027, 1, 1, 0, 0, 3));
  std::filesystem::create_directory(dir / "rotated");
  // The current log is empty here, so the events have to come out of the compressed file beside
  // it, and both places must give the same four.
  Log("rotated/binkd", "", Date(2027, 1, 5));
  testsupport::WriteGzip(dir / "rotated/binkd.1.gz", text);
  testsupport::SetChanged(dir / "rotated/binkd.1.gz", Date(2027, 1, 4));
  const LogQuery q{At(2026, 12, 1, 0, 0, 0), [](const fido::FidoAddress& a) { return a.Node == 1234; },
                   1 << 20};
  for (const std::string& log : {dir / "binkd", dir / "rotated/binkd"}) {
    SCOPED_TRACE(log);
    const LogReading r = ReadLogBack(log, q);
    ASSERT_TRUE(r.readable);
    ASSERT_EQ(r.events.size(), 4u);
    // Three steps back from 2027: the January lines keep the year of the file, 31 December falls
    // into 2026, and 15 December stays there.
    EXPECT_EQ(r.events[0].time, At(2026, 12, 15, 10, 0, 0));
    EXPECT_EQ(r.events[1].time, At(2026, 12, 31, 23, 59, 58));
    EXPECT_EQ(r.events[2].time, At(2027, 1, 1, 0, 0, 1));
    EXPECT_EQ(r.events[3].kind, Kind::Done);
  }
}

// Over more than a year between two of the BBS's lines, the other lines'
// months give each its year, in a plain log and in a compressed one.
TEST_F(LogRead, ALogOverMoreThanAYearGivesEachLineItsYear) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string text = RcvdLine(10, "Jun", "10:00:00", 4, "OLD.ZIP", kBbs);
  // Thirteen lines, one a month, from June 2025 (m = 5) to June 2026 (m = 17, again index 5).
  // Without them 10 June would be dated straight from 1 July 2026 and come out a year too late.
  // The query does not want node 99, so its lines must be dated even though they are not returned.
  for (int m = 5; m <= 17; ++m)
    text += RcvdLine(20, kMonths[m % 12], "12:00:00", 9, "P.PKT", "2:5020/99@fidonet");
  text += RcvdLine(1, "Jul", "10:00:00", 5, "NEW.ZIP", kBbs);
  Log("binkd", text, Date(2026, 7, 2));
  testsupport::WriteGzip(dir / "binkd.1.gz", text);
  testsupport::SetChanged(dir / "binkd.1.gz", Date(2026, 7, 2));
  const LogQuery q{At(2025, 1, 1, 0, 0, 0), [](const fido::FidoAddress& a) { return a.Node == 1234; },
                   1 << 20};
  for (const std::string& log : {dir / "binkd", dir / "binkd.1.gz"}) {
    SCOPED_TRACE(log);
    // ReadLogsBack reads just the files it is given. ReadLogBack would go on from binkd to the
    // binkd.1.gz next to it, which holds the same lines.
    const LogReading r = ReadLogsBack({log}, q);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].time, At(2025, 6, 10, 10, 0, 0));
    EXPECT_EQ(r.events[1].time, At(2026, 7, 1, 10, 0, 0));
  }
}

TEST_F(LogRead, TwoSessionsOnlyTheWantedNode) {
  const std::string other = "2:5020/99@fidonet";
  // The lines of sessions 11 and 12 alternate, so an event has to be matched by its own address
  // and session and not by the lines around it.
  const std::string log = Log("binkd",
                              SentLine(25, "Dec", "10:00:00", 11, "/o/139c04d2.req", kBbs) +
                                  SentLine(25, "Dec", "10:00:00", 12, "/o/13a40063.req", other) +
                                  RcvdLine(25, "Dec", "10:00:01", 12, "B.ZIP", other) +
                                  RcvdLine(25, "Dec", "10:00:02", 11, "A.ZIP", kBbs) +
                                  DoneLine(25, "Dec", "10:00:03", 12, other, true) +
                                  DoneLine(25, "Dec", "10:00:04", 11, kBbs, false),
                              Date(2026, 12, 25, 10, 0, 5));
  LogQuery q{At(2026, 12, 25, 0, 0, 0), [](const fido::FidoAddress& a) { return a.Node == 1234; }, 1 << 20};
  const LogReading r = ReadLogBack(log, q);
  ASSERT_EQ(r.events.size(), 3u);
  for (const LogEvent& e : r.events) EXPECT_EQ(e.session, 11);
  EXPECT_EQ(r.events[1].file, "A.ZIP");
  // A session that failed is still reported, with ok false.
  EXPECT_FALSE(r.events[2].ok);
}

TEST_F(LogRead, RotatedLogsOnlyAsFarBackAsAsked) {
  Log("binkd.2.gz", "", Date(2026, 12, 1));
  testsupport::WriteGzip(dir / "binkd.2.gz", RcvdLine(1, "Dec", "09:00:00", 1, "OLD.ZIP", kBbs));
  testsupport::SetChanged(dir / "binkd.2.gz", Date(2026, 12, 8));
  Log("binkd.1", RcvdLine(10, "Dec", "09:00:00", 2, "MID.ZIP", kBbs), Date(2026, 12, 10, 9, 0, 1));
  const std::string log =
      Log("binkd", RcvdLine(20, "Dec", "09:00:00", 3, "NEW.ZIP", kBbs), Date(2026, 12, 20, 9, 0, 1));
  // The newest comes first and the current log is not in the list.
  EXPECT_EQ(RotatedLogs(log), (std::vector<std::string>{dir / "binkd.1", dir / "binkd.2.gz"}));

  struct Case {
    base::DateTime since;
    std::vector<std::string> files;
  };
  // The second case shows that the date of a line decides, not just that of its file: binkd.2.gz
  // was changed on the 8th, after the 5th that is asked for, but its line is of the 1st and stays
  // out.
  const Case cases[] = {
      {Date(2026, 12, 15), {"NEW.ZIP"}},
      {Date(2026, 12, 5), {"MID.ZIP", "NEW.ZIP"}},
      {Date(2026, 11, 30), {"OLD.ZIP", "MID.ZIP", "NEW.ZIP"}},
  };
  for (const Case& c : cases) {
    // An empty filter lets the events of all addresses through.
    const LogReading r = ReadLogBack(log, LogQuery{base::LocalSeconds(c.since), {}, 1 << 20});
    std::vector<std::string> files;
    for (const LogEvent& e : r.events) files.push_back(e.file);
    // The files are read from the newest back, yet the events are expected with the oldest first.
    EXPECT_EQ(files, c.files);
    EXPECT_TRUE(r.problems.empty());
  }
}

TEST_F(LogRead, DamagedRotatedLogIsAProblemOnlyWhenItIsNeeded) {
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += RcvdLine(10, "Dec", "09:00:00", i, Numbered("F", i), kBbs);
  testsupport::WriteGzip(dir / "binkd.1.gz", lines);
  std::string packed = testsupport::ReadAll(dir / "binkd.1.gz");
  // Damages the bytes from a third to half of the file and leaves the gzip header whole, so the
  // file opens as usual and fails while it is being unpacked.
  for (std::size_t i = packed.size() / 3; i < packed.size() / 2; ++i)
    packed[i] = static_cast<char>(packed[i] ^ 0x5A);
  Log("binkd.1.gz", packed, Date(2026, 12, 10));
  // The current log begins on the 18th.
  const std::string log = Log("binkd",
                              testsupport::BinkdLine(18, "Dec", "09:00:00", 3, "BEGIN") +
                                  RcvdLine(20, "Dec", "09:00:00", 3, "NEW.ZIP", kBbs),
                              Date(2026, 12, 20, 9, 0, 1));
  // The current log reaches back to the 18th, before the 19th that is asked for, so the damaged
  // file is not needed and nothing is reported.
  EXPECT_TRUE(ReadLogBack(log, LogQuery{At(2026, 12, 19, 0, 0, 0), {}, 1 << 20}).problems.empty());
  // From the 1st on, the rotated log is needed and its damage is reported. How many of its events
  // are saved is left open, but those of the current log must not be lost with it.
  const LogReading r = ReadLogBack(log, LogQuery{At(2026, 12, 1, 0, 0, 0), {}, 1 << 20});
  EXPECT_GE(r.events.size(), 1u);
  EXPECT_EQ(r.events.back().file, "NEW.ZIP");
  EXPECT_FALSE(r.problems.empty());
}

TEST_F(LogRead, LinesAcrossBlocksAndOverlongLines) {
  // Sessions enough to fill several blocks, with an endless line between.
  std::string text;
  const int sessions = 3000;
  for (int i = 0; i < sessions; ++i) {
    // A line of 200,000 characters without a date: it has to be passed over without losing the
    // lines on either side.
    if (i == 1000) text += std::string(200000, 'x') + "\n";
    // This one has the right form and a file name of 10,000 characters, and it is dropped for its
    // length all the same.
    if (i == 2000)
      text += "+ 25 Dec 10:00:00 [1] rcvd: " + std::string(10000, 'y') + " (7, 7, 2:5020/1234)\n";
    text += RcvdLine(25, "Dec", "10:00:00", i, Numbered("F", i, ".ZIP"), kBbs);
  }
  const std::string log = Log("binkd", text, Date(2026, 12, 25, 11, 0, 0));
  const LogReading r = ReadLogBack(log, LogQuery{At(2026, 12, 25, 0, 0, 0), {}, 1 << 30});
  // Exactly one event a session: neither of the long lines adds one, and no line cut by the edge
  // of a block is lost or read twice.
  ASSERT_EQ(r.events.size(), static_cast<std::size_t>(sessions));
  for (int i = 0; i < sessions; ++i) ASSERT_EQ(r.events[i].file, Numbered("F", i, ".ZIP"));
}

TEST_F(LogRead, StopsAtTheFirstLineOlderThanAsked) {
  std::string text;
  for (int day = 1; day <= 20; ++day) {
    // The event is the first line of its day, so the reader has to go through the 2,000 lines of
    // chatter of the 18th before it finds the third event.
    text += RcvdLine(day, "Dec", "10:00:00", day, "D.ZIP", kBbs);
    for (int i = 0; i < 2000; ++i)
      text += testsupport::BinkdLine(day, "Dec", "10:00:01", day, "a line of chatter");
  }
  const std::string log = Log("binkd", text, Date(2026, 12, 20, 11, 0, 0));
  const LogReading r = ReadLogBack(log, LogQuery{At(2026, 12, 18, 0, 0, 0), {}, 1 << 30});
  EXPECT_EQ(r.events.size(), 3u);  // the 18th, 19th and 20th
  // Three days of twenty are 15 percent of the text. A quarter leaves room for what is read beyond
  // the border, but not for a reading of the whole file.
  EXPECT_LT(r.bytesRead, static_cast<std::uint64_t>(text.size() / 4));
}

// A parallel session's line a little older than the request, written
// after the BBS's session began, does not end the read before it.
TEST_F(LogRead, ALineOfAParallelSessionALittleOlderIsReadPast) {
  // The line of 09:59:30 is older than the 10:00:00 asked for and, read from the end, comes before
  // two lines that are wanted. Stopping at it would leave the "done" line alone.
  const std::string log = Log("binkd",
                              SentLine(25, "Dec", "10:00:01", 5, "/o/139c04d2.req", kBbs) +
                                  RcvdLine(25, "Dec", "10:00:02", 5, "A.ZIP", kBbs) +
                                  testsupport::BinkdLine(25, "Dec", "09:59:30", 7, "a parallel session") +
                                  DoneLine(25, "Dec", "10:00:03", 5, kBbs, true),
                              Date(2026, 12, 25, 10, 0, 4));
  const LogReading r = ReadLogBack(log, LogQuery{At(2026, 12, 25, 10, 0, 0), {}, 1 << 20});
  ASSERT_EQ(r.events.size(), 3u);
  EXPECT_EQ(r.events[1].file, "A.ZIP");
}

TEST_F(LogRead, NoRegularFileIsReadAndNothingWaits) {
  // Nobody writes to this fifo, so an ordinary open for reading would wait for ever.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A link to an endless device: what counts is the file the link leads to.
  const std::string device = dir / "device";
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  for (const std::string& name : {fifo, device, dir / "none"}) {
    const LogReading r = ReadLogBack(name, LogQuery{0, {}, 1 << 20});
    EXPECT_FALSE(r.readable) << name;
    // Each of the three, the missing file included, gives one problem and not a silent empty
    // result.
    EXPECT_EQ(r.problems.size(), 1u) << name;
  }
}

TEST(LogLine, AddressesOfASessionAndFilesAlreadyThere) {
  const std::optional<LogLine> addr = ParseLogLine("+ 03 Jan 19:41:02 [12345] addr: 21:1/100@fsxnet");
  ASSERT_TRUE(addr && addr->event);
  EXPECT_EQ(addr->event->kind, Kind::Address);
  EXPECT_EQ(fido::FormatAddress(addr->event->address), "21:1/100.0@fsxnet");
  EXPECT_EQ(addr->event->session, 12345);
  // The remark in brackets after the address is not part of it.
  const std::optional<LogLine> busy =
      ParseLogLine("+ 03 Jan 19:41:02 [1] addr: 2:5020/1234@fidonet (n/a or busy)");
  ASSERT_TRUE(busy && busy->event);
  EXPECT_EQ(busy->event->address.Node, 1234);

  const std::optional<LogLine> have = ParseLogLine(
      "+ 03 Jan 20:21:13 [7063] already have TWICE.ZIP (/var/spool/ftn/inb/TWICE.ZIP, 6 byte(s))");
  ASSERT_TRUE(have && have->event);
  // A file binkd already had counts as received, and the line gives the full path where it lies.
  EXPECT_EQ(have->event->kind, Kind::Received);
  EXPECT_EQ(have->event->file, "TWICE.ZIP");
  EXPECT_EQ(have->event->path, "/var/spool/ftn/inb/TWICE.ZIP");
  // The line does not name the BBS. ReadLogBack takes the address from the rest of the session, as
  // a later test shows.
  EXPECT_TRUE(fido::AddressMissing(have->event->address));
  for (const char* damaged :
       {"+ 03 Jan 20:21:13 [1] already have X.ZIP", "+ 03 Jan 20:21:13 [1] addr: nobody"}) {
    const std::optional<LogLine> l = ParseLogLine(damaged);
    // Damaged after the date, such a line is still a dated line, but without an event.
    ASSERT_TRUE(l) << damaged;
    EXPECT_FALSE(l->event) << damaged;
  }
}

// A BBS in two networks, as binkd logs a call to its second address:
// every line names the first one; the "addr:" lines name both.
std::string TwoNetworkSession(int pid, const char* time, const std::string& sent) {
  const std::string first = kBbs;
  // Read from the end, the lines with the first address come before the "addr:" lines. Whether a
  // session belongs to the second address is therefore known only when its beginning is reached,
  // and its events have to be held until then.
  return testsupport::BinkdLine(3, "Jan", time, pid, "addr: 2:5020/1234@fidonet") +
         testsupport::BinkdLine(3, "Jan", time, pid, "addr: 21:1/100@fsxnet") +
         SentLine(3, "Jan", time, pid, sent, first) + RcvdLine(3, "Jan", time, pid, "DOOM19S.ZIP", first) +
         testsupport::BinkdLine(3, "Jan", time, pid,
                                "already have FSXNET.ZIP (/var/spool/ftn/inb/FSXNET.ZIP, 12345 byte(s))") +
         DoneLine(3, "Jan", time, pid, first, true);
}

TEST_F(LogRead, ASessionCountsForEveryAddressItsBbsPresented) {
  // Session 7 with both addresses; an older session 7 of the first
  // address alone; another node's session between.
  const std::string text = RcvdLine(3, "Jan", "10:00:00", 7, "EARLIER.ZIP", kBbs) +
                           DoneLine(3, "Jan", "10:00:01", 7, kBbs, true) +
                           testsupport::BinkdLine(3, "Jan", "10:30:00", 8, "addr: 21:1/7@fsxnet") +
                           RcvdLine(3, "Jan", "10:30:01", 8, "OTHER.ZIP", "21:1/7@fsxnet") +
                           TwoNetworkSession(7, "11:00:00", "/var/spool/ftn/fsx/00010064.req") +
                           RcvdLine(3, "Jan", "12:00:00", 9, "LATER.ZIP", kBbs);
  Log("binkd", text, Date(2027, 1, 3, 12, 0, 1));
  std::filesystem::create_directory(dir / "packed");
  // As in the New Year test, an empty current log makes the compressed file the source.
  Log("packed/binkd", "", Date(2027, 1, 4));
  testsupport::WriteGzip(dir / "packed/binkd.1.gz", text);
  testsupport::SetChanged(dir / "packed/binkd.1.gz", Date(2027, 1, 3, 12, 0, 1));
  LogQuery q;
  q.since = At(2027, 1, 3, 0, 0, 0);
  // No "sent", "rcvd" or "done" line carries this address; the events can be found only through
  // the "addr:" line of their session. Session 8 is of the same zone but of node 7, so it must
  // stay out.
  q.wanted = [](const fido::FidoAddress& a) { return a.Zone == 21 && a.Node == 100; };
  for (const std::string& log : {dir / "binkd", dir / "packed/binkd"}) {
    SCOPED_TRACE(log);
    const LogReading r = ReadLogBack(log, q);
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    // The number in brackets is a process id and can come again: EARLIER.ZIP belongs to a session
    // 7 that had ended before, and must not be counted to this one.
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].kind, Kind::Sent);
    EXPECT_EQ(r.events[0].file, "/var/spool/ftn/fsx/00010064.req");
    EXPECT_EQ(r.events[1].file, "DOOM19S.ZIP");
    EXPECT_EQ(r.events[2].path, "/var/spool/ftn/inb/FSXNET.ZIP");
    EXPECT_EQ(r.events[3].kind, Kind::Done);
    for (const LogEvent& e : r.events) {
      // The events come back under the address that was asked for, although the lines themselves
      // name 2:5020/1234.
      EXPECT_EQ(fido::FormatAddress(e.address), "21:1/100.0@fsxnet");
      EXPECT_EQ(e.time, At(2027, 1, 3, 11, 0, 0));
    }
  }
  // Under its first address too, the file already there with it.
  q.wanted = [](const fido::FidoAddress& a) { return a.Node == 1234; };
  const LogReading first = ReadLogBack(dir / "binkd", q);
  std::vector<std::string> files;
  for (const LogEvent& e : first.events)
    if (e.kind == Kind::Received) files.push_back(e.file);
  // Asked by the first address, the same session counts again, together with the sessions that
  // presented no other address. FSXNET.ZIP is among them although its own line names no BBS.
  EXPECT_EQ(files, (std::vector<std::string>{"EARLIER.ZIP", "DOOM19S.ZIP", "FSXNET.ZIP", "LATER.ZIP"}));
}

TEST_F(LogRead, RotatedAwayCurrentLogIsNoProblemWhileRotatedOnesExist) {
  // logrotate's nocreate: binkd.1 until binkd writes again.
  Log("binkd.1", RcvdLine(20, "Dec", "09:00:00", 3, "NEW.ZIP", kBbs), Date(2026, 12, 20, 9, 0, 1));
  // The file named here does not exist. Its rotated neighbour is enough for the log to count as
  // readable and to give no problem.
  const LogReading r = ReadLogBack(dir / "binkd", LogQuery{At(2026, 12, 1, 0, 0, 0), {}, 1 << 20});
  EXPECT_TRUE(r.readable);
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].file, "NEW.ZIP");
  // No log at all is still one.
  const LogReading none = ReadLogBack(dir / "other", LogQuery{At(2026, 12, 1, 0, 0, 0), {}, 1 << 20});
  EXPECT_FALSE(none.readable);
  EXPECT_EQ(none.problems.size(), 1u);
}

TEST_F(LogRead, CompressedLogKeepsOnlyLinesOfTheDatesAsked) {
  // Months of the BBS's own lines before the time asked, then one after:
  // memory is bounded by what is kept, and nothing older is kept.
  std::string text;
  // 28 days of 200 lines are 5,600 events older than the time asked for, far above the limit of
  // 100 set below.
  for (int day = 1; day <= 28; ++day)
    for (int i = 0; i < 200; ++i) text += RcvdLine(day, "Nov", "10:00:00", i, "OLD.ZIP", kBbs);
  text += RcvdLine(20, "Dec", "10:00:00", 1, "NEW.ZIP", kBbs);
  testsupport::WriteGzip(dir / "binkd.1.gz", text);
  testsupport::SetChanged(dir / "binkd.1.gz", Date(2026, 12, 20, 11, 0, 0));
  LogQuery q{At(2026, 12, 1, 0, 0, 0), {}, 1 << 30};
  // The limit applies to what is kept. If the old lines counted towards it, it would be reached
  // long before NEW.ZIP, which is the last line of the file.
  q.maxEvents = 100;
  const LogReading r = ReadLogBack(dir / "binkd", q);
  EXPECT_TRUE(r.problems.empty()) << r.problems.front();
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_EQ(r.events[0].file, "NEW.ZIP");
}

}  // namespace
}  // namespace mailer
