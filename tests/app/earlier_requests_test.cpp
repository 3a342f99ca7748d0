// Files requested in an earlier run, as the viewer shows them: their
// colours, their state on the top row, Space on a file that came, and the
// window of the BBS's requests with Enter and Del.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "base/text.h"

#include "request/journal.h"
#include "request/netmail.h"
#include "request/outbound.h"
#include "tests/app/session_fixture.h"
#include "tests/support/lists.h"
#include "tests/support/logfiles.h"
#include "viewer/toprow.h"

namespace app {
namespace {

using ui::Key;
namespace sc = ui::scan;

class EarlierRequests : public RequestSession {
 protected:
  void SetUp() override {
    RequestSession::SetUp();
    s.journalPath = dir / "state/zembrik/requests";
    std::filesystem::create_directories(dir / "outb");
    std::filesystem::create_directories(dir / "inb");
    s.settings.Inbound = dir / "inb";
    req = dir / "outb/139c04d2.req";
    poll = dir / "outb/139c04d2.flo";
    dir.Write("outb/139c04d2.req", "WAIT.ZIP\r\n");
    dir.Write("outb/139c04d2.flo", "");
    dir.Write("inb/GOT.ZIP", "x");
    testsupport::SetChanged(dir / "inb/GOT.ZIP", testsupport::Date(2024, 3, 4, 12, 0, 0));
    ASSERT_EQ(request::AppendJournal(s.journalPath, {Asked("GOT.ZIP", 4, 9), Asked("WAIT.ZIP", 5, 10)}), "");
    Start("WAIT.ZIP 100 [0] d\r\nGOT.ZIP 200 [0] d\r\nNEW.ZIP 300 [0] d\r\n");
  }

  request::JournalEntry Asked(const std::string& name, int day, int hour) {
    request::JournalEntry e;
    e.time = testsupport::Date(2024, 3, day, hour, 0, 0);
    e.address = "2:5020/1234.0";
    e.name = name;
    e.transport = std::string(request::kByOutbound);
    e.place = req;
    e.poll = poll;
    return e;
  }
  // Line `n` marked, the dialog opened with `keys` in it and left, then G
  // into the outbound: the request file, and the dialog's line of updates.
  std::string AskedThroughTheDialog(int n, const std::vector<Key>& keys) {
    s.settings.Outbound = dir / "outb";
    std::filesystem::remove(req);
    term.onRead = [this](const ui::Screen& sc) {
      if (sc.windowCount() > 1) dialogLine = sc.TextAt(5, 8, 70);
    };
    std::vector<Key> all(static_cast<std::size_t>(n - 1), Key::Ext(sc::Down));
    // The first Space on a file that came only says so.
    all.insert(all.end(), n == 2 ? 2 : 1, Key::Char(' '));
    all.push_back(Key::Char(ui::chr::Enter));
    all.insert(all.end(), keys.begin(), keys.end());
    all.insert(all.end(), {Key::Char(ui::chr::Esc), Key::Char('G')});
    Run(all);
    return testsupport::ReadAll(req);
  }
  std::string dialogLine;

  std::uint8_t RowAttr(int textRow) const { return s.screen.at(2, textRow + 1).attr; }
  std::string TopRow() const { return s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth); }

