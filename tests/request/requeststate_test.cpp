#include "request/requeststate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/clock.h"
#include "request/netmail.h"
#include "request/outbound.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

namespace request {
namespace {

using testsupport::Date;
using testsupport::DoneLine;
using testsupport::RcvdLine;
using testsupport::SentLine;

// The log names the node with a domain and the journal with a point, as 2:5020/1234.0, so the two
// match only when compared as addresses, not as text.
const std::string kBbs = "2:5020/1234@fidonet";

class States : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "outb");
    std::filesystem::create_directories(dir / "inb");
    std::filesystem::create_directories(dir / "netmail");
    req = dir / "outb/139c04d2.req";
    places.inbound = {dir / "inb"};
  }

  // Without a place the request belongs to the shared request file. The NetMail cases pass the
  // path of their message instead.
  JournalEntry Asked(const std::string& name, int hour, int minute, std::string_view by = kByOutbound,
                     std::string place = {}) {
    JournalEntry e;
    e.time = Date(2026, 12, 25, hour, minute, 0);
    e.address = "2:5020/1234.0";
    e.name = name;
    e.transport = std::string(by);
    e.place = place.empty() ? req : place;
    return e;
  }

  // The map holds one request for a name. As the requests come newest first, an older one of the
  // same name would replace the newer here, so a test of repeated names looks at tracking.requests
  // itself.
  std::map<std::string, TrackedRequest> Track(const std::vector<JournalEntry>& entries) {
    tracking = TrackRequests(entries, places);
    std::map<std::string, TrackedRequest> byName;
    for (const TrackedRequest& t : tracking.requests) byName[t.entry.name] = t;
    return byName;
  }

  testsupport::TempDir dir;
  std::string req;
  MailerPlaces places;
  Tracking tracking;
};

// Goes through local time, so the expected seconds hold in whatever time zone the tests run.
std::int64_t At(int hour, int minute, int second) {
  return base::LocalSeconds(Date(2026, 12, 25, hour, minute, second));
}

