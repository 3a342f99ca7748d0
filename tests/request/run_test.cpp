/*
 * Runs a request from queued list lines, a typed request line or both, then checks the traces it
 * leaves: numbered .msg files, log lines, the flag file, the list's markers and the top row. A
 * test fills the fixture's shared state with Lines, picks entries with Queue and calls Create;
 * MessageFiles, Msg and Log then read the results back from the temporary directory. Queue comes
 * after Lines because its numbers point at those lines. Messages are taken apart by fixed offsets:
 * a 190-byte header, then the control lines and the closing CR and NUL.
 */
#include "request/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/stop.h"
#include "fido/address.h"
#include "fido/message.h"
#include "tests/request/request_fixture.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "viewer/reading/linestore.h"
#include "viewer/toprow.h"

namespace request {
namespace {

namespace fs = std::filesystem;
using fido::ParseAddress;
using fido::SerialCounter;
using testsupport::ReadAll;

// Pads with NULs to a fixed header width. The text must not be longer than the width: the
// subtraction is unsigned and would wrap to a huge count.
std::string Field(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), '\0');
}
// Low byte first, as the header stores its numbers: 999 is 3 * 256 + 231 and gives E7 03.
std::string Word(unsigned w) {
  std::string s(1, static_cast<char>(w & 0xFF));
  s += static_cast<char>(w >> 8);
  return s;
}
std::string Kludge(const std::string& text) { return "\x01" + text + "\r"; }
// The length is given because the literal alone would be read only up to its NUL, which has to be
// part of the text.
const std::string kEnd("\r\0", 2);

// Two names of 36 bytes come first, so the subject starts at 72. A field filled to its last byte
// has no NUL and is returned whole.
std::string Subject(const std::string& msg) {
  const std::string f = msg.substr(72, 72);
  return f.substr(0, f.find('\0'));
}
std::string DateField(const std::string& msg) { return msg.substr(144, 20); }
std::string Text(const std::string& msg) { return msg.substr(190); }

// The text's control lines, without the 0x01 and the CR.
std::vector<std::string> Kludges(const std::string& msg) {
  std::vector<std::string> lines;
  const std::string text = Text(msg);
  // Stops at the first byte that is not 0x01, here the CR of kEnd. Each control line must have its
  // own CR, since the next position is counted from it.
  for (std::size_t p = 0; p < text.size() && text[p] == '\x01';) {
    const std::size_t cr = text.find('\r', p);
    lines.push_back(text.substr(p + 1, cr - p - 1));
    p = cr + 1;
  }
  return lines;
}

class Writer : public RequestTest {
 protected:
  void SetUp() override {
    RequestTest::SetUp();
    SetOwnAddress("2:999/1.7");
    settings.NetMail = netMail;
    fs::create_directory(netMail);
    // In the log [[F becomes the name and [[D the description. The three characters of [[F and the
    // ten blanks make a column of 13, so A.ZIP is followed by eight blanks before [0000].
    settings.Picture = "[[F" + std::string(10, ' ') + "[0000] [[D";
    settings.BBSList = dir / "zembrik.frq";
    // Needs BBSList set first. Binding alone creates no file, which the tests that expect no log
    // at all depend on.
    config::BindText(settings.BBSList, log);
    bbs.BbsAddressText = "2:123/45.0";
    bbs.BbsAddress = ParseAddress(bbs.BbsAddressText);
  }

  // Sets the text and the parsed address together, so that control lines and header numbers speak
  // of the same system.
  void SetOwnAddress(const std::string& a) {
    settings.Address = a;
    settings.OwnAddress = ParseAddress(a);
  }

  std::vector<std::string> MessageFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(netMail)) names.push_back(e.path().filename().string());
    // The order of a directory walk is unspecified. Sorting is by text, so 10.msg would come
    // before 2.msg; the tests stay below ten.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Msg(int number) const { return ReadAll(netMail + std::to_string(number) + ".msg"); }
  std::string Log() const { return ReadAll(dir / "zembrik.frq"); }

  // The slash at the end matters: file names are appended to this string directly.
  const std::string netMail = dir / "netmail/";
};