  std::string req, poll;
};

TEST_F(EarlierRequests, LinesHaveTheirColoursAndTheTopRowTheState) {
  const ui::Palette& p = s.palette;
  EXPECT_EQ(RowAttr(1), p.CursorWaitingAttr);
  EXPECT_EQ(RowAttr(2), p.ReceivedAttr);
  EXPECT_EQ(RowAttr(3), p.TextAttr);
  EXPECT_NE(TopRow().find("WAIT.ZIP"), std::string::npos);
  EXPECT_NE(TopRow().find("waiting 05.03.2024"), std::string::npos);
  Run({Key::Ext(sc::Down)});
  EXPECT_EQ(RowAttr(1), p.WaitingAttr);
  EXPECT_EQ(RowAttr(2), p.CursorReceivedAttr);
  EXPECT_NE(TopRow().find("received 04.03.2024"), std::string::npos);
  // The next line was never requested: no state of another line stays.
  Run({Key::Ext(sc::Down)});
  EXPECT_EQ(TopRow().find("received"), std::string::npos);
}

TEST_F(EarlierRequests, SpaceOnAFileThatCameSaysSoOnceThenMarks) {
  Run({Key::Ext(sc::Down), Key::Char(' ')});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_NE(TopRow().find("GOT.ZIP came 04.03.2024"), std::string::npos);
  Run({Key::Char(' ')});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.requestList.count, 1);
}

// A marked file that came and is still in the inbound is asked only if the
// BBS's copy is newer than ours; the dialog says so, and F3 asks it in full.
// A file we do not have gets no line and is asked in full.
TEST_F(EarlierRequests, AFileWeHaveIsAskedAsAnUpdate) {
  struct stat st;
  ASSERT_EQ(::stat((dir / "inb/GOT.ZIP").c_str(), &st), 0);
  EXPECT_EQ(AskedThroughTheDialog(2, {}), "GOT.ZIP +" + std::to_string(st.st_mtime) + "\r\n");
  EXPECT_EQ(dialogLine, base::PaddedTo("1 marked file we have: asked only if newer (F3: in full)", 70));
}

TEST_F(EarlierRequests, F3AsksAFileWeHaveInFull) {
  EXPECT_EQ(AskedThroughTheDialog(2, {Key::Ext(sc::F3)}), "GOT.ZIP\r\n");
  EXPECT_EQ(dialogLine, base::PaddedTo("1 marked file we have: asked in full (F3: only if newer)", 70));
}

TEST_F(EarlierRequests, AFileWeDoNotHaveIsAskedInFull) {
  EXPECT_EQ(AskedThroughTheDialog(3, {}), "NEW.ZIP\r\n");
  EXPECT_EQ(dialogLine, std::string(70, ' '));
}

// A message's subject has no room for an update stamp: by NetMail a file
// we have is asked in full, and the dialog offers nothing else.
TEST_F(EarlierRequests, ByNetMailAFileWeHaveIsAskedInFull) {
  ASSERT_TRUE(s.settings.Outbound.empty());
  bool dialog = false, offered = false;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.TextAt(4, 15, 26) != " Ctrl-Enter for create FRQ") return;
    dialog = true;
    offered = offered || sc.TextAt(5, 8, 70).find("we have") != std::string::npos;
  };
  Run({Key::Ext(sc::Down), Key::Char(' '), Key::Char(' '), Key::Char(ui::chr::Enter),
       Key::Char(ui::chr::Esc)});
  EXPECT_EQ(s.requestList.count, 1);
  EXPECT_TRUE(dialog);
  EXPECT_FALSE(offered);
}