TEST_F(States, FromTheOutboundTheLogAndTheInbound) {
  // Session 5 carried the first request file; session 6 brought a file
  // the BBS had not had then; session 7 failed.
  const std::string other = "2:5020/99@fidonet";
  // The session number ties the lines together: 5 carries the request file, brings three files and
  // ends well, while 9 belongs to another node although its line stands in the middle of 5.
  places.log = dir.Write("binkd.log", SentLine(25, "Dec", "10:05:00", 5, dir / "outb/139C04D2.REQ", kBbs) +
                                          RcvdLine(25, "Dec", "10:05:01", 5, "GOT.ZIP", kBbs) +
                                          RcvdLine(25, "Dec", "10:05:01", 5, "README.TXT", kBbs) +
                                          RcvdLine(25, "Dec", "10:05:01", 5, "OLD.ZIP", kBbs) +
                                          RcvdLine(25, "Dec", "10:05:02", 9, "OTHER.ZIP", other) +
                                          DoneLine(25, "Dec", "10:05:03", 5, kBbs, true) +
                                          RcvdLine(25, "Dec", "11:00:00", 6, "later.zip", kBbs) +
                                          DoneLine(25, "Dec", "11:00:01", 6, kBbs, true) +
                                          SentLine(25, "Dec", "12:00:00", 7, req, kBbs) +
                                          DoneLine(25, "Dec", "12:00:09", 7, kBbs, false));
  // The log lines are given a day and a month but no year. A change time just after the last line
  // places them in 2026.
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 12, 0, 10));
  dir.Write("outb/139c04d2.req", "WAIT.ZIP\r\n");
  dir.Write("inb/got.zip", "x");
  dir.Write("netmail/2.msg", std::string(200, '\0'));
  std::string sentMessage(200, '\0');
  // This one bit is what sets the message apart from 2.msg: with it TOSSED.ZIP is sent, without it
  // MSG.ZIP still waits. No 4.msg is written, and a message that is gone counts as sent too.
  sentMessage[186] = 0x08;
  dir.Write("netmail/3.msg", sentMessage);

  JournalEntry gone = Asked("GONE.ZIP", 10, 0);
  // A withdrawal is a later entry of the same name. It takes the request out of the result
  // altogether, rather than giving it a state.
  JournalEntry withdrawn = Asked("GONE.ZIP", 10, 1, kWithdrawn);
  const auto s = Track({Asked("WAIT.ZIP", 12, 30), Asked("GOT.ZIP", 10, 0), Asked("NONE.ZIP", 10, 0),
                        Asked("*.TXT", 10, 0), Asked("LATER.ZIP", 10, 0), Asked("OLD.ZIP", 10, 30),
                        Asked("OTHER.ZIP", 10, 0), gone, withdrawn,
                        Asked("MSG.ZIP", 10, 0, kByNetMail, dir / "netmail/2.msg"),
                        Asked("TOSSED.ZIP", 10, 0, kByNetMail, dir / "netmail/3.msg"),
                        Asked("PACKED.ZIP", 10, 0, kByNetMail, dir / "netmail/4.msg")});
  EXPECT_EQ(tracking.notice, "");

  // The meaning of since follows the state: the asking for a waiting request, the file's arrival
  // for a received one, the end of the session for a missing one. A sent one has the time its
  // request file went, or for a message the time of asking. The field where stays empty unless the
  // inbound still holds the file, found without regard to case.
  struct Case {
    std::string name;
    RequestState state;
    std::int64_t since;
    std::string received;
    std::string where;
  };
  const Case cases[] = {
      // Asked after the last session: still in the request file.
      {"WAIT.ZIP", RequestState::Waiting, At(12, 30, 0), "", ""},
      {"GOT.ZIP", RequestState::Received, At(10, 5, 1), "GOT.ZIP", dir / "inb/got.zip"},
      {"NONE.ZIP", RequestState::Missing, At(10, 5, 3), "", ""},
      {"*.TXT", RequestState::Received, At(10, 5, 1), "README.TXT", ""},
      // Missing after the first session, then it came on the next call.
      {"LATER.ZIP", RequestState::Received, At(11, 0, 0), "later.zip", ""},
      // What came before the request is no answer to it; its session failed.
      {"OLD.ZIP", RequestState::Sent, At(12, 0, 0), "", ""},
      // The same name from another node is no answer either.
      {"OTHER.ZIP", RequestState::Missing, At(10, 5, 3), "", ""},
      {"MSG.ZIP", RequestState::Waiting, At(10, 0, 0), "", ""},
      {"TOSSED.ZIP", RequestState::Sent, At(10, 0, 0), "", ""},
      {"PACKED.ZIP", RequestState::Sent, At(10, 0, 0), "", ""},
  };
  EXPECT_EQ(s.size(), std::size(cases));
  EXPECT_EQ(s.count("GONE.ZIP"), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops before at() below, which would throw for a name that is not there.
    ASSERT_EQ(s.count(c.name), 1u);
    const TrackedRequest& t = s.at(c.name);
    EXPECT_EQ(StateName(t.state), StateName(c.state));
    EXPECT_EQ(t.since, c.since);
    EXPECT_EQ(t.received, c.received);
    EXPECT_EQ(t.where, c.where);
  }
  // Newest first.
  EXPECT_EQ(tracking.requests.front().entry.name, "WAIT.ZIP");
}

