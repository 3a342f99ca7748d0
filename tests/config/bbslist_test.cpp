/*
 * Checks how an entry of the BBS list is found and read, from the small steps up to the whole.
 * Mask matching, keyword lookup in one line and the limits of a KeywordLine are tried directly;
 * the later tests write a list to disk and run ReadBbsList on it. That call takes its starting
 * values from CurrentBbs and Settings and writes its results back into them, so the tests fill
 * both beforehand and then look at what changed and what stayed. An entry is chosen by a mask of
 * the viewed file's name or, when a sender is given, by address.
 */
#include "config/bbslist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "tests/config/temp_dir.h"

namespace config {
namespace {

using testing::DosLines;
using testing::Messages;
using testing::TempDir;
namespace fs = std::filesystem;

// An entry holding a NUL byte and a byte 0xFF in the name.
std::string OddEntry() {
  // The length comes from sizeof less the closing NUL, because building the string from the bare
  // pointer would stop at the NUL inside the name. The blank after \xFF ends the escape.
  static constexpr char kEntry[] = "FILES.TXT Name J\0e\xFF Aka 2:1/1\r\n";
  return std::string(kEntry, sizeof kEntry - 1);
}

struct MaskCase {
  const char* mask;  // as written in the list
  const char* name;
  bool match;
};

TEST(MatchFileMaskTest, DosMasksOnWholeNames) {
  const MaskCase cases[] = {
      {"FILES.TXT", "FILES.TXT", true},
      {"files.txt", "FILES.TXT", true},
      {"*.TXT", "FILES.TXT", true},
      {"F?LES.TXT", "FILES.TXT", true},
      {"FILE?.TXT", "FILES.TXT", true},
      {"??????.TXT", "FILES.TXT", true},
      {"*.*", "FILES.TXT", true},
      {"FILES", "FILES.TXT", false},
      {"*", "FILES.TXT", false},
      {"*.ZIP", "FILES.TXT", false},
      {"FILE?.TXT", "FILE.TXT", true},
      {"A*B.TXT", "AXYZ.TXT", true},
      {"*.*", "C:\\LISTS\\FILES.TXT", false},
      {"C:\\LISTS\\FILES.TXT", "C:\\LISTS\\FILES.TXT", true},
      {"*.*", "/SRV/LISTS/FILES.TXT", false},
      // Further corners of the same rules.
      {"FILES.TXT", "FILES.TX", false},
      {"FILES.TX?", "FILES.TX", true},
      {"FILES.T*", "FILES.TXT", true},
      {"FILES.TXTX", "FILES.TXT", true},  // the extension counts 3 characters
      {"FILES.TXT", "FILES.TXTX", true},
      {"*", "FILES", true},
      {"F*.TXT", "FI.TXT", true},
      {"F*.TXT", "GI.TXT", false},
      {"????????.???", "A.B", true},
      {"FILES.TXT", "FILEZ.TXT", false},
      {"LONGNAME1.TXT", "LONGNAME1.TXT", true},
      {"LONGNAME.TXT", "LONGNAME1.TXT", false},
      {"*.TXT", "LONGNAME1.TXT", false},
      {"", "FILES.TXT", false},
      {"", "", true},
      {"FILES.", "FILES", true},
      {"FILES.TXT", "FILES   .TXT", true},  // a base is padded with blanks
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " against " + c.name);
    // The mask is folded to upper case by the caller. The names in the table are upper case
    // already, so these rows say nothing about folding a name.
    EXPECT_EQ(MatchFileMask(c.name, base::FoldUpper(c.mask)), c.match);
  }
}

// An empty value stands both for a keyword that is absent and for one with nothing after it;
// KeywordValue does not tell them apart.
struct ValueCase {
  const char* line;
  const char* keyword;
  const char* value;
};

// The keyword is looked for as letters, not as a whole word, and the rest of the word it was found
// in is passed over. In "Name Makarov Aka 2:123/45" the first "aka" lies inside Makarov; after
// "rov" comes the stop word Aka, so the value is empty. "Nameless Bob" gives Bob in the same way.
// BBSList is not among the stop words set below, so it stays inside the value of Name, yet it can
// still be asked for.
TEST(KeywordValueTest, ReadsValuesUpToTheNextStopWord) {
  const ValueCase cases[] = {
      {"FILES.TXT   Name John   Doe  Aka 2:123/45", "Name", "John Doe"},
      {"FILES.TXT Name John BBSList C:\\LOG\\JOHN.FRQ Aka 2:123/45", "Name",
       "John BBSList C:\\LOG\\JOHN.FRQ"},
      {"FILES.TXT Name John BBSList C:\\LOG\\JOHN.FRQ Aka 2:123/45", "BBSList", "C:\\LOG\\JOHN.FRQ"},
      {"FILES.TXT Name John BBSList C:\\LOG\\JOHN.FRQ Aka 2:123/45", "AKA", "2:123/45"},
      {"NAMES.TXT Name John Aka 2:123/45", "Name", ""},
      {"FILES.TXT Name Makarov Aka 2:123/45", "AKA", ""},
      {"FILES.TXT Aka: 2:123/45", "AKA", "2:123/45"},
      {"FILES.TXT Nameless Bob Aka 1:2/3", "Name", "Bob"},
      {"FILES.TXT\tName\tJohn\t\tDoe\tCps\t960", "Name", "John Doe"},
      {"FILES.TXT\tName\tJohn\t\tDoe\tCps\t960", "CPS", "960"},
      {"files.txt NAME john doe cps 300", "Name", "john doe"},
      {"FILES.TXT Name John CPS 960", "cps", "960"},
      {"FILES.TXT Name John", "Aka", ""},
      {"FILES.TXT Name", "Name", ""},
      {"FILES.TXT Name Aka 2:5/6", "Name", ""},
      {"FILES.TXT Aka 2:5/6 Name John Doe", "Aka", "2:5/6"},
      {"FILES.TXT Name John \x01 Doe", "Name", "John Doe"},  // trimmed before the next word
      {"", "Name", ""},
      {"FILES.TXT Name John", "", ""},
  };
  KeywordLine record;
  // The literal is split before "Aka" because A is a hexadecimal digit and would be taken into the
  // \xFF escape.
  SetKeywords(record,
              "cps\xFFName\xFF"
              "Aka");
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.keyword);
    // The keywords are set once and the line is replaced for each case, so this also shows that a
    // new line leaves nothing of the old one behind.
    SetKeywordLine(record, c.line);
    EXPECT_EQ(KeywordValue(record, c.keyword), c.value);
  }
}