TEST_F(EarlierRequests, WindowSaysWhereAFileIsAndTakesAWaitingOneBack) {
  // Newest first: WAIT.ZIP, then GOT.ZIP. Del on the received one rings.
  Run({Key::Char('r'), Key::Ext(sc::Down), Key::Char(ui::chr::Enter), Key::Char(ui::chr::Esc)});
  EXPECT_EQ(TopRow().substr(0, (dir / "inb/GOT.ZIP").size()), dir / "inb/GOT.ZIP");
  Run({Key::Char('r'), Key::Ext(sc::Down), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  EXPECT_EQ(term.bells, 1);
  EXPECT_TRUE(std::filesystem::exists(req));

  Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  EXPECT_NE(TopRow().find("WAIT.ZIP taken out"), std::string::npos);
  // The request file held nothing else: it goes, with the poll made for it.
  EXPECT_FALSE(std::filesystem::exists(req));
  EXPECT_FALSE(std::filesystem::exists(poll));
  EXPECT_FALSE(std::filesystem::exists(dir / "outb/139c04d2.bsy"));
  EXPECT_EQ(RowAttr(1), s.palette.CursorAttr);
  const request::JournalRead j = request::ReadJournal(s.journalPath);
  ASSERT_EQ(j.entries.size(), 3u);
  EXPECT_EQ(j.entries[2].transport, request::kWithdrawn);
}

// The window of requests takes the rows the terminal has, at each size.
TEST_F(EarlierRequests, TheWindowFollowsTheTerminalsRowsWhenResized) {
  std::vector<request::JournalEntry> more;
  for (int i = 1; i <= 28; ++i) more.push_back(Asked(testsupport::Numbered("N", 100 + i, ".ZIP"), 1, 1));
  ASSERT_EQ(request::AppendJournal(s.journalPath, more), "");
  struct Seen {
    int bottom;          // the row of the window's lower left corner
    std::string lowest;  // the item on its last row
    std::uint8_t attr;   // of that row
  };
  std::vector<Seen> seen;
  int last = 0;
  term.onRead = [&](const ui::Screen& sc) {
    if (sc.windowCount() < 2 || (sc.resizes() == last && !seen.empty())) return;
    last = sc.resizes();
    int bottom = 3;
    while (bottom < sc.rows() && sc.at(3, bottom).ch != ui::kFrame[4]) ++bottom;
    seen.push_back({bottom, sc.TextAt(4, bottom - 1, 30), sc.at(10, bottom - 1).attr});
  };
  term.Push(Key::Char('R'));
  term.Resize(60, 132);
  term.Resize(24, 80);
  for (int i = 0; i < 29; ++i) term.Push(Key::Ext(sc::Down));
  term.Resize(25, 80);
  Run({Key::Char(ui::chr::Esc)});
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].bottom, 24);  // 22 of the 30 at 80 x 25
  EXPECT_EQ(seen[1].bottom, 33);  // all 30
  EXPECT_EQ(seen[2].bottom, 23);  // 20 at 80 x 24
  // Moved to the last, which stays on view at the next size.
  EXPECT_EQ(seen[3].bottom, 24);
  EXPECT_EQ(seen[3].attr, s.palette.HeaderAttr) << seen[3].lowest;
  EXPECT_EQ(s.screen.windowCount(), 1);
}

// The mailer works while the program runs: R shows what it has done since
// the start, not the states the program began with.
TEST_F(EarlierRequests, TheWindowShowsWhatTheMailerDidSinceTheStart) {
  std::filesystem::remove(req);
  dir.Write("inb/WAIT.ZIP", "x");
  testsupport::SetChanged(dir / "inb/WAIT.ZIP", testsupport::Date(2024, 3, 5, 11, 0, 0));
  std::vector<std::string> rows;  // the window's first row at each key
  term.onRead = [&rows](const ui::Screen& sc) { rows.push_back(sc.TextAt(5, 3, 60)); };
  Run({Key::Char('R'), Key::Char(ui::chr::Esc)});
  ASSERT_GE(rows.size(), 2u);
  const std::string& row = rows[1];
  EXPECT_NE(row.find("WAIT.ZIP       received 05.03.2024"), std::string::npos) << row;
  // The line's own colour follows too.
  EXPECT_EQ(RowAttr(1), s.palette.CursorReceivedAttr);
}