// A name asked again waits in the request file for its later request
// only: the earlier one went in a session that ended well, and was
// missing. A session that carried a request and has not ended is sent.
TEST_F(States, ANameAskedAgainAndASessionNotEnded) {
  const std::string other = "2:5020/99@fidonet";
  places.log =
      dir.Write("binkd.log", SentLine(25, "Dec", "10:05:00", 5, req, kBbs) +
                                 DoneLine(25, "Dec", "10:05:03", 5, kBbs, true) +
                                 SentLine(25, "Dec", "10:10:00", 6, dir / "outb/13a40063.req", other));
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 10, 10, 1));
  dir.Write("outb/139c04d2.req", "AGAIN.ZIP\r\n");
  JournalEntry open = Asked("OPEN.ZIP", 10, 1, kByOutbound, dir / "outb/13a40063.req");
  open.address = "2:5020/99.0";
  // One session at 10:05 lies between the two requests for AGAIN.ZIP. It settles the one of 10:00,
  // so the name in the request file can stand only for the one of 11:00.
  tracking = TrackRequests({Asked("AGAIN.ZIP", 10, 0), open, Asked("AGAIN.ZIP", 11, 0)}, places);
  struct Case {
    std::string name;
    RequestState state;
    std::int64_t since;
  };
  const Case cases[] = {
      {"AGAIN.ZIP", RequestState::Waiting, At(11, 0, 0)},
      {"OPEN.ZIP", RequestState::Sent, At(10, 10, 0)},
      {"AGAIN.ZIP", RequestState::Missing, At(10, 5, 3)},
  };
  ASSERT_EQ(tracking.requests.size(), std::size(cases));
  // Compared by position, which also proves the order from newest to oldest: 11:00, 10:01, 10:00.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const TrackedRequest& t = tracking.requests[i];
    EXPECT_EQ(t.entry.name, cases[i].name);
    EXPECT_EQ(StateName(t.state), StateName(cases[i].state));
    EXPECT_EQ(t.since, cases[i].since);
  }
}

// Only the end of the session that carried the request file tells: one
// cut off without its done line stays sent, whatever a later session did.
TEST_F(States, ASessionCutOffLeavesItsRequestSent) {
  places.log = dir.Write("binkd.log", SentLine(25, "Dec", "10:05:00", 5, req, kBbs) +
                                          RcvdLine(25, "Dec", "11:00:00", 6, "NEWS.TXT", kBbs) +
                                          DoneLine(25, "Dec", "11:00:01", 6, kBbs, true));
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 11, 0, 2));
  const auto s = Track({Asked("CUT.ZIP", 10, 0)});
  EXPECT_EQ(StateName(s.at("CUT.ZIP").state), StateName(RequestState::Sent));
  EXPECT_EQ(s.at("CUT.ZIP").since, At(10, 5, 0));
  EXPECT_TRUE(tracking.settled.empty());
}

TEST_F(States, WithoutALogTheInboundAloneAndOneNotice) {
  places.log = dir / "no-such-log";
  dir.Write("outb/139c04d2.req", "WAIT.ZIP\r\n");
  dir.Write("inb/GOT.ZIP", "x");
  // With no log, the change time stands for the arrival. 10:30 is after the request of 10:00, so
  // the file answers it; OLD.ZIP is from the day before and does not.
  testsupport::SetChanged(dir / "inb/GOT.ZIP", Date(2026, 12, 25, 10, 30, 0));
  dir.Write("inb/OLD.ZIP", "x");
  testsupport::SetChanged(dir / "inb/OLD.ZIP", Date(2026, 12, 24, 10, 30, 0));
  const auto s = Track(
      {Asked("WAIT.ZIP", 10, 0), Asked("GOT.ZIP", 10, 0), Asked("OLD.ZIP", 10, 0), Asked("NONE.ZIP", 10, 0)});
  EXPECT_NE(tracking.notice.find("no-such-log"), std::string::npos);
  EXPECT_EQ(s.at("WAIT.ZIP").state, RequestState::Waiting);
  EXPECT_EQ(s.at("GOT.ZIP").state, RequestState::Received);
  EXPECT_EQ(s.at("GOT.ZIP").where, dir / "inb/GOT.ZIP");
  EXPECT_EQ(s.at("OLD.ZIP").state, RequestState::Sent);
  // Gone from the request file and not in the inbound, it is sent and not missing, for no log
  // tells of a session that ended.
  EXPECT_EQ(s.at("NONE.ZIP").state, RequestState::Sent);
}