TEST(SetKeywordsTest, KeepsTenWordsOfTwentyCharacters) {
  KeywordLine record;
  std::string list = "ThisKeywordIsFarTooLongToKeep";
  // Two separators in a row must not make an empty word. With the long word in front the list
  // holds 15 words, so w0 to w8 fill the remaining nine places and w9 to w13 are dropped.
  for (int i = 0; i < 14; ++i) list += "\xFF\xFFw" + std::to_string(i);
  SetKeywords(record, list);
  // Stops the test if the size is wrong, since the checks below index up to element 9.
  ASSERT_EQ(record.keywords.size(), KeywordLine::kMaxKeywords);
  // The first 20 of the 29 letters, folded to lower case.
  EXPECT_EQ(record.keywords[0], "thiskeywordisfartool");
  EXPECT_EQ(record.keywords[1], "w0");
  EXPECT_EQ(record.keywords[9], "w8");
}

TEST(SetKeywordLineTest, LongLineStaysWithinATextOfItsSize) {
  KeywordLine record;
  // 301 characters go in, and tabs could widen the line further; the limit has to hold for the
  // stored line, whatever becomes of the tabs.
  SetKeywordLine(record, std::string(300, '\t') + "x");
  EXPECT_LE(record.line.size(), 255u);
}

// What ReadBbsList leaves behind, starting from the state the
// configuration step gives it.
struct ListResult {
  CurrentBbs bbs;
  Settings settings;
  bool addressFound = false;
  std::vector<std::string> messages;
};