TEST_F(Writer, TheExampleMessageByteByByte) {
  Lines({"A.ZIP 100 [0] Alpha", "B.ZIP 200 []"});
  Queue({1, 2});
  Create();
  ASSERT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  // The header's numbers hold only nodes (45 and 1) and nets (999 and 123). Zone 2 and point 7 are
  // not among them, so the INTL and FMPT lines below carry them.
  const std::string header = Field("Test Operator", 36) + Field("SysOp...", 36) + Field("A.ZIP B.ZIP ", 72) +
                             Field("05 Mar 24  07:08:09", 20) + Word(0) + Word(45) + Word(1) + Word(0) +
                             Word(999) + Word(123) + std::string(8, '\0') + Word(0) + Word(2305) + Word(0);
  ASSERT_EQ(header.size(), 190u);
  const std::string text = Kludge("INTL 2:123/45.0 2:999/1.7") + Kludge("TOPT 0") + Kludge("FMPT 7") +
                           Kludge("MSGID: 2:999/1.7 58656465") + Kludge("PID: ;-) Zembrik  1.08/Test") +
                           Kludge("DESC A.ZIP        Alpha") + kEnd;
  EXPECT_EQ(Msg(2), header + text);

  // B.ZIP has no description and so no DESC line in the message, yet it is logged like A.ZIP.
  EXPECT_EQ(Log(), "A.ZIP        [0000] Alpha\r\nB.ZIP        [0000] \r\n");
  EXPECT_EQ(Stored(1), kRequested + "A.ZIP 100 [0] Alpha");
  EXPECT_EQ(Stored(2), kRequested + "B.ZIP 200 []");
  EXPECT_EQ(list.count, 0);
  // The status line's entry is its own: the request parsed its files once,
  // into the request.
  EXPECT_EQ(entry.FileName, "");
  // What went where, until the next key.
  EXPECT_EQ(screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
            " 1 message for 2:123/45 in NetMail" + std::string(25, ' '));
  // The page was redrawn with the new markers.
  EXPECT_EQ(screen.at(2, 2).attr, palette.CursorRequestedAttr);
  EXPECT_EQ(screen.at(2, 3).attr, palette.RequestedAttr);
  EXPECT_EQ(screen.TextAt(2, 3, 12), "B.ZIP 200 []");
  EXPECT_TRUE(shown.empty());
}