// What the log told is kept in the journal: a request stays received or
// missing when its days have left binkd's logs, and the log is read back
// only as far as the requests still open.
TEST_F(States, WhatTheLogToldIsSettledAndItsDaysNeedNoLog) {
  std::string text = SentLine(1, "Dec", "10:05:00", 5, req, kBbs) +
                     RcvdLine(1, "Dec", "10:05:01", 5, "OLD.ZIP", kBbs) +
                     DoneLine(1, "Dec", "10:05:02", 5, kBbs, true);
  // 23 days of 500 lines put 11500 lines between the two sessions, enough to tell a read of the
  // last day from one of the whole log by its size.
  for (int day = 2; day <= 24; ++day)
    for (int i = 0; i < 500; ++i)
      text += testsupport::BinkdLine(day, "Dec", "10:00:00", day, "a line of chatter");
  const std::string recent =
      SentLine(25, "Dec", "10:05:00", 6, req, kBbs) + DoneLine(25, "Dec", "10:05:02", 6, kBbs, true);
  places.log = dir.Write("binkd.log", text + recent);
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 10, 6, 0));
  JournalEntry old = Asked("OLD.ZIP", 10, 0);
  old.time.day = 1;
  std::vector<JournalEntry> journal = {old, Asked("NEW.ZIP", 10, 0)};

  auto s = Track(journal);
  ASSERT_EQ(s.at("OLD.ZIP").state, RequestState::Received);
  EXPECT_EQ(s.at("NEW.ZIP").state, RequestState::Missing);
  EXPECT_GT(tracking.logRead, text.size());
  ASSERT_EQ(tracking.settled.size(), 2u);
  // A settled entry gives its outcome as the transport and, for a received request, the name of
  // the file that came as the place.
  EXPECT_EQ(tracking.settled[0].transport, kReceived);
  EXPECT_EQ(tracking.settled[0].place, "OLD.ZIP");
  EXPECT_EQ(tracking.settled[1].transport, kMissing);
  EXPECT_EQ(tracking.settled[1].name, "NEW.ZIP");
  // Passed in with the requests from here on, these lines carry the outcome without the log.
  journal.insert(journal.end(), tracking.settled.begin(), tracking.settled.end());

  // Read again with the settled lines: only the open request's day.
  s = Track(journal);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s.at("OLD.ZIP").state, RequestState::Received);
  EXPECT_EQ(s.at("OLD.ZIP").since, base::LocalSeconds(Date(2026, 12, 1, 10, 5, 1)));
  EXPECT_EQ(s.at("OLD.ZIP").received, "OLD.ZIP");
  EXPECT_EQ(s.at("NEW.ZIP").state, RequestState::Missing);
  // NEW.ZIP is missing and so still open, which keeps 25 December to be read. OLD.ZIP is received
  // and no longer calls for the days back to the 1st.
  EXPECT_LT(tracking.logRead, text.size() / 4);
  EXPECT_TRUE(tracking.settled.empty());

  // Their days rotated out of the logs: still received and missing, not
  // sent again; a file that comes later still makes it received.
  places.log = dir.Write("binkd.log", testsupport::BinkdLine(25, "Dec", "11:00:00", 7, "a line of chatter"));
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 11, 0, 1));
  s = Track(journal);
  EXPECT_EQ(s.at("OLD.ZIP").state, RequestState::Received);
  EXPECT_EQ(s.at("NEW.ZIP").state, RequestState::Missing);
  EXPECT_EQ(s.at("NEW.ZIP").since, At(10, 5, 2));
  // Missing is not final: this line comes after the settled outcome and overrides it.
  places.log = dir.Write("binkd.log", RcvdLine(25, "Dec", "12:00:00", 8, "NEW.ZIP", kBbs));
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 12, 0, 1));
  s = Track(journal);
  EXPECT_EQ(s.at("NEW.ZIP").state, RequestState::Received);
  // No request left open: the log is not read at all.
  journal = {old, journal[2]};
  // Index 2 held the settled line of OLD.ZIP, after the two requests. A received request is
  // closed, so nothing is left to look up.
  Track(journal);
  EXPECT_EQ(tracking.logRead, 0u);
  EXPECT_EQ(tracking.notice, "");
}