// Enter or Del on a request they cannot act on rings and says why, in
// place of the notice of an earlier key.
TEST_F(EarlierRequests, WhatEnterAndDelCannotDoIsSaid) {
  request::JournalEntry net = Asked("NET.ZIP", 6, 9);
  net.transport = std::string(request::kByNetMail);
  std::filesystem::create_directories(dir / "netmail");
  net.place = dir.Write("netmail/5.msg", "x");
  net.poll.clear();
  // Older ones the mailer has sent: one in a session that ended well.
  request::JournalEntry sent = Asked("SENT.ZIP", 3, 9), miss = Asked("MISS.ZIP", 2, 9);
  sent.place = miss.place = dir / "outb/gone.req";
  request::JournalEntry none = miss;
  none.time.hour = 10;
  none.transport = std::string(request::kMissing);
  ASSERT_EQ(request::AppendJournal(s.journalPath, {net, sent, miss, none}), "");
  // Newest first: NET.ZIP, WAIT.ZIP, GOT.ZIP, SENT.ZIP, MISS.ZIP.
  struct Case {
    int downs;
    Key key;
    const char* said;
    const char* also = "";  // further on the row
  };
  const Case cases[] = {
      {0, Key::Ext(sc::Del), " NET.ZIP went by NetMail: delete ...", "/netmail/5.msg "},
      {2, Key::Ext(sc::Del), " GOT.ZIP is received: only a waiting one goes back"},
      {1, Key::Char(ui::chr::Enter), " WAIT.ZIP has not come: it is waiting"},
      {3, Key::Char(ui::chr::Enter), " SENT.ZIP has not come: it is sent"},
      {4, Key::Char(ui::chr::Enter), " MISS.ZIP has not come: it is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    viewer::Viewer v = s.viewer();
    viewer::ShowNotice(v, " an earlier notice");
    const int bells = term.bells;
    std::vector<Key> keys{Key::Char('R')};
    keys.insert(keys.end(), c.downs, Key::Ext(sc::Down));
    keys.push_back(c.key);
    keys.push_back(Key::Char(ui::chr::Esc));
    Run(keys);
    EXPECT_EQ(term.bells, bells + 1);
    EXPECT_EQ(TopRow().substr(0, std::string(c.said).size()), c.said) << TopRow();
    EXPECT_NE(TopRow().find(c.also), std::string::npos) << TopRow();
  }
  EXPECT_EQ(testsupport::ReadAll(req), "WAIT.ZIP\r\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "netmail/5.msg"));
}

// A group other than our own that a file of ours may be given, if any.
std::optional<gid_t> AnotherGroup() {
  if (::geteuid() == 0) return ::getegid() + 1;
  gid_t groups[64];
  const int n = ::getgroups(64, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != ::getegid()) return groups[i];
  return std::nullopt;
}

TEST_F(EarlierRequests, TakingBackKeepsTheOtherNamesAndAPollWithContent) {
  dir.Write("outb/139c04d2.req", "OTHER.ZIP !pw\r\nWAIT.ZIP\r\n");
  dir.Write("outb/139c04d2.flo", "^/tmp/file\r\n");
  // Readable by the mailer's group only, as binkd running as its own user needs.
  const std::optional<gid_t> group = AnotherGroup();
  if (group) {
    ASSERT_EQ(::chown(req.c_str(), static_cast<uid_t>(-1), *group), 0);
  }
  ASSERT_EQ(::chmod(req.c_str(), 0640), 0);
  s.history.Reload();
  Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  EXPECT_EQ(testsupport::ReadAll(req), "OTHER.ZIP !pw\r\n");
  EXPECT_TRUE(std::filesystem::exists(poll));
  struct stat st;
  ASSERT_EQ(::stat(req.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (group) {
    EXPECT_EQ(st.st_gid, *group);
  }
  // While the mailer holds the node nothing changes.
  dir.Write("outb/139c04d2.req", "WAIT.ZIP\r\n");
  dir.Write("outb/139C04D2.CSY", "1");
  ASSERT_EQ(request::AppendJournal(s.journalPath, {Asked("WAIT.ZIP", 5, 11)}), "");
  s.busyWait = std::chrono::milliseconds(0);
  s.history.Reload();
  Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  EXPECT_EQ(testsupport::ReadAll(req), "WAIT.ZIP\r\n");
  EXPECT_NE(TopRow().find("busy"), std::string::npos) << TopRow();
}

// A request file beyond 1 MiB is read and rewritten in blocks; a file left
// beside it by an earlier rewrite that was cut short is in no one's way;
// the rewritten file keeps its mode for the mailer's group.
TEST_F(EarlierRequests, TakingBackFromALongRequestFileWithALeftoverBesideIt) {
  std::string others;
  for (int i = 0; others.size() < (3u << 19); ++i) others += "FILE" + std::to_string(i) + ".ZIP\r\n";
  dir.Write("outb/139c04d2.req", others + "WAIT.ZIP\r\nLAST.ZIP\r\n");
  ASSERT_EQ(::chmod(req.c_str(), 0664), 0);
  dir.Write("outb/139c04d2.req.zembrik-new", "left by a run cut short");
  s.history.Reload();
  Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  EXPECT_NE(TopRow().find("WAIT.ZIP taken out"), std::string::npos) << TopRow();
  EXPECT_EQ(testsupport::ReadAll(req), others + "LAST.ZIP\r\n");
  struct stat st;
  ASSERT_EQ(::stat(req.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  // Nothing of ours is left beside it.
  std::size_t beside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "outb"))
    beside += e.path().filename().string().starts_with("139c04d2.req.");
  EXPECT_EQ(beside, 1u);
}

// The last name taken out takes the poll made for it, never one that
// lists files to send.
TEST_F(EarlierRequests, TakingBackTheLastNameKeepsAPollThatListsFiles) {
  dir.Write("outb/139c04d2.flo", "^/tmp/file\r\n");
  Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  EXPECT_NE(TopRow().find("WAIT.ZIP taken out"), std::string::npos) << TopRow();
  EXPECT_FALSE(std::filesystem::exists(req));
  EXPECT_EQ(testsupport::ReadAll(poll), "^/tmp/file\r\n");
}

// Del takes the node's lock as a request does: the mailer's .bsy or .csy
// in any letter case holds it, one older than binkd's kill-old-bsy is
// removed and the name taken out.
TEST_F(EarlierRequests, TakingBackFollowsTheRulesOfTheMailersLock) {
  struct Case {
    const char* lock;
    bool old;
    bool killOldBsy;
    bool takenOut;
  };
  const Case cases[] = {
      {"139c04d2.bsy", true, true, true},    // stale: removed
      {"139C04D2.CSY", true, true, true},    // stale while calling too
      {"139C04D2.BSY", false, true, false},  // fresh: the mailer's
      {"139C04D2.CSY", false, true, false},
      {"139c04d2.bsy", true, false, false},  // no kill-old-bsy: never stale
  };
  s.busyWait = std::chrono::milliseconds(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + (c.old ? " old" : " fresh") + (c.killOldBsy ? "" : " kept"));
    dir.Write("outb/139c04d2.req", "WAIT.ZIP\r\n");
    dir.Write(std::string("outb/") + c.lock, "1");
    if (c.old)
      testsupport::SetChanged(dir / (std::string("outb/") + c.lock), testsupport::Date(2024, 3, 1, 0, 0, 0));
    s.binkd.reset();
    if (c.killOldBsy) {
      s.binkd.emplace();
      s.binkd->killOldBsy = std::chrono::hours(12);
    }
    ASSERT_EQ(request::AppendJournal(s.journalPath, {Asked("WAIT.ZIP", 6, 11)}), "");
    s.history.Reload();
    Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
    if (c.takenOut) {
      EXPECT_NE(TopRow().find("WAIT.ZIP taken out"), std::string::npos) << TopRow();
      EXPECT_FALSE(std::filesystem::exists(req));
      EXPECT_FALSE(std::filesystem::exists(dir / (std::string("outb/") + c.lock)));
      EXPECT_FALSE(std::filesystem::exists(dir / "outb/139c04d2.bsy"));
    } else {
      EXPECT_NE(TopRow().find("busy"), std::string::npos) << TopRow();
      EXPECT_EQ(testsupport::ReadAll(req), "WAIT.ZIP\r\n");
      EXPECT_TRUE(std::filesystem::exists(dir / (std::string("outb/") + c.lock)));
    }
    std::filesystem::remove(dir / (std::string("outb/") + c.lock));
  }
}

// A file taken back is no longer requested in this run: its line loses
// the mark, and Space queues it again.
TEST_F(EarlierRequests, AFileTakenBackCanBeMarkedAgain) {
  s.settings.Outbound = dir / "outb";
  Run({Key::Ext(sc::Down), Key::Ext(sc::Down), Key::Char(' '), Key::Char('G')});
  ASSERT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 3)), viewer::Marker::Requested);
  Run({Key::Char('R'), Key::Ext(sc::Del), Key::Char(ui::chr::Esc)});
  ASSERT_NE(TopRow().find("NEW.ZIP taken out"), std::string::npos) << TopRow();
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 3), "NEW.ZIP 300 [0] d");
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 1)), viewer::Marker::None);
  Run({Key::Char(' ')});
  EXPECT_EQ(s.requestList.count, 1);
  EXPECT_EQ(viewer::MarkerOf(viewer::ReadStoredLine(*s.store, 3)), viewer::Marker::Queued);
}