TEST_F(Writer, BatchesOfFourInSlotOrderThenFromTheLast) {
  // Each letter of a subject stands for one file, a for A.ZIP. The first message takes slots 1 to
  // 4 in order, later ones take up to four from the end: of ten files, a b c d go first, then j i
  // h g, then f e.
  struct Case {
    int queued;
    std::vector<std::string> subjects;
  } cases[] = {
      {5, {"a b c d", "e"}},
      {6, {"a b c d", "f e"}},
      {10, {"a b c d", "j i h g", "f e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    // With the old messages gone, numbering starts from 2 again, which the reading loop below
    // counts on.
    for (const std::string& f : MessageFiles()) fs::remove(netMail + f);
    fs::remove(dir / "zembrik.frq");
    std::vector<std::string> lines;
    std::vector<int> numbers;
    for (int i = 0; i < c.queued; ++i) {
      const char letter = static_cast<char>('A' + i);
      lines.push_back(std::string(1, letter) + ".ZIP 1 [] d" + letter);
      numbers.push_back(i + 1);
    }
    Lines(lines);
    Queue(numbers);
    Create();

    std::string expectedLog;
    ASSERT_EQ(MessageFiles().size(), c.subjects.size());
    for (std::size_t m = 0; m < c.subjects.size(); ++m) {
      const std::string msg = Msg(static_cast<int>(m) + 2);  // consecutive numbers from 2
      std::string subject;
      const std::vector<std::string> written = Kludges(msg);
      ASSERT_GE(written.size(), 5u);
      // The five fixed lines (INTL, TOPT, FMPT, MSGID, PID) are copied from the message itself, so
      // the comparison below tests just the DESC lines, their number and their order.
      std::vector<std::string> kludges(written.begin(), written.begin() + 5);
      for (char l : c.subjects[m]) {
        if (l == ' ') continue;
        const std::string name = std::string(1, static_cast<char>(l - 'a' + 'A')) + ".ZIP";
        subject += name + " ";
        kludges.push_back("DESC " + name + std::string(8, ' ') + "d" + static_cast<char>(l - 'a' + 'A'));
        expectedLog += name + std::string(8, ' ') + "[0000] d" + static_cast<char>(l - 'a' + 'A') + "\r\n";
      }
      EXPECT_EQ(Subject(msg), subject);
      EXPECT_EQ(written, kludges);
    }
    EXPECT_EQ(Log(), expectedLog);
    EXPECT_EQ(list.count, 0);
    for (int n : numbers) EXPECT_EQ(Stored(n).substr(0, 1), kRequested) << n;
  }
}

TEST_F(Writer, DescNamesArePaddedTo13) {
  Lines({"ABCDEFGH.ZIP 1 [] twelve", "ABCDEFGHI.ZIP 1 [] thirteen", "NODESC.ZIP 1 []"});
  Queue({1, 2, 3});
  Create();
  const std::vector<std::string> k = Kludges(Msg(2));
  // Five fixed lines and two DESC lines. A name of 12 characters gets one blank; one of 13 fills
  // the column and runs straight into its description.
  ASSERT_EQ(k.size(), 7u);
  EXPECT_EQ(k[5], "DESC ABCDEFGH.ZIP twelve");
  EXPECT_EQ(k[6], "DESC ABCDEFGHI.ZIPthirteen");
  // Three files, three log lines, though only two DESC lines.
  EXPECT_EQ(Log(), "ABCDEFGH.ZIP [0000] twelve\r\nABCDEFGHI.ZIP[0000] thirteen\r\nNODESC.ZIP   [0000] \r\n");
}

TEST_F(Writer, ANulInADescriptionDoesNotCutTheMessage) {
  Lines({std::string("NUL.ZIP 1 [] a\0b", 17), "NEXT.ZIP 2 [] after"});
  Queue({1, 2});
  Create();
  const std::string msg = Msg(2);
  // The search starts at 190 because the header before it is full of NULs.
  EXPECT_EQ(msg.find('\0', 190), msg.size() - 1);  // only the text's end
  const std::vector<std::string> k = Kludges(msg);
  ASSERT_EQ(k.size(), 7u);
  EXPECT_EQ(k[5], "DESC NUL.ZIP      a b");
  EXPECT_EQ(k[6], "DESC NEXT.ZIP     after");
}

TEST_F(Writer, TheRequestLineGetsAMessageOfItsOwn) {
  SetOwnAddress("2:999/1");
  requestLine = "A.ZIP B.ZIP";
  Lines({"X.ARJ 1 [] ex", "Y.ARJ 2 [] why"});
  Queue({1, 2});
  // Every read of the clock is a second and two hundredths later.
  clock = [this] {
    // Hands out the time from before the step, so the first read still gives 07:08:09, the date
    // both messages must carry.
    base::DateTime t = now;
    now.second += 1;
    now.hundredths += 2;
    return t;
  };
  Create();
  ASSERT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  const std::string first = Msg(2), second = Msg(3);
  EXPECT_EQ(Subject(first), "A.ZIP B.ZIP");
  // The typed line has no list entries behind it, so its message has no DESC line and its names
  // stay out of the log. An address without a point gives FMPT 0.
  EXPECT_EQ(Text(first), Kludge("INTL 2:123/45.0 2:999/1") + Kludge("TOPT 0") + Kludge("FMPT 0") +
                             Kludge("MSGID: 2:999/1 58656466") + Kludge("PID: ;-) Zembrik  1.08/Test") +
                             kEnd);
  EXPECT_EQ(Subject(second), "X.ARJ Y.ARJ ");
  const std::vector<std::string> k = Kludges(second);
  ASSERT_EQ(k.size(), 7u);
  EXPECT_EQ(k[2], "FMPT 0");
  EXPECT_EQ(k[5], "DESC X.ARJ        ex");
  EXPECT_EQ(k[6], "DESC Y.ARJ        why");
  // One date text for the call; a serial for each message.
  EXPECT_EQ(DateField(first), DateField(second));
  EXPECT_EQ(DateField(first), Field("05 Mar 24  07:08:09", 20));
  EXPECT_EQ(k[3], "MSGID: 2:999/1 58656467");
  EXPECT_EQ(Log(), "X.ARJ        [0000] ex\r\nY.ARJ        [0000] why\r\n");
  EXPECT_EQ(requestLine, "");
}

// The BBS's password goes with each name of the subjects, never into the
// log; a message holding it is not for everyone to read. A stamp of our
// copy has no place in a message: the files are asked in full.
TEST_F(Writer, ThePasswordOfTheBbsGoesWithEveryNameOfTheSubject) {
  bbs.Password = "pw";
  bbs.PasswordOf = bbs.BbsAddress;
  // B.ZIP brings a password of its own and keeps it; only A.ZIP is given the one of the BBS.
  requestLine = "A.ZIP B.ZIP !own";
  ourCopy = [](std::string_view) -> std::int64_t { return 1700000000; };
  Lines({"X.ARJ 1 [] ex", "Y.ARJ 2 [] why"});
  Queue({1, 2});
  Create();
  ASSERT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Subject(Msg(2)), "A.ZIP !pw B.ZIP !own");
  EXPECT_EQ(Subject(Msg(3)), "X.ARJ !pw Y.ARJ !pw ");
  EXPECT_EQ(Log(), "X.ARJ        [0000] ex\r\nY.ARJ        [0000] why\r\n");
  for (const char* m : {"2.msg", "3.msg"})
    EXPECT_EQ(fs::status(netMail + m).permissions() & fs::perms::others_all, fs::perms::none) << m;
}

TEST_F(Writer, MessagesOfOneMomentGetSerialsOfTheirOwn) {
  requestLine = "R.ZIP";
  Lines({"A.ZIP 1", "B.ZIP 1", "C.ZIP 1", "D.ZIP 1", "E.ZIP 1"});
  Queue({1, 2, 3, 4, 5});
  Create();  // the clock stands still
  // One message for the typed line, one for four files and one for the fifth.
  ASSERT_EQ(MessageFiles().size(), 3u);
  EXPECT_EQ(Kludges(Msg(2))[3], "MSGID: 2:999/1.7 58656465");
  EXPECT_EQ(Kludges(Msg(3))[3], "MSGID: 2:999/1.7 58656466");
  EXPECT_EQ(Kludges(Msg(4))[3], "MSGID: 2:999/1.7 58656467");
}

TEST_F(Writer, SerialsRiseForTheWholeRun) {
  Lines({"A.ZIP 1", "B.ZIP 1"});
  Queue({1});
  Create();
  // The counter has to outlive a call: started afresh from the same clock, it would give the
  // second message the first one's serial.
  Queue({2});
  Create();  // a second G of the same minute, the clock standing still
  EXPECT_EQ(Kludges(Msg(2))[3], "MSGID: 2:999/1.7 58656465");
  EXPECT_EQ(Kludges(Msg(3))[3], "MSGID: 2:999/1.7 58656466");
}

TEST_F(Writer, ControlBytesOfTheListAreBlanksInTheLogAndTheControlLines) {
  // The literal is split after \x01 because the f of "four" is a hex digit and would be read into
  // the escape. In a DESC line a raw CR would end the line early, and a 0x01 would look like the
  // start of a control line.
  Lines({std::string("A.ZIP 1 [] one\ntwo\rthree\x1B[2J\x01"
                     "four") +
         '\0' + "five"});
  Queue({1});
  Create();
  EXPECT_EQ(Log(), std::string("A.ZIP        [0000] one two three [2J four five\r\n"));
  const std::string msg = Msg(2);
  EXPECT_EQ(msg.find('\0', 190), msg.size() - 1);
  const std::vector<std::string> k = Kludges(msg);
  ASSERT_EQ(k.size(), 6u);
  EXPECT_EQ(k[5], "DESC A.ZIP        one two three [2J four five");
  EXPECT_EQ(Text(msg).find('\n'), std::string::npos);
}

// Every name reaches a subject: what does not fit one goes into the next.
TEST_F(Writer, NoNameIsLostPastTheRoomOfASubject) {
  // With .ZIP each name has 20 characters, 21 with its blank: three take 63, and a fourth would
  // need 84, more than the 72-byte field.
  const std::string n20a(16, 'a'), n20b(16, 'b'), n20c(16, 'c'), n20d(16, 'd');
  // Splits fall between words, and the blanks there are dropped: 40 + 1 + 30 characters still fit,
  // the 20 z's move on. A word starting with ! or + moves with its name: after 60 x's FILES alone
  // would fit at 66, but " !secret" makes it 74, so both go to the next subject.
  struct Case {
    std::string what;
    std::string requestLine;
    std::vector<std::string> lines;  // all queued, in this order
    std::vector<std::string> subjects;
  } cases[] = {
      {"a request line that fits is kept as it is",
       std::string(fido::kMaxSubject, 'r'),
       {},
       {std::string(fido::kMaxSubject, 'r')}},
      {"a long request line goes into two messages",
       std::string(40, 'x') + " " + std::string(30, 'y') + "  " + std::string(20, 'z'),
       {},
       {std::string(40, 'x') + " " + std::string(30, 'y'), std::string(20, 'z')}},
      {"one word longer than a subject stands alone, cut",
       "A.ZIP " + std::string(80, 'w') + " B.ZIP",
       {},
       {"A.ZIP", std::string(fido::kMaxSubject, 'w'), "B.ZIP"}},
      // A password or stamp stays in the subject of its name.
      {"a password is never split from its name",
       std::string(60, 'x') + " FILES !secret",
       {},
       {std::string(60, 'x'), "FILES !secret"}},
      {"an update stamp is never split from its name",
       std::string(50, 'x') + " NODELIST.* +1700000000",
       {},
       {std::string(50, 'x'), "NODELIST.* +1700000000"}},
      {"four long names: three to a message, then the fourth",
       "",
       {n20a + ".ZIP 1", n20b + ".ZIP 1", n20c + ".ZIP 1", n20d + ".ZIP 1"},
       {n20a + ".ZIP " + n20b + ".ZIP " + n20c + ".ZIP ", n20d + ".ZIP "}},
      {"short names stay four to a message",
       "",
       {"ABCDEFGH.ZIP 1", "BCDEFGHI.ZIP 1", "CDEFGHIJ.ZIP 1", "DEFGHIJK.ZIP 1"},
       {"ABCDEFGH.ZIP BCDEFGHI.ZIP CDEFGHIJ.ZIP DEFGHIJK.ZIP "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& f : MessageFiles()) fs::remove(netMail + f);
    requestLine = c.requestLine;
    Lines(c.lines);
    std::vector<int> numbers;
    for (std::size_t i = 0; i < c.lines.size(); ++i) numbers.push_back(static_cast<int>(i) + 1);
    Queue(numbers);
    Create();
    std::vector<std::string> subjects;
    for (std::size_t m = 0; m < MessageFiles().size(); ++m)
      subjects.push_back(Subject(Msg(static_cast<int>(m) + 2)));
    EXPECT_EQ(subjects, c.subjects);
    EXPECT_EQ(list.count, 0);
  }
}

TEST_F(Writer, WithoutAnAddressOfTheBbsNothingIsWritten) {
  settings.Flag = dir / "flag";
  bbs.BbsAddressText.clear();
  bbs.BbsAddress = {};
  requestLine = "R.ZIP";
  Lines({"A.ZIP 1 [] a", "B.ZIP 1 [] b"});
  Queue({1, 2});
  Create();
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_FALSE(fs::exists(dir / "flag"));
  // Queue, markers and request line stay as they were, so the same request can be made again once
  // an address is typed in.
  EXPECT_EQ(Stored(1), kQueued + "A.ZIP 1 [] a");
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(requestLine, "R.ZIP");
  EXPECT_EQ(screen.TextAt(1, 1, 54), " No BBS address: type it in the request dialog (Enter)");
}

// Only an address that is all zeros reaches nobody: a net's host (node
// 0, as a BBS list's Aka may name it) gets its request.
TEST_F(Writer, OnlyTheAddressOfNothingIsRefused) {
  const struct {
    const char* address;
    bool written;
  } cases[] = {{"2:5020/0", true}, {"2:5020/1", true}, {"0:0/0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    for (const std::string& name : MessageFiles()) fs::remove(netMail + name);
    bbs.BbsAddressText = c.address;
    bbs.BbsAddress = ParseAddress(c.address);
    // Set anew for each address, because a request that was written empties the line.
    requestLine = "R.ZIP";
    Create();
    EXPECT_EQ(MessageFiles().size(), c.written ? 1u : 0u);
  }
}

TEST_F(Writer, ALongSubjectIsCutAlone) {
  requestLine = std::string(80, 'r');
  Create();
  EXPECT_EQ(Subject(Msg(2)), std::string(fido::kMaxSubject, 'r'));
  EXPECT_EQ(Kludges(Msg(2)).size(), 5u);
}

TEST_F(Writer, NothingToRequestWritesNothing) {
  settings.Flag = dir / "flag";
  Lines({"A.ZIP 1"});
  // A line is in the list but not queued, and the request line is empty.
  Create();
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_FALSE(fs::exists(dir / "flag"));
}

TEST_F(Writer, TheFlagFileOncePerCallThatWrote) {
  settings.Flag = dir / "flag";
  Lines({"A.ZIP 1", "B.ZIP 1", "C.ZIP 1", "D.ZIP 1", "E.ZIP 1"});
  Queue({1, 2, 3, 4, 5});
  now = {2024, 3, 5, 14, 5, 9, 42};
  Create();
  EXPECT_EQ(MessageFiles().size(), 2u);
  // Two messages but a single line: the flag belongs to the call, not to the message.
  EXPECT_EQ(ReadAll(dir / "flag"), "14:05:09 - Ruvud NetMail - create Zembrik 1.08/Test");
}

TEST_F(Writer, NoFlagFileWithoutTheSetting) {
  Lines({"A.ZIP 1"});
  Queue({1});
  Create();
  EXPECT_EQ(MessageFiles().size(), 1u);
  // Counting the directory's entries finds a stray file under any name.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
            3);  // swap, netmail, log
}

TEST_F(Writer, NumbersFollowWhatTheDirectoryHolds) {
  dir.Write("netmail/5.MSG", "old");
  Lines({"A.ZIP 1", "B.ZIP 1", "C.ZIP 1", "D.ZIP 1", "E.ZIP 1"});
  Queue({1, 2, 3, 4, 5});
  Create();
  // The next number follows the highest one present, whatever the case of its extension; the free
  // numbers below 5 are not filled.
  EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"5.MSG", "6.msg", "7.msg"}));
  EXPECT_EQ(ReadAll(netMail + "5.MSG"), "old");
}