// Del takes back the request it acted on: a file asked for again and
// taken back keeps what its earlier request brought.
TEST_F(States, ATakenBackRequestLeavesTheOneThatCameBefore) {
  JournalEntry old = Asked("OLD.ZIP", 10, 0);
  old.time.day = 1;
  JournalEntry came = old;
  came.time = Date(2026, 12, 1, 10, 5, 1);
  came.transport = std::string(kReceived);
  came.place = "OLD.ZIP";
  // The withdrawal of 10:01 cancels the latest request before it, the one of 10:00 on the 25th.
  // The request of the 1st keeps its received line and is the one left.
  const auto s = Track({old, came, Asked("OLD.ZIP", 10, 0), Asked("OLD.ZIP", 10, 1, kWithdrawn)});
  ASSERT_EQ(tracking.requests.size(), 1u);
  EXPECT_EQ(tracking.requests[0].entry.time.day, 1);
  EXPECT_EQ(s.at("OLD.ZIP").state, RequestState::Received);
  EXPECT_EQ(s.at("OLD.ZIP").since, base::LocalSeconds(came.time));
}

// As a real installation has it: a BBS in two networks called at its
// second address (every line names its first), a file binkd had already,
// the current log rotated away, a request file beyond 1 MiB.
TEST_F(States, ABbsInTwoNetworksFilesAlreadyThereAndARotatedLog) {
  std::filesystem::create_directories(dir / "fsx");
  const std::string fsxReq = dir / "fsx/00010064.req";
  const std::string session =
      testsupport::BinkdLine(3, "Jan", "19:41:02", 12345, "addr: 2:5020/1234@fidonet") +
      testsupport::BinkdLine(3, "Jan", "19:41:02", 12345, "addr: 21:1/100@fsxnet") +
      SentLine(3, "Jan", "19:41:03", 12345, fsxReq, kBbs) +
      RcvdLine(3, "Jan", "19:41:04", 12345, "DOOM19S.ZIP", "2:5020/1234@fidonet") +
      testsupport::BinkdLine(3, "Jan", "19:41:05", 12345,
                             "already have FSXNET.ZIP (" + dir / "inb/FSXNET.ZIP" + ", 12345 byte(s))") +
      DoneLine(3, "Jan", "19:41:06", 12345, kBbs, true);
  // logrotate's nocreate: binkd.1, and no binkd until it writes again.
  places.log = dir / "binkd";
  dir.Write("binkd.1", session);
  testsupport::SetChanged(dir / "binkd.1", Date(2027, 1, 3, 19, 41, 7));
  dir.Write("inb/FSXNET.ZIP", "x");
  // The node's own request file, not sent in that session, and long.
  std::string waiting;
  for (int i = 0; waiting.size() < (3u << 19); ++i) waiting += "FILE" + std::to_string(i) + ".ZIP\r\n";
  dir.Write("outb/139c04d2.req", waiting + "NODE.ZIP\r\n");

  const auto fsx = [&](const std::string& name) {
    JournalEntry e = Asked(name, 19, 0, kByOutbound, fsxReq);
    e.time = Date(2027, 1, 3, 19, 0, 0);
    e.address = "21:1/100.0";
    return e;
  };
  JournalEntry node = Asked("NODE.ZIP", 19, 0);
  node.time = Date(2027, 1, 3, 19, 0, 0);
  const auto s = Track({fsx("DOOM19S.ZIP"), fsx("FSXNET.ZIP"), fsx("NOTHERE.ZIP"), node});
  EXPECT_EQ(tracking.notice, "");
  struct Case {
    std::string name;
    RequestState state;
    std::string where;
  };
  const Case cases[] = {
      {"DOOM19S.ZIP", RequestState::Received, ""},
      {"FSXNET.ZIP", RequestState::Received, dir / "inb/FSXNET.ZIP"},
      {"NOTHERE.ZIP", RequestState::Missing, ""},
      // Its request file went in no session: still waiting there.
      {"NODE.ZIP", RequestState::Waiting, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(s.count(c.name), 1u);
    EXPECT_EQ(StateName(s.at(c.name).state), StateName(c.state));
    EXPECT_EQ(s.at(c.name).where, c.where);
  }
}

// Two BBSes send a file of one name: binkd keeps the second under a name
// of its own, and each request's file is the one its BBS sent.
TEST_F(States, AFileBinkdKeptUnderAnotherNameIsWhereItSaid) {
  const std::string other = "2:5020/77@fidonet";
  dir.Write("inb/FILES.ZIP", "from 1234");
  dir.Write("inb/FILES.ZIP.1", "from 77");
  places.log = dir / "binkd";
  dir.Write("binkd",
            RcvdLine(25, "Dec", "10:01:00", 10, "FILES.ZIP", kBbs) +
                DoneLine(25, "Dec", "10:01:01", 10, kBbs, true) +
                testsupport::BinkdLine(25, "Dec", "10:02:00", 11, "FILES.ZIP -> " + dir / "inb/FILES.ZIP.1") +
                RcvdLine(25, "Dec", "10:02:00", 11, "FILES.ZIP", other) +
                DoneLine(25, "Dec", "10:02:01", 11, other, true));
  testsupport::SetChanged(dir / "binkd", Date(2026, 12, 25, 10, 3, 0));
  JournalEntry first = Asked("FILES.ZIP", 10, 0);
  JournalEntry second = Asked("FILES.ZIP", 10, 0, kByOutbound, dir / "outb/139c004d.req");
  second.address = "2:5020/77.0";
  tracking = TrackRequests({first, second}, places);
  ASSERT_EQ(tracking.requests.size(), 2u);
  for (const TrackedRequest& t : tracking.requests) {
    SCOPED_TRACE(t.entry.address);
    EXPECT_EQ(t.state, RequestState::Received);
    EXPECT_EQ(t.where, dir / (t.entry.address == "2:5020/77.0" ? "inb/FILES.ZIP.1" : "inb/FILES.ZIP"));
  }
}

// A name with control bytes is kept in the journal with blanks for them:
// its file is found in the inbound the first time and every time after.
TEST_F(States, AReceivedNameWithControlBytesIsFoundEveryTime) {
  places.log = dir.Write("binkd.log", SentLine(25, "Dec", "10:05:00", 5, req, kBbs) +
                                          RcvdLine(25, "Dec", "10:05:01", 5,
                                                   "A\x01"
                                                   "B.ZIP",
                                                   kBbs) +
                                          DoneLine(25, "Dec", "10:05:02", 5, kBbs, true));
  testsupport::SetChanged(places.log, Date(2026, 12, 25, 10, 6, 0));
  dir.Write(
      "inb/A\x01"
      "B.ZIP",
      "x");
  std::vector<JournalEntry> journal = {Asked("*.ZIP", 10, 0)};
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const auto s = Track(journal);
    ASSERT_EQ(s.at("*.ZIP").state, RequestState::Received);
    EXPECT_EQ(s.at("*.ZIP").where, dir /
                                       "inb/A\x01"
                                       "B.ZIP");
    // Through the journal as it is written and read.
    for (const JournalEntry& e : tracking.settled)
      journal.push_back(*ParseJournalLine(JournalLine(e).substr(0, JournalLine(e).size() - 1)));
  }
}

TEST(RequestMask, DosLikeWithoutCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"PKZ204G.EXE", "pkz204g.exe", true}, {"*.ZIP", "FILE.ZIP", true},  {"*.ZIP", "FILE.ZIP.TXT", false},
      {"F?LE.*", "FILE.TXT", true},         {"F?LE.*", "FLE.TXT", false}, {"*", "", true},
      {"A*B*C", "AXXBYYBC", true},          {"A*B*C", "AXXBYYB", false},  {"NAME", "NAME2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesRequest(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

}  // namespace
}  // namespace request