// Cps and BBSList get values that most entries here do not use, so a test can tell a field that
// was left alone from one that was written. The result is returned by value and holds its own copy
// of the message lines.
ListResult ReadList(const std::string& bytes, std::string_view viewed) {
  TempDir tmp;
  ListResult r;
  r.bbs.Cps = 300;
  r.settings.BBSList = "/opt/fido/zembrik.frq";
  Messages messages;
  ReadBbsList(tmp.Write("Zembrik.Lst", bytes), viewed, r.bbs, r.settings, r.addressFound, messages.sink());
  r.messages = messages.lines;
  return r;
}

// The third line has another name and is passed over; "files.*" in lower case matches, and the
// "*.TXT" line after it would match too but must change nothing.
TEST(ReadBbsListTest, FirstMatchingEntryWins) {
  // The fourth line is made of two literals with no comma between them. The trailing comment has
  // to be cut before Cps is read, or "960 ; main line" would not be a number.
  ListResult r = ReadList(DosLines({
                              ";",
                              "; known boards",
                              "OTHER.TXT Name Wrong One Aka 9:9/9 Cps 1",
                              "files.* BBSList /var/log/john.frq Name John Doe Aka 2:123/45.6 Cps 960"
                              " ; main line",
                              "*.TXT Name Second Aka 3:3/3 Cps 2",
                          }),
                          "files.txt");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.bbs.FromList);
  EXPECT_TRUE(r.addressFound);
  EXPECT_EQ(r.bbs.ToName, "John Doe");
  EXPECT_EQ(r.bbs.BbsAddressText, "2:123/45.6");
  EXPECT_EQ(r.bbs.BbsAddress, (fido::FidoAddress{2, 123, 45, 6}));
  EXPECT_EQ(r.bbs.Cps, 960);
  EXPECT_EQ(r.settings.BBSList, "/var/log/john.frq");
}

