/*
 * Pins down the stored form of a FidoNet message and the way a new one gets its number and file.
 * The header tests fix the date text, the serial, the attribute word and each byte offset; later
 * tests plant files built with BuildMsgHeader, so the directory code reads back the same layout.
 * Storing takes two steps: PendingMessage::Begin opens a hidden file, and Finish gives it the next
 * free number. Filesystem tests work in a TempDir of their own and mostly compare its listing, so
 * a leftover shows. Umask, current directory and size limits belong to the process, so they are
 * restored or changed in a child.
 */
#include "fido/message.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/stop.h"
#include "tests/support/tempdir.h"

namespace fido {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TempDir;

// Hidden names are listed too, since directory_iterator leaves out only "." and "..". The set
// makes comparisons independent of the order in which the directory yields its entries.
std::set<std::string> Names(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  return names;
}

// Reads two bytes, the least significant first: 0x34 0x12 gives 0x1234. Each byte goes through
// unsigned char because a plain char may be signed, and a byte such as 0xFF would then spread ones
// over the whole word. Both offset and offset + 1 must lie inside the string.
std::uint16_t WordAt(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// A stored message of 190 header bytes whose reply-to word is `mark`.
std::string WithReplyTo(std::uint16_t mark) {
  MsgHeader h;
  h.ReplyTo = mark;
  // The length 2 is needed to keep the NUL, at which a plain C string would end. The whole file
  // has 192 bytes, and the mark sits at offset 184.
  return BuildMsgHeader(h) + std::string("\r\0", 2);
}

// Nine characters of date, two blanks and eight of time make 19, which with a NUL fill the
// header's 20-byte date field. The year keeps two digits, so 2000 gives "00", and the hundredths
// do not appear.
TEST(MsgDateTest, DayMonthYearAndTimeInNineteenCharacters) {
  struct Case {
    base::DateTime at;
    std::string text;
  } cases[] = {
      {{2024, 3, 5, 7, 8, 9, 42}, "05 Mar 24  07:08:09"},
      {{2000, 1, 1, 0, 0, 5, 0}, "01 Jan 00  00:00:05"},
      {{1996, 12, 31, 23, 59, 59, 99}, "31 Dec 96  23:59:59"},
      {{2005, 10, 17, 12, 30, 0, 0}, "17 Oct 05  12:30:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MsgDate(c.at), c.text);
    EXPECT_EQ(MsgDate(c.at).size(), 19u);
  }
}

TEST(MsgSerialTest, PackedDateThenTimeValue) {
  // The high half is the date: (2024 - 1980) * 512 + 3 * 32 + 5 = 22629, hex 5865. The low half is
  // 7 * 3600 + 8 * 60 = 25680 plus 42 / 2 = 21, together 25701, hex 6465.
  EXPECT_EQ(SerialText(MsgSerialValue({2024, 3, 5, 7, 8, 9, 42})), "58656465");
  // The whole seconds do not count; odd hundredths halve down.
  EXPECT_EQ(SerialText(MsgSerialValue({2024, 3, 5, 7, 8, 59, 43})), "58656465");
  // The smallest date still gives a value: year 0, month 1 and day 1 pack to 32 + 1 = 33, hex 21.
  // The text is padded with zeros to eight digits.
  EXPECT_EQ(SerialText(MsgSerialValue({1980, 1, 1, 0, 0, 0, 0})), "00210000");
  // From 18:12 on the time value wraps: 18*3600 + 13*60 = 65580.
  EXPECT_EQ(SerialText(MsgSerialValue({1980, 1, 1, 18, 13, 0, 0})), "0021002C");
}

// The words combine as bits: Pvt 1, Crsh 2 and Hold 512 give 515, and "Pvt Pvt" stays 1 because a
// bit is set, not added. An unknown word adds nothing, and a comma does not separate, so "Pvt,Loc"
// is one unknown word. All fifteen names give 64511, hex FBFF, with only bit 0x0400 left without a
// name.
TEST(ParseAttributesTest, NamesOfAnyCaseBetweenBlanksAndTabs) {
  struct Case {
    std::string attrib;
    std::uint16_t word;
  } cases[] = {
      {"pvt  crsh\tHOLD", 515},
      {"Direct", 0},
      {"Pvt Loc FReq", 2305},
      {"", 0},
      {" \t ", 0},
      {"Pvt Pvt", 1},
      {"Pvt,Loc", 0},
      {"k/s urq", 32896},
      {"Pvt Crsh Rcvd Sent Attch Trnst Orphn K/S Loc Hold FReq RRQ CPT ARQ URQ", 64511},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseAttributes(c.attrib), c.word) << c.attrib;
}

TEST(MsgHeaderTest, FieldsAtTheirOffsets) {
  MsgHeader h;
  // One character more than the 36-byte field holds with its NUL is enough to show the cut: 35
  // letters survive. The subject is cut the same way at kMaxSubject, 71 in a field of 72 bytes.
  h.FromName = std::string(40, 'f');
  h.ToName = "SysOp...";
  h.Subject = std::string(80, 's');
  h.Date = "01 Jan 00  00:00:05";
  h.TimesRead = 1;
  h.DestNode = 0x1234;
  h.OrigNode = 2;
  h.Cost = 3;
  h.OrigNet = 999;
  h.DestNet = 123;
  h.ReplyTo = 4;
  h.Attribute = 2305;
  h.NextReply = 5;
  const std::string b = BuildMsgHeader(h);
  ASSERT_EQ(b.size(), 190u);
  EXPECT_EQ(b.substr(0, 36), std::string(35, 'f') + std::string(1, '\0'));
  EXPECT_EQ(b.substr(36, 36), "SysOp..." + std::string(28, '\0'));
  EXPECT_EQ(b.substr(72, 72), std::string(kMaxSubject, 's') + std::string(1, '\0'));
  EXPECT_EQ(b.substr(144, 20), "01 Jan 00  00:00:05" + std::string(1, '\0'));
  // The order in the file, from offset 164 in steps of two: times read, destination node, origin
  // node, cost, origin net, destination net. It differs from the order of the assignments above,
  // and distinct values make a swap of two fields show.
  const std::uint16_t words[] = {1, 0x1234, 2, 3, 999, 123};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(WordAt(b, 164 + 2 * i), words[i]) << i;
  EXPECT_EQ(b.substr(176, 8), std::string(8, '\0'));
  EXPECT_EQ(WordAt(b, 184), 4);
  EXPECT_EQ(WordAt(b, 186), 2305);
  EXPECT_EQ(WordAt(b, 188), 5);
  EXPECT_EQ(b[166], '\x34');  // least significant byte first
}

// Five letters get 14 blanks before them to fill 19 places, and 25 letters are cut to the first
// 19. In both cases byte 20 stays NUL.
TEST(MsgHeaderTest, AShortDateStandsRightAligned) {
  MsgHeader h;
  h.Date = "short";
  EXPECT_EQ(BuildMsgHeader(h).substr(144, 20), std::string(14, ' ') + "short" + std::string(1, '\0'));
  h.Date = std::string(25, 'd');
  EXPECT_EQ(BuildMsgHeader(h).substr(144, 20), std::string(19, 'd') + std::string(1, '\0'));
}

// A tosser that packed a message and kept it sets Sent; whatever has no
// header to read is not taken for sent.
TEST(SendingOfTest, TheSentBitOfTheAttributeWord) {
  const TempDir dir;
  MsgHeader unsent, sent;
  // With every other bit set, a test of the wrong bit would report this message as sent.
  unsent.Attribute = 0xFFF7;  // every bit but Sent
  sent.Attribute = 0x0008;
  dir.Write("1.msg", BuildMsgHeader(unsent) + std::string("\r\0", 2));
  dir.Write("2.msg", BuildMsgHeader(sent) + std::string("\r\0", 2));
  // The attribute word takes bytes 186 and 187, so 187 bytes hold only its first half. The Sent
  // bit is in that half, yet the answer has to be Unreadable: a partial word is not judged.
  dir.Write("3.msg", BuildMsgHeader(sent).substr(0, 187));  // cut inside the word
  fs::create_directory(dir.path() / "4.msg");
  // With no writer on the FIFO, a plain blocking open for reading would hang the test here. A
  // directory counts as Gone, like a missing name, while a FIFO is Unreadable.
  ASSERT_EQ(::mkfifo((dir / "5.msg").c_str(), 0600), 0);
  const struct {
    const char* name;
    MsgSending sending;
  } cases[] = {
      {"1.msg", MsgSending::Unsent}, {"2.msg", MsgSending::Sent},       {"3.msg", MsgSending::Unreadable},
      {"4.msg", MsgSending::Gone},   {"5.msg", MsgSending::Unreadable}, {"6.msg", MsgSending::Gone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(SendingOf(dir / c.name)), static_cast<int>(c.sending));
  }
}

TEST(MsgDirPrefixTest, ASlashUnlessEmptyOrThere) {
  EXPECT_EQ(MsgDirPrefix(""), "");
  EXPECT_EQ(MsgDirPrefix("/fido/netmail"), "/fido/netmail/");
  EXPECT_EQ(MsgDirPrefix("/fido/netmail/"), "/fido/netmail/");
  // A long Linux path stays whole.
  const std::string deep = "/" + std::string(120, 'n') + "/";
  EXPECT_EQ(MsgDirPrefix(deep), deep);
}

// What a numbering case puts into the directory.
struct Entry {
  // An entry that names no bytes gets "x", too short to be a header, so it can carry no highwater
  // mark.
  enum Kind { File, Dir, DanglingLink, Fifo, LinkToFile } kind = File;
  std::string name;
  std::string bytes = "x";
};

struct NumberingCase {
  std::string what;
  std::vector<Entry> entries;
  // What HighestMsgNumber reports before the write. It need not be one less than newFile, as a
  // clash moves the new message further on.
  std::uint16_t highest;
  std::string newFile;
};

// Returns void because ASSERT_EQ needs that of the function it stands in. A LinkToFile also leaves
// a file "target", whose name has no .msg ending and so does not disturb the numbering; a
// DanglingLink points at "nowhere", which has to stay absent.
void Make(const TempDir& dir, const Entry& e) {
  const std::string path = dir / e.name;
  switch (e.kind) {
    case Entry::File: dir.Write(e.name, e.bytes); break;
    case Entry::Dir: fs::create_directory(path); break;
    case Entry::DanglingLink: fs::create_symlink(dir / "nowhere", path); break;
    case Entry::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
    case Entry::LinkToFile:
      dir.Write("target", e.bytes);
      fs::create_symlink(dir / "target", path);
      break;
  }
}

// The highest number starts at 1, so an empty directory gets 2.msg. File names count up to 32767
// only: 40000.MSG beside 5.MSG gives 5. A taken name moves the new message on: with 32767.msg and
// 32768.msg there the highest is 32767, 32768 clashes, and 32769.msg is written. The reply-to word
// of 1.msg, the highwater mark, can raise the highest but not lower it.
TEST(NumberingTest, TheNextFreeNumberAfterTheHighest) {
  const NumberingCase cases[] = {
      {"1, 7, 12", {{Entry::File, "1.MSG"}, {Entry::File, "7.MSG"}, {Entry::File, "12.MSG"}}, 12, "13.msg"},
      {"empty", {}, 1, "2.msg"},
      {"README.MSG only", {{Entry::File, "README.MSG"}}, 1, "2.msg"},
      {"40000 beside 5", {{Entry::File, "40000.MSG"}, {Entry::File, "5.MSG"}}, 5, "6.msg"},
      {"0012", {{Entry::File, "0012.MSG"}}, 12, "13.msg"},
      {"directory 9.MSG", {{Entry::Dir, "9.MSG"}, {Entry::File, "3.msg"}}, 3, "4.msg"},
      {"any letter case", {{Entry::File, "8.Msg"}, {Entry::File, "4.msg"}}, 8, "9.msg"},
      {"other endings", {{Entry::File, "70.txt"}, {Entry::File, "71.msgx"}, {Entry::File, "72"}}, 1, "2.msg"},
      {"hex by the number rule", {{Entry::File, "$A.msg"}}, 10, "11.msg"},
      {"a zero", {{Entry::File, "0.msg"}}, 1, "2.msg"},
      {"highwater mark above the files",
       {{Entry::File, "1.msg", WithReplyTo(20)}, {Entry::File, "5.msg"}},
       20,
       "21.msg"},
      {"highwater mark below the files",
       {{Entry::File, "1.msg", WithReplyTo(3)}, {Entry::File, "9.msg"}},
       9,
       "10.msg"},
      {"highwater mark in 1.MSG, counted as the others",
       {{Entry::File, "1.MSG", WithReplyTo(20)}, {Entry::File, "5.msg"}},
       20,
       "21.msg"},
      {"a short 1.msg holds no mark", {{Entry::File, "1.msg", "tiny"}}, 1, "2.msg"},
      {"a FIFO named 1.msg", {{Entry::Fifo, "1.msg"}}, 1, "2.msg"},
      // A planted link is not opened: its target's mark does not count.
      {"1.msg a link to a file with a mark", {{Entry::LinkToFile, "1.msg", WithReplyTo(20)}}, 1, "2.msg"},
      {"clash with a directory", {{Entry::File, "12.msg"}, {Entry::Dir, "13.msg"}}, 12, "14.msg"},
      {"clash with a dangling link",
       {{Entry::File, "12.msg"}, {Entry::DanglingLink, "13.msg"}},
       12,
       "14.msg"},
      {"at the signed limit", {{Entry::File, "32767.msg"}}, 32767, "32768.msg"},
      {"past the signed limit", {{Entry::File, "32767.msg"}, {Entry::File, "32768.msg"}}, 32767, "32769.msg"},
  };
  for (const NumberingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const Entry& e : c.entries) Make(dir, e);
    // Taken before the write, so that the only difference allowed afterwards is the one new name.
    const std::set<std::string> before = Names(dir);
    const std::string netMail = dir.path().string() + "/";
    EXPECT_EQ(HighestMsgNumber(netMail), c.highest);
    const std::string written = PendingMessage::Begin(netMail).Finish("new message");
    EXPECT_EQ(written, dir / c.newFile);
    EXPECT_EQ(ReadAll(written), "new message");
    std::set<std::string> after = before;
    after.insert(c.newFile);
    EXPECT_EQ(Names(dir), after);  // nothing replaced, nothing left over
    for (const Entry& e : c.entries)
      if (e.kind == Entry::File) {
        EXPECT_EQ(ReadAll(dir / e.name), e.bytes) << e.name;
      }
    EXPECT_FALSE(fs::exists(dir / "nowhere"));  // never written through a link
  }
}

TEST(NumberingTest, AMissingDirectoryCountsNothing) {
  TempDir dir;
  EXPECT_EQ(HighestMsgNumber(dir / "missing/"), 1);
}

TEST(NumberingTest, AnEmptySettingMeansTheCurrentDirectory) {
  TempDir dir;
  dir.Write("6.msg", "x");
  const fs::path here = fs::current_path();
  fs::current_path(dir.path());
  // These checks are EXPECT, not ASSERT, so a failed one still reaches the line that restores the
  // current directory for the tests after it. With an empty setting the returned name has no
  // directory part.
  EXPECT_EQ(HighestMsgNumber(""), 6);
  EXPECT_EQ(PendingMessage::Begin("").Finish("m"), "7.msg");
  fs::current_path(here);
  EXPECT_EQ(ReadAll(dir / "7.msg"), "m");
}

TEST(PendingMessageTest, WrittenUnderAHiddenNameUntilFinished) {
  TempDir dir;
  PendingMessage m = PendingMessage::Begin(dir.path().string());
  const std::set<std::string> during = Names(dir);
  // Begin has already created the file, so trouble with the directory shows before any text is
  // written. The leading dot and the missing .msg ending keep a half-written message from passing
  // for a numbered one.
  ASSERT_EQ(during.size(), 1u);
  const std::string hidden = *during.begin();
  EXPECT_EQ(hidden[0], '.');
  EXPECT_FALSE(hidden.ends_with(".msg"));
  EXPECT_EQ(m.Finish(std::string("abc\0", 4)), dir / "2.msg");
  EXPECT_EQ(Names(dir), std::set<std::string>{"2.msg"});
  EXPECT_EQ(ReadAll(dir / "2.msg"), std::string("abc\0", 4));
}

TEST(PendingMessageTest, DroppedUnfinishedLeavesNothing) {
  TempDir dir;
  { PendingMessage m = PendingMessage::Begin(dir.path().string()); }
  EXPECT_TRUE(Names(dir).empty());
}

// The umask's mode; in a group-writable directory (a tosser of its
// group) writable by the group whatever the umask.
TEST(PendingMessageTest, TheModeFollowsTheUmaskAndAGroupWritableDirectory) {
  // The base mode is 0666 less the umask: 027 gives 0640. A group-writable directory adds read and
  // write for the group, so 0775 with umask 022 turns 0644 into 0664, and 02775 with 077 turns
  // 0600 into 0660.
  const struct {
    mode_t dir, umask, file;
  } cases[] = {
      {0755, 027, 0640}, {0755, 002, 0664}, {0775, 022, 0664}, {02775, 077, 0660}, {0700, 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.dir << " umask " << c.umask);
    TempDir dir;
    // Set by chmod because the umask does not touch its mode, whereas it would cut the mode of a
    // newly made directory.
    ASSERT_EQ(::chmod(dir.path().c_str(), c.dir), 0);
    const mode_t old = ::umask(c.umask);
    const std::string name = PendingMessage::Begin(dir.path().string()).Finish("m");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.file);
  }
}

TEST(PendingMessageTest, AMissingDirectoryStopsWithItsError) {
  TempDir dir;
  try {
    PendingMessage::Begin(dir / "missing/");
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& e) {
    // The stop names the message that would have been written: a missing directory counts as
    // highest 1, so the file is 2.msg.
    EXPECT_EQ(e.file, dir / "missing/2.msg");
    EXPECT_EQ(e.error, ENOENT);
  }
  EXPECT_TRUE(Names(dir).empty());
}

TEST(PendingMessageTest, NumbersEndAt65535) {
  TempDir dir;
  // The mark may exceed the 32767 that bounds file names. The number after 65535 does not fit 16
  // bits, so Begin itself stops.
  dir.Write("1.msg", WithReplyTo(65535));
  try {
    PendingMessage::Begin(dir.path().string());
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& e) {
    EXPECT_EQ(e.error, EOVERFLOW);
  }
  // The last number taken already: the stop comes at the clash.
  dir.Write("1.msg", WithReplyTo(65534));
  dir.Write("65535.msg", "old");
  PendingMessage m = PendingMessage::Begin(dir.path().string());
  EXPECT_THROW(m.Finish("new"), base::IoErrorStop);
  // m is still alive here, so the hidden file was removed by the failing Finish and not by the
  // destructor.
  EXPECT_EQ(Names(dir), (std::set<std::string>{"1.msg", "65535.msg"}));
  EXPECT_EQ(ReadAll(dir / "65535.msg"), "old");
}

TEST(PlaceWithoutReplacingTest, EveryWayNamesTheFileOrRefusesAClash) {
  for (Placing way : {Placing::Rename, Placing::Link, Placing::Reserve}) {
    SCOPED_TRACE(static_cast<int>(way));
    TempDir dir;
    const std::string from = dir.Write(".new", "new"), to = dir / "2.msg";
    dir.Write("3.msg", "old");
    // The clash comes first on purpose: the refusal must leave the source file in place, as the
    // next call places that same file.
    EXPECT_EQ(PlaceWithoutReplacing(from, dir / "3.msg", way), EEXIST);
    EXPECT_EQ(ReadAll(dir / "3.msg"), "old");
    EXPECT_EQ(PlaceWithoutReplacing(from, to, way), 0);
    EXPECT_EQ(ReadAll(to), "new");
    // Whichever way is used, the source name has to be gone; a hard link alone would leave both
    // names.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"2.msg", "3.msg"}));
  }
}

// Writes a message bigger than a file size limit allows; the stop's
// error number, 1 when the stop names another file, 0 without a stop.
int WriteAboveTheSizeLimit(const std::string& netMail) {
  // Unless ignored, SIGXFSZ would kill the process at the limit; ignored, it lets the write fail
  // with EFBIG, which is the path under test.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = 100;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  try {
    PendingMessage::Begin(netMail).Finish(std::string(4096, 'x'));
  } catch (const base::IoErrorStop& e) {
    return e.file == netMail + "/2.msg" ? e.error : 1;
  }
  return 0;
}

TEST(PendingMessageTest, AWriteErrorRemovesTheFileAndStops) {
  TempDir dir;
  const std::string netMail = dir.path().string();
  // Runs in a child because a lowered hard limit cannot be raised again without privilege and
  // would bind the later tests. The error number travels back as the exit code.
  EXPECT_EXIT(::_exit(WriteAboveTheSizeLimit(netMail)), testing::ExitedWithCode(EFBIG), "");
  EXPECT_TRUE(Names(dir).empty());
}

}  // namespace
}  // namespace fido