TEST_F(EarlierRequests, AJournalOthersCanWriteIsRefusedWithANotice) {
  ASSERT_EQ(::chmod(s.journalPath.c_str(), 0666), 0);
  FollowEarlierRequests(s);
  EXPECT_TRUE(s.history.requests().empty());
  EXPECT_NE(s.history.notice().find("others can write"), std::string::npos);
  EXPECT_EQ(RowAttr(1), s.palette.CursorAttr);
}

// Refused with its own cause: another user's journal, written by no one
// else, is not one "others can write".
TEST_F(EarlierRequests, AJournalOfAnotherUserIsRefusedAsTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_EQ(::chmod(s.journalPath.c_str(), 0600), 0);
  ASSERT_EQ(::chown(s.journalPath.c_str(), 65534, 65534), 0);
  FollowEarlierRequests(s);
  EXPECT_TRUE(s.history.requests().empty());
  EXPECT_NE(s.history.notice().find("another user's file"), std::string::npos) << s.history.notice();
  EXPECT_EQ(s.history.notice().find("others can write"), std::string::npos) << s.history.notice();
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Every name G sends goes into the journal, by either transport, without
// its password; the window and the colours know it at once.
TEST_F(EarlierRequests, EveryNameRequestedGoesIntoTheJournal) {
  struct Case {
    bool outbound;
    std::string placeEnd;
    int line;  // the line marked
    std::string name;
  };
  for (const Case& c : {Case{true, "139c04d2.req", 3, "NEW.ZIP"}, Case{false, ".msg", 1, "WAIT.ZIP"}}) {
    SCOPED_TRACE(c.placeEnd);
    s.settings.Outbound = c.outbound ? dir / "outb" : "";
    s.requestLine = "FILES !secret";
    std::filesystem::remove(s.journalPath);
    std::vector<Key> keys(static_cast<std::size_t>(c.line - 1), Key::Ext(sc::Down));
    keys.push_back(Key::Char(' '));
    keys.push_back(Key::Char('G'));
    Run(keys);
    const request::JournalRead j = request::ReadJournal(s.journalPath);
    ASSERT_EQ(j.entries.size(), 2u);
    EXPECT_EQ(testsupport::ReadAll(s.journalPath).find("secret"), std::string::npos);
    std::vector<std::string> names;
    for (const request::JournalEntry& e : j.entries) {
      names.push_back(e.name);
      EXPECT_EQ(e.transport, c.outbound ? request::kByOutbound : request::kByNetMail);
      EXPECT_TRUE(e.place.ends_with(c.placeEnd)) << e.place;
      EXPECT_EQ(e.address, "2:5020/1234.0");
      EXPECT_EQ(e.time.hour, 14);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"FILES", c.name}));
    EXPECT_EQ(s.history.Find("FILES")->entry.transport,
              c.outbound ? request::kByOutbound : request::kByNetMail);
    Run({Key::Ext(sc::Up), Key::Ext(sc::Up), Key::Ext(sc::Up)});
  }
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// A journal that cannot be written loses no request: it goes out, and the
// top row says it is not in the journal.
TEST_F(EarlierRequests, AJournalThatCannotBeWrittenIsSaidAndTheRequestGoes) {
  dir.Write("blocked", "a file where the journal's directory would be");
  s.journalPath = dir / "blocked/requests";
  s.settings.Outbound = dir / "outb";
  Run({Key::Ext(sc::Down), Key::Ext(sc::Down), Key::Char(' '), Key::Char('G')});
  EXPECT_NE(testsupport::ReadAll(req).find("NEW.ZIP"), std::string::npos);
  EXPECT_NE(TopRow().find("not in the journal"), std::string::npos) << TopRow();
  // However long the place, the cause is read at the notice's end.
  EXPECT_NE(TopRow().find("quests: Not a directory "), std::string::npos) << TopRow();
  EXPECT_EQ(s.requestList.count, 0);
}

}  // namespace
}  // namespace app