// A NetMail directory that cannot take the message refuses the request:
// the bell and the cause on the top row, nothing written, marked or
// logged, and the run goes on.
TEST_F(Writer, AMissingNetMailDirectoryRefusesBeforeAnythingChanges) {
  settings.NetMail = dir / "missing/";
  settings.Flag = dir / "flag";
  ui::ScriptedTerminal term;
  terminal = &term;
  Lines({"A.ZIP 1 [] a", "B.ZIP 1 [] b"});
  Queue({1, 2});
  EXPECT_NO_THROW(Create());
  EXPECT_EQ(term.bells, 1);
  // The place cut at its start to fit the row.
  const std::string top = screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
  EXPECT_EQ(top.rfind(" No such file or directory: ", 0), 0u) << top;
  EXPECT_NE(top.find("/missing/2.msg"), std::string::npos) << top;
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_FALSE(fs::exists(dir / "flag"));
  // Still marked as queued: the message must be written before markers or log are touched, or a
  // failure here would lose the request.
  EXPECT_EQ(Stored(1), kQueued + "A.ZIP 1 [] a");
  EXPECT_EQ(list.count, 2);
}

TEST_F(Writer, ALogThatCannotBeCreatedDoesNotStopTheRequest) {
  config::BindText(dir / "missing/zembrik.frq", log);
  settings.Flag = dir / "flag";
  Lines({"A.ZIP 1 [] a", "B.ZIP 1 [] b"});
  Queue({1, 2});
  Create();
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(Kludges(Msg(2)).size(), 7u);
  // One complaint for each of the two files, while the message, the markers and the flag go ahead.
  EXPECT_EQ(shown, std::vector<std::string>(2, "Not greate " + dir / "missing/zembrik.frq"));
  EXPECT_EQ(Stored(2), kRequested + "B.ZIP 1 [] b");
  EXPECT_TRUE(fs::exists(dir / "flag"));
}

}  // namespace
}  // namespace request