// The bundled example list is what a user copies and follows: every
// value of its entries reads, the line speed too.
TEST(ReadBbsListTest, TheBundledExampleListReadsWhole) {
  struct Case {
    const char* viewed;
    const char* toName;
    const char* address;
    std::uint16_t cps;
    const char* log;  // at the end of the log's place
  };
  const Case cases[] = {
      {"FILES.TXT", "Sergey Volkov", "2:5020/1234", 1600, "/opt/fido/zembrik.frq"},
      {"ALLFILES.ZIP", "Olga Kim", "2:463/77", 960, "/examples/olga.frq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewed);
    ListResult r;
    r.bbs.Cps = 300;
    r.settings.BBSList = "/opt/fido/zembrik.frq";
    Messages messages;
    // ZEMBRIK_SOURCE_DIR is a string literal given by the build and joined to the path at compile
    // time, so the test does not depend on the working directory.
    ReadBbsList(ZEMBRIK_SOURCE_DIR "/examples/zembrik.lst", c.viewed, r.bbs, r.settings, r.addressFound,
                messages.sink());
    EXPECT_TRUE(messages.lines.empty());
    EXPECT_TRUE(r.bbs.FromList);
    EXPECT_EQ(r.bbs.ToName, c.toName);
    EXPECT_EQ(r.bbs.BbsAddressText, c.address);
    EXPECT_EQ(r.bbs.Cps, c.cps);
    // Only the end is compared, because a relative log lands beside the list and its full path
    // depends on where the sources lie. The path is printed on failure.
    EXPECT_TRUE(r.settings.BBSList.ends_with(c.log)) << r.settings.BBSList;
  }
}

// A matched entry counts as found even when it has no address or its values do not read. A Cps
// that is no number leaves the 300 from ReadList in place, while 0 is a number and is taken; $3C0
// is 3*256 + 12*16 = 960. A ";" cuts the line even with no blank before it.
TEST(ReadBbsListTest, EntryFieldsEvenWhenMissingOrUnreadable) {
  struct Case {
    const char* entry;
    const char* toName;
    const char* addressText;
    std::uint16_t cps;
    const char* bbsList;
  };
  const Case cases[] = {
      {"FILES.TXT Cps fast", "", "", 300, "/opt/fido/zembrik.frq"},
      {"FILES.TXT Cps 0", "", "", 0, "/opt/fido/zembrik.frq"},
      {"FILES.TXT Cps $3C0", "", "", 960, "/opt/fido/zembrik.frq"},
      {"FILES.TXT Name Joe", "Joe", "", 300, "/opt/fido/zembrik.frq"},
      {"FILES.TXT BBSList", "", "", 300, "/opt/fido/zembrik.frq"},
      // "BBSList" does not end the value of "Cps", which then does not read.
      {"FILES.TXT Cps 960 BBSList /x.frq", "", "", 300, "/x.frq"},
      {"FILES.TXT Aka 2:5/6;Name Cut", "", "2:5/6", 300, "/opt/fido/zembrik.frq"},
      {"FILES.TXT;Name Cut", "", "", 300, "/opt/fido/zembrik.frq"},
      {"\t  FILES.TXT Name Indented", "Indented", "", 300, "/opt/fido/zembrik.frq"},
      {"FILES.TXT\tName Tabbed", "Tabbed", "", 300, "/opt/fido/zembrik.frq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ListResult r = ReadList(DosLines({c.entry}), "files.txt");
    EXPECT_TRUE(r.bbs.FromList);
    // The flag is set by the match itself: most of these entries have no Aka.
    EXPECT_TRUE(r.addressFound);
    EXPECT_EQ(r.bbs.ToName, c.toName);
    EXPECT_EQ(r.bbs.BbsAddressText, c.addressText);
    // The expected address comes from the parser, so an entry without Aka must give what an empty
    // text parses to.
    EXPECT_EQ(r.bbs.BbsAddress, fido::ParseAddress(c.addressText));
    EXPECT_EQ(r.bbs.Cps, c.cps);
    EXPECT_EQ(r.settings.BBSList, c.bbsList);
  }
}

TEST(ReadBbsListTest, NoMatchLeavesTheBbsAsItWas) {
  // The passes here are another name, an empty line, the right name behind a comment sign with and
  // without a blank, and the right base with another extension.
  ListResult r = ReadList(DosLines({"OTHER.TXT Name X Aka 1:1/1", "", "; FILES.TXT Name Y",
                                    ";FILES.TXT Name Z", "FILES.ZIP Name W"}),
                          "files.txt");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(r.bbs.FromList);
  EXPECT_FALSE(r.addressFound);
  EXPECT_EQ(r.bbs.ToName, "SysOp...");
  EXPECT_EQ(r.bbs.BbsAddressText, "");
  EXPECT_EQ(r.bbs.BbsAddress, (fido::FidoAddress{0, 0, 0, 0}));
  EXPECT_EQ(r.bbs.Cps, 300);
  EXPECT_EQ(r.settings.BBSList, "/opt/fido/zembrik.frq");
}

// The text is set before the call and no entry matches, yet BbsAddress has to follow from it. The
// parsing therefore must not depend on a match; the missing point becomes 0.
TEST(ReadBbsListTest, AddressIsParsedFromItsTextMatchedOrNot) {
  TempDir tmp;
  CurrentBbs bbs;
  bbs.BbsAddressText = "2:5020/1042";
  Settings settings;
  bool found = false;
  Messages messages;
  ReadBbsList(tmp.Write("Zembrik.Lst", DosLines({"OTHER.TXT Aka 1:1/1"})), "files.txt", bbs, settings, found,
              messages.sink());
  EXPECT_EQ(bbs.BbsAddress, (fido::FidoAddress{2, 5020, 1042, 0}));
}

// A mask without a "/" names the file wherever it lies; a mask with one
// is matched against the name as typed.
TEST(ReadBbsListTest, ViewedNameMatchesByItsOwnNameOrAsTyped) {
  struct Case {
    const char* mask;
    const char* viewed;
    bool fromList;
  };
  // With no "/" in the mask the last part of the path decides, so a directory called files.txt
  // does not match. With one, the whole typed name must match: "lists/files.txt" does not fit
  // "/srv/lists/files.txt", although the path ends that way.
  const Case cases[] = {
      {"FILES.TXT", "files.txt", true},
      {"FILES.TXT", "FILES.TXT", true},
      {"FILES.TXT", "Files.Txt", true},
      {"FILES.TXT", "lists/files.txt", true},
      {"FILES.TXT", "./files.txt", true},
      {"FILES.TXT", "/srv/lists/FILES.TXT", true},
      {"FILES.TXT", "/srv/files.txt/OTHER.TXT", false},
      {"*.TXT", "/srv/lists/ALLFILES.TXT", true},
      {"lists/files.txt", "lists/files.txt", true},
      {"lists/files.txt", "files.txt", false},
      {"lists/files.txt", "/srv/lists/files.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " for " + c.viewed);
    ListResult r = ReadList(DosLines({std::string(c.mask) + " Name Joe"}), c.viewed);
    EXPECT_EQ(r.bbs.FromList, c.fromList);
    EXPECT_EQ(r.addressFound, c.fromList);
  }
}

TEST(ReadBbsListTest, AttribOfTheEntryAndARelativeLogBesideTheList) {
  TempDir tmp;
  CurrentBbs bbs;
  Settings settings;
  bool found = false;
  Messages messages;
  const std::string list =
      tmp.Write("Zembrik.Lst", DosLines({"FILES.TXT Attrib Pvt Crsh Name Joe Aka 2:5/6 BBSList joe.frq"}));
  ReadBbsList(list, "FILES.TXT", bbs, settings, found, messages.sink());
  // The value has two words and ends at Name, so Attrib may hold several flags without any
  // quoting.
  EXPECT_EQ(bbs.Attrib, "Pvt Crsh");
  EXPECT_EQ(bbs.ToName, "Joe");
  // A relative log in an entry is taken from the directory of the list, here the temporary one.
  EXPECT_EQ(settings.BBSList, tmp.path("joe.frq"));
  EXPECT_EQ(settings.BbsListFile, list);
}

// Attrib ends the value before it, wherever it stands.
TEST(ReadBbsListTest, AttribEndsTheValueBeforeIt) {
  struct Case {
    const char* entry;
    const char* name;
    const char* aka;
    const char* attrib;
  } cases[] = {
      {"FSX*.TXT Name Olga Kim Aka 21:1/100@fsxnet Attrib Pvt Loc FReq Hold", "Olga Kim", "21:1/100@fsxnet",
       "Pvt Loc FReq Hold"},
      {"FSX*.TXT Aka 21:1/100 Name Olga Kim Attrib Crsh", "Olga Kim", "21:1/100", "Crsh"},
  };
  // Both orders are tried: Attrib right after Aka and right after Name. The domain behind "@"
  // stays in the address text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const ListResult r = ReadList(DosLines({c.entry}), "FSXFILES.TXT");
    ASSERT_TRUE(r.bbs.FromList);
    EXPECT_EQ(r.bbs.ToName, c.name);
    EXPECT_EQ(r.bbs.BbsAddressText, c.aka);
    EXPECT_EQ(r.bbs.Attrib, c.attrib);
  }
}

// Password takes the one word after it, before the Name where a reader
// without the keyword passes over it; its letters are never read as
// another keyword, and a leading "!" is not part of it.
TEST(ReadBbsListTest, ThePasswordOfAnEntryIsTheWordAfterIt) {
  struct Case {
    const char* entry;
    const char* password;
    const char* name;
    const char* aka;
  } cases[] = {
      {"FILES.ZIP Password s3cret Name Olga Kim Aka 2:5020/1234", "s3cret", "Olga Kim", "2:5020/1234"},
      {"FILES.ZIP PASSWORD\t!bang Name Olga Aka 2:5020/1234", "bang", "Olga", "2:5020/1234"},
      // Letters of keywords inside the password.
      {"FILES.ZIP Password akaname Name Olga Aka 2:5020/1234 Cps 960", "akaname", "Olga", "2:5020/1234"},
      {"FILES.ZIP Name Olga Aka 2:5020/1234 Password cpsx", "cpsx", "Olga", "2:5020/1234"},
      {"FILES.ZIP Name Olga Aka 2:5020/1234", "", "Olga", "2:5020/1234"},
      {"FILES.ZIP Name Olga Aka 2:5020/1234 Password", "", "Olga", "2:5020/1234"},
      // Only the word itself is the keyword.
      {"FILES.ZIP Name Passwordless Olga Aka 2:5020/1234", "", "Passwordless Olga", "2:5020/1234"},
  };
  // "akaname" holds the letters of two keywords. A lookup by letters, as KeywordValue does it,
  // would find Aka and Name inside the password and give wrong values for both, so the password
  // has to be taken out of the line first. A Password with no word after it gives an empty one,
  // and the other fields still read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const ListResult r = ReadList(DosLines({c.entry}), "FILES.ZIP");
    ASSERT_TRUE(r.bbs.FromList);
    EXPECT_EQ(r.bbs.Password, c.password);
    EXPECT_EQ(r.bbs.ToName, c.name);
    EXPECT_EQ(r.bbs.BbsAddressText, c.aka);
  }
  // Where it stands, a reader of the three keywords alone reads the rest right.
  const KeywordLine plain = BbsEntryRecord("FILES.ZIP Password s3cret Name Olga Aka 2:5020/1234 Cps 960");
  EXPECT_EQ(KeywordValue(plain, "Name"), "Olga");
  EXPECT_EQ(KeywordValue(plain, "Cps"), "960");
}

// A list the mailer's log says came from a BBS is known by that address:
// the first entry of it wins whatever its mask (a mask of the name, for
// another BBS, does not), and without one the BBS is the sender itself.
TEST(ReadBbsListTest, TheSenderWinsOverAMaskOfTheSameName) {
  // The viewed name FILES.ZIP fits the mask of the first entry on purpose. For sender 2:5020/1234
  // the second entry must win: it names that address without a zone, and it stands before the
  // third, which names it in full. For 2:5020/999 nothing fits, so the mask must not bring in Olga
  // and the password "other".
  const std::string list = DosLines({"FILES.ZIP Password other Name Olga Aka 2:5020/77 Cps 960",
                                     "LIST.TXT Password mine Name Ivan Aka 5020/1234 Cps 2400",
                                     "ALL.TXT Name Later Aka 2:5020/1234"});
  struct Case {
    const char* sender;
    bool fromList;
    const char* name;
    const char* aka;
    const char* password;
  } cases[] = {
      {"2:5020/1234@fidonet", true, "Ivan", "5020/1234", "mine"},
      {"2:5020/77@fidonet", true, "Olga", "2:5020/77", "other"},
      {"2:5020/999@fidonet", false, "SysOp...", "2:5020/999.0@fidonet", ""},
      {"2:5020/1234.5@fidonet", false, "SysOp...", "2:5020/1234.5@fidonet", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    TempDir tmp;
    CurrentBbs bbs;
    Settings settings;
    bool found = false;
    const fido::FidoAddress sender = fido::ParseAddress(c.sender);
    // The null sink asks for no messages. Passing the sender's address switches the choice from
    // mask to address.
    ReadBbsList(tmp.Write("Zembrik.Lst", list), "FILES.ZIP", bbs, settings, found, nullptr, &sender);
    EXPECT_EQ(bbs.FromList, c.fromList);
    EXPECT_TRUE(bbs.FromMailerLog);
    // Set for each sender, with or without an entry, unlike FromList, which tells whether the list
    // knew the BBS.
    EXPECT_TRUE(found);
    EXPECT_EQ(bbs.ToName, c.name);
    // An entry's address keeps the text as written, here "5020/1234". Without an entry the text is
    // made from the sender, with the point spelled out: 2:5020/999@fidonet gives
    // 2:5020/999.0@fidonet.
    EXPECT_EQ(bbs.BbsAddressText, c.aka);
    EXPECT_EQ(bbs.Password, c.password);
  }
}

// A list that others can read is told of only when it holds a password,
// whichever BBS's.
TEST(ReadBbsListTest, APasswordInAListOthersCanReadIsTold) {
  struct Case {
    const char* entry;
    fs::perms mode;
    bool exposed;
  } cases[] = {
      {"FILES.ZIP Password pw Name Olga", fs::perms::owner_read | fs::perms::owner_write, false},
      {"FILES.ZIP Password pw Name Olga", fs::perms::owner_read | fs::perms::others_read, true},
      {"FILES.ZIP Password pw Name Olga", fs::perms::owner_read | fs::perms::group_read, true},
      {"FILES.ZIP Name Olga", fs::perms::owner_read | fs::perms::others_read, false},
      // Another BBS's password is there for others all the same.
      {"FILES.ZIP Name Olga\r\nALL.TXT Password pw Name Ivan", fs::perms::owner_read | fs::perms::others_read,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TempDir tmp;
    const std::string list = tmp.Write("Zembrik.Lst", DosLines({c.entry}));
    // Replaces all the permission bits, so nothing depends on the umask. Each mode keeps
    // owner_read, since the list still has to be opened.
    fs::permissions(list, c.mode);
    CurrentBbs bbs;
    Settings settings;
    bool found = false;
    ReadBbsList(list, "FILES.ZIP", bbs, settings, found, nullptr);
    // In the last case the matched entry has no password and a later line has, so the search must
    // not stop at the match.
    EXPECT_EQ(bbs.PasswordExposed, c.exposed);
  }
}

TEST(ReadBbsListTest, MissingListWritesItsLineAndMatchesNothing) {
  TempDir tmp;
  const std::string name = tmp.path("Zembrik.Lst");
  CurrentBbs bbs;
  Settings settings;
  bool found = false;
  Messages messages;
  EXPECT_NO_THROW(ReadBbsList(name, "files.txt", bbs, settings, found, messages.sink()));
  // Stops the test before the next line would index an empty vector.
  ASSERT_EQ(messages.lines.size(), 1u);
  // The line begins with the byte 0x04, and the blank after it ends the escape.
  EXPECT_EQ(messages.lines[0], "\x04 Not open " + name);
  EXPECT_FALSE(bbs.FromList);
  EXPECT_FALSE(found);
  EXPECT_EQ(bbs.ToName, "SysOp...");
  EXPECT_EQ(bbs.BbsAddress, (fido::FidoAddress{0, 0, 0, 0}));
}

TEST(ReadBbsListTest, AnyBytesReadWithoutFault) {
  struct Case {
    const char* what;
    std::string bytes;
    bool fromList;
  };
  const Case cases[] = {
      {"noise", testing::BinaryNoise(100000), false},
      {"NUL bytes", std::string(3000, '\0'), false},
      {"0xFF bytes", std::string(3000, '\xFF'), false},
      {"long line before the entry",
       std::string(10000, 'F') + "\r\n" + std::string(10000, '\t') + "\r\nFILES.TXT Name Joe\r\n", true},
      {"entry with NUL and 0xFF", OddEntry(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Binary input must neither match by chance nor upset the splitting into lines: the entry
    // after two lines of 10000 bytes is still found.
    ListResult r = ReadList(c.bytes, "files.txt");
    EXPECT_EQ(r.bbs.FromList, c.fromList);
    EXPECT_LE(r.bbs.ToName.size(), 255u);
  }
}

TEST(ReadBbsListTest, NulAndHighBytesStayInTheName) {
  ListResult r = ReadList(OddEntry(), "files.txt");
  // The length 4 is given because the constructor from a pointer alone would stop after the J.
  EXPECT_EQ(r.bbs.ToName, std::string("J\0e\xFF", 4));
  EXPECT_EQ(r.bbs.BbsAddress, (fido::FidoAddress{2, 1, 1, 0}));
}

}  // namespace
}  // namespace config