namespace app {
namespace {

// Places relative to the current directory (a program started as
// ../build/zembrik) go into the journal whole: read from another
// directory, the request is still found waiting.
TEST_F(EarlierRequests, TheJournalNamesThePlacesFromAnywhere) {
  EnterDir();
  struct Case {
    const char* outbound;  // empty: NetMail
    std::string place, poll;
  };
  const Case cases[] = {
      {"outb", dir / "outb/139c04d2.req", dir / "outb/139c04d2.flo"},
      {"", dir / "netmail/2.msg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.place);
    std::filesystem::remove(s.journalPath);
    std::filesystem::remove(dir / "outb/139c04d2.flo");
    s.settings.Outbound = c.outbound;
    s.settings.NetMail = "netmail/";
    s.requestLine = "NEWS.TXT";
    Run({Key::Char('G')});
    const request::JournalRead j = request::ReadJournal(s.journalPath);
    ASSERT_EQ(j.entries.size(), 1u);
    EXPECT_EQ(j.entries[0].place, c.place);
    EXPECT_EQ(j.entries[0].poll, c.poll);
  }
}

// binkd's log that cannot be read is said at start with its cause, on the
// row beside the totals, however long its place.
TEST(EarlierRequestsStart, ALogNotReadIsSaidWithItsCause) {
  CaseSession cs;
  const std::string journal = cs.dir / "state/requests";
  request::JournalEntry e;
  e.time = testsupport::Date(2024, 3, 5, 10, 0, 0);
  e.address = "2:5020/1234.0";
  e.name = "WAIT.ZIP";
  e.transport = std::string(request::kByOutbound);
  e.place = cs.dir / "139c04d2.req";
  ASSERT_EQ(request::AppendJournal(journal, {e}), "");
  // A directory where the log should be: the deepest place a test can give.
  const std::string log = cs.dir / "var/log/binkd/a/rather/long/way/down/to/binkd";
  std::filesystem::create_directories(log);
  cs.s.journalPath = journal;
  cs.s.binkd.emplace();
  cs.s.binkd->log = log;
  cs.s.bbs.BbsAddressText = "2:5020/1234";
  cs.s.bbs.BbsAddress = fido::ParseAddress("2:5020/1234");
  ASSERT_EQ(cs.Start("WAIT.ZIP 1 d\r\n"), "");
  const std::string top = cs.s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
  EXPECT_TRUE(top.starts_with("binkd's log ")) << top;
  EXPECT_NE(top.find("binkd: not a regular file "), std::string::npos) << top;
}

}  // namespace
}  // namespace app
