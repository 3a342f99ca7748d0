/*
 * Checks how nodelist text becomes entries, how an address or name is looked up in them, and which
 * file on disk is the current list. The first tests parse small lists held in strings: a Nodelist
 * reads line by line, with Zone, Region, Host and Boss lines setting the address for those that
 * follow. LookUpNode then searches a vector of lists, and DescribeNode and RequestCaution turn the
 * outcome into words. The NodelistFiles tests go from a file name to a day, from days to an order,
 * and at last to real files with set dates, where ResolveNodelist brings these steps together.
 */
#include "fido/nodelist.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text.h"
#include "tests/support/tempdir.h"

namespace fido {
namespace {

// A small nodelist as issued: CR LF, a comment with the day, Ctrl-Z.
const std::string kList =
    ";A FidoNet Nodelist for Friday, December 25, 2026 -- Day number 359 : 12345\r\n"
    ";S comment\r\n"
    "Zone,2,Europe_Zone,Europe,Zone_Coordinator,-Unpublished-,300,CM,IBN\r\n"
    "Region,50,Russia,Russia,Regional_Coordinator,-Unpublished-,300,CM\r\n"
    "Host,5020,Moscow_Net,Moscow,Net_Coordinator,7-495-000-00-00,33600,CM,INA:f.example.org,IBN\r\n"
    ",1,Station_One,Moscow,Ivan_Petrov,7-495-111-11-11,33600,CM,XA,IBN:24555\r\n"
    "Hub,100,Hub_Station,Zelenograd,Hub_Keeper,-Unpublished-,300,INA:hub.example.org,IBN\r\n"
    "Pvt,200,Quiet_Point,Moscow,Anna_Smirnova,-Unpublished-,300,MO\r\n"
    "Hold,300,Held_Station,Tver,Oleg_Held,7-482-000-00-00,9600,XA\r\n"
    "Down,400,Broken_Station,Tula,Boris_Down,7-487-000-00-00,9600,XA\r\n"
    "Zone,3,Pacific,Australia,Zone3_Coord,-Unpublished-,300,CM\r\n"
    "Host,633,Melbourne,Melbourne,Host_633,-Unpublished-,300,CM\r\n"
    ",1,Station_One,Melbourne,Bruce,-Unpublished-,300,IBN\r\n"
    "\x1A";

// The names are given as they should be shown, with blanks where the list has underscores.
struct Expected {
  FidoAddress address;
  NodeKind kind;
  const char* system;
  const char* sysop;
};

TEST(Nodelist, EveryKeywordGivesItsEntryAtItsAddress) {
  const Nodelist list(kList, "NODELIST.359");
  EXPECT_EQ(list.skipped(), 0u);
  // Addresses are zone, net, node, point. A Zone line stands at its own number as net, so Zone,2
  // is 2:2/0, and a Region or Host line is node 0 of its net. The lines after a Host take its net
  // until the next such line: ",1" is 2:5020/1 under Host 5020 and 3:633/1 under Host 633.
  const Expected table[] = {
      {{2, 2, 0, 0}, NodeKind::Zone, "Europe Zone", "Zone Coordinator"},
      {{2, 50, 0, 0}, NodeKind::Region, "Russia", "Regional Coordinator"},
      {{2, 5020, 0, 0}, NodeKind::Host, "Moscow Net", "Net Coordinator"},
      {{2, 5020, 1, 0}, NodeKind::Node, "Station One", "Ivan Petrov"},
      {{2, 5020, 100, 0}, NodeKind::Hub, "Hub Station", "Hub Keeper"},
      {{2, 5020, 200, 0}, NodeKind::Pvt, "Quiet Point", "Anna Smirnova"},
      {{2, 5020, 300, 0}, NodeKind::Hold, "Held Station", "Oleg Held"},
      {{2, 5020, 400, 0}, NodeKind::Down, "Broken Station", "Boris Down"},
      {{3, 633, 1, 0}, NodeKind::Node, "Station One", "Bruce"},
  };
  // Eleven lines give entries; the two comments and the Ctrl-Z give none and are not counted as
  // skipped either. ASSERT, because the lookups below mean little on a list of another size.
  ASSERT_EQ(list.size(), 11u);
  for (const Expected& e : table) {
    SCOPED_TRACE(FormatAddress(e.address));
    const auto i = list.Find(e.address);
    ASSERT_TRUE(i.has_value());
    const NodeEntry n = list.At(*i);
    EXPECT_EQ(n.address, e.address);
    EXPECT_EQ(n.kind, e.kind);
    EXPECT_EQ(n.system, e.system);
    EXPECT_EQ(n.sysop, e.sysop);
  }
  // A number nobody has gives no value, and so does a known net and node under the wrong zone,
  // since this list has Zone lines.
  EXPECT_FALSE(list.Find({2, 5020, 2, 0}).has_value());
  EXPECT_EQ(list.Find(ParseAddress("2:5020/1@fidonet")), list.Find({2, 5020, 1, 0})) << "whatever its domain";
  EXPECT_FALSE(list.Find({1, 5020, 1, 0}).has_value());
  const NodeEntry one = list.At(*list.Find({2, 5020, 1, 0}));
  EXPECT_EQ(one.location, "Moscow");
  EXPECT_EQ(one.phone, "7-495-111-11-11");
  EXPECT_EQ(one.flags, "CM,XA,IBN:24555");
  // A flag matches on its whole name, without regard to case and up to a colon: "IBN" is found in
  // "IBN:24555", but "X" is not found in "XA".
  EXPECT_TRUE(one.HasFlag("IBN"));
  EXPECT_TRUE(one.HasFlag("cm"));
  EXPECT_FALSE(one.HasFlag("INA"));
  EXPECT_FALSE(one.HasFlag("X"));
}

TEST(Nodelist, APointIsFoundThroughItsBossUnlessAPointListHasIt) {
  std::vector<Nodelist> lists;
  lists.emplace_back(kList);
  // No list has point 7 yet, so the entry returned is that of its boss 2:5020/100, with viaBoss
  // set to tell the two apart.
  auto found = LookUpNode(lists, {2, 5020, 100, 7});
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->viaBoss);
  EXPECT_EQ(found->entry.system, "Hub Station");
  // The flags come in an order of their own and without their values: the hub's line has
  // "INA:hub.example.org,IBN".
  EXPECT_EQ(DescribeNode(*found), "point of Hub Station, Zelenograd; IBN INA");

  // A point list in the Boss format, named as a list of its own.
  lists.emplace_back(
      ";S points\r\nBoss,2:5020/100\r\n,7,Point_Seven,Moscow,Pavel_Point,-Unpublished-,300,\r\n"
      "Down,8,Point_Eight,Moscow,Gone,-Unpublished-,300,\r\n"
      "Boss,2:5020/1\r\nPoint,7,Other_Seven,Moscow,Somebody,-Unpublished-,300,\r\n"
      "Boss,5020/300\r\n,2,Point_Two,Tver,Without_Zone,-Unpublished-,300,\r\n");
  // The Boss lines are understood, not skipped, though they add no node of their own; they only
  // say whose points follow.
  EXPECT_EQ(lists[1].skipped(), 0u);
  // The first list still has the boss, but an exact match for the point in a later list wins. The
  // member list is the index into the vector, here 1.
  found = LookUpNode(lists, {2, 5020, 100, 7});
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->viaBoss);
  EXPECT_EQ(found->list, 1u);
  EXPECT_EQ(found->entry.kind, NodeKind::Point);
  EXPECT_EQ(found->entry.sysop, "Pavel Point");
  // Point 7 exists under two bosses, so the boss's address has to be part of the match.
  EXPECT_EQ(LookUpNode(lists, {2, 5020, 1, 7})->entry.system, "Other Seven");
  // The caution follows the point's own line, which is Down, and not its boss, which is in working
  // order.
  EXPECT_EQ(RequestCaution(lists, {2, 5020, 100, 8}), "Down in the nodelist");
  EXPECT_EQ(LookUpNode(lists, {2, 5020, 300, 2})->entry.sysop, "Without Zone") << "a Boss of net/node";
  // A point list in the nodelist's own form: Point lines after their node.
  lists.emplace_back(
      "Zone,2,Z,Z,Z,-,300,CM\r\nHost,5020,H,H,H,-,300,CM\r\n,300,Held,Tver,Oleg,-,300,\r\n"
      "Point,3,Point_Three,Tver,Pyotr,-,300,\r\n");
  EXPECT_EQ(LookUpNode(lists, {2, 5020, 300, 3})->entry.sysop, "Pyotr");
  // Its boss is listed but the point is not, so the boss answers. In the next check the boss, node
  // 2, is not listed either, and nothing is found.
  EXPECT_TRUE(LookUpNode(lists, {2, 5020, 1, 9})->viaBoss);
  EXPECT_FALSE(LookUpNode(lists, {2, 5020, 2, 9}).has_value());
}

TEST(Nodelist, TheDialogLineAndTheRequestCautionSayTheNodesState) {
  std::vector<Nodelist> lists;
  // With no list loaded, absence proves nothing, so there is no caution. Once a list is there, the
  // same address gives "not in the nodelist".
  EXPECT_EQ(RequestCaution(lists, {2, 5020, 999, 0}), "") << "no nodelist: nothing to say";
  lists.emplace_back(kList);
  struct Case {
    FidoAddress address;
    // A null pointer means that LookUpNode must find nothing. A private node is described as such
    // but brings no caution; Hold and Down bring both, and their state takes the place of the
    // flags.
    const char* line;
    const char* caution;
  };
  const Case table[] = {
      {{2, 5020, 1, 0}, "Station One, Moscow; IBN CM", ""},
      {{2, 5020, 200, 0}, "Quiet Point, Moscow; private, no public line", ""},
      {{2, 5020, 300, 0}, "Held Station, Tver; on hold: mail waits until it calls", "Hold in the nodelist"},
      {{2, 5020, 400, 0}, "Broken Station, Tula; down: not operating", "Down in the nodelist"},
      {{2, 5020, 999, 0}, nullptr, "not in the nodelist"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(FormatAddress(c.address));
    const auto found = LookUpNode(lists, c.address);
    ASSERT_EQ(found.has_value(), c.line != nullptr);
    if (found) {
      EXPECT_EQ(DescribeNode(*found), c.line);
    }
    EXPECT_EQ(RequestCaution(lists, c.address), c.caution);
  }
}

TEST(Nodelist, LinesOfAnyShapeAreSkippedAndCountedNeverAStop) {
  struct Case {
    const char* name;
    std::string text;
    // A line that should give an entry and cannot is counted in skipped; comments and blank lines
    // are in neither number.
    std::size_t entries, skipped;
  };
  const std::string longName(100000, 'N');
  // A bad Boss line must also stop its points from passing for nodes of the net before: after
  // "Boss,5020-100" the line ",1,P" is skipped, and only the next Host makes ",1,N" a node again,
  // hence 4 entries and 2 skipped. Numbers are plain decimal up to 65535, so "$13", "-1" and
  // "65536" are refused. Text after Ctrl-Z is not even counted.
  const Case table[] = {
      {"empty file", "", 0, 0},
      {"only comments and blank lines", ";A\r\n\r\n   \r\n;S\r\n", 0, 0},
      {"words with no comma", "Zone 2 Europe\r\nhello\r\n", 0, 2},
      {"unknown keyword", "Zone,2,Z,Z,Z,-,300\r\nNode,5,X,X,X,-,300\r\n", 1, 1},
      {"number not decimal", "Zone,2,Z,Z,Z,-,300\r\nHost,$13,X,X,X,-,300\r\n,-1,X\r\n,1x,X\r\n", 1, 3},
      {"number too large", "Zone,2,Z,Z,Z,-,300\r\n,65536,X,X,X,-,300\r\n,65535,Y\r\n", 2, 1},
      {"missing fields are blanks", "Zone,2\r\nHost,5020,\r\nPvt,7\r\n", 3, 0},
      {"a point with no node before it", "Point,1,P,P,P,-,300\r\n", 0, 1},
      {"a Boss line without an address: its points are no nodes", "Boss,somewhere\r\n,1,P\r\n", 0, 2},
      {"the same after a net's nodes",
       "Zone,2,Z\r\nHost,5020,H\r\nBoss,5020-100\r\n,1,P\r\nHost,5021,I\r\n,1,N\r\n", 4, 2},
      {"lone CR and lone LF end lines", "Zone,2,A\rHost,5020,B\n,1,C", 3, 0},
      {"Ctrl-Z ends the text", "Zone,2,A\r\n\x1A,1,Hidden\r\n", 1, 0},
      {"a field of any length", "Zone,2,A\r\n,1," + longName + ",L,S,-,300\r\n", 2, 0},
      {"names in another code page (UTF-8)",
       "Zone,2,Z\r\n,1,\xD0\xA1\xD1\x82\xD0\xB0\xD0\xBD\xD1\x86\xD0\xB8\xD1\x8F,\xD0\x9C,\xD0\x98\r\n", 2, 0},
      {"a line of NUL bytes", std::string("Zone,2,A\r\n") + std::string(50, '\0') + "\r\n", 1, 1},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const Nodelist list(c.text);
    EXPECT_EQ(list.size(), c.entries);
    EXPECT_EQ(list.skipped(), c.skipped);
    // Reading back every entry shows that lines with missing or overlong fields can be fetched as
    // well as counted. The name of 100000 letters has to come back within kMaxField.
    for (std::size_t i = 0; i < list.size(); ++i) {
      const NodeEntry e = list.At(i);
      EXPECT_LE(e.system.size(), NodeEntry::kMaxField);
    }
  }
}

TEST(Nodelist, ControlBytesFromTheFileAreNeverShownRaw) {
  // The literal is split after \x07 because a hex escape takes in every hex digit that follows,
  // and the "c" of "cow" is one.
  const Nodelist list(
      std::string("Zone,2,Z\r\n,1,Evil\x1B[2J_BBS,Mos\x07"
                  "cow,Ivan\x08\x7FPetrov,-,300,CM\x0C\r\n"));
  ASSERT_EQ(list.size(), 2u);
  const NodeEntry e = list.At(1);
  // Each control byte becomes one blank, as does an underscore, so ESC can no longer start a
  // terminal sequence. Backspace and DEL give two blanks in the SysOp's name, while the form feed
  // at the end of the flags leaves nothing behind.
  EXPECT_EQ(e.system, "Evil [2J BBS");
  EXPECT_EQ(e.location, "Mos cow");
  EXPECT_EQ(e.sysop, "Ivan  Petrov");
  EXPECT_EQ(e.flags, "CM");
}

TEST(Nodelist, ASegmentWithoutAZoneLineAnswersForAnyZone) {
  std::vector<Nodelist> lists;
  lists.emplace_back("Host,5020,Moscow,Moscow,NC,-,300,CM\r\n,1,Station,Moscow,Ivan,-,300,CM\r\n");
  // With no Zone line there is no zone to compare, so 2:5020/1 and 3:5020/1 give the same entry;
  // the net must still match.
  EXPECT_TRUE(lists[0].Find({2, 5020, 1, 0}).has_value());
  EXPECT_TRUE(lists[0].Find({3, 5020, 1, 0}).has_value());
  EXPECT_FALSE(lists[0].Find({2, 5021, 1, 0}).has_value());
}

// Code page 866: Latin and Cyrillic letters to upper case.
unsigned char Upper866(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // The small Cyrillic letters lie in two blocks at different distances from the capitals: 0xAF
  // goes to 0x8F, but 0xE2 goes to 0x92, which is 0x50 lower. The bytes 0xB0 to 0xDF between them
  // are no letters and pass unchanged.
  if (c >= 0xA0 && c <= 0xAF) return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xEF) return static_cast<unsigned char>(c - 0x50);
  // The letter "ё" lies outside both blocks, just after its capital.
  if (c == 0xF1) return 0xF0;
  return c;
}

TEST(Nodelist, SearchFindsPartOfASystemOrSysOpNameWithoutRegardToCase) {
  // "Петров" and "Станция" in code page 866.
  const std::string petrov = "\x8F\xA5\xE2\xE0\xAE\xA2";
  const std::string station = "\x91\xE2\xA0\xAD\xE6\xA8\xEF";
  // The Zone line is entry 0, so the nodes' numbers happen to equal their indices 1 to 4 in the
  // table below.
  const Nodelist list(
      "Zone,2,Z,Z,Z,-,300\r\n"
      ",1," +
      station + "_One,Moscow,Ivan_" + petrov +
      ",-,300,CM\r\n"
      ",2,Second,Tver,Anna_Smirnova,-,300,CM\r\n"
      ",3,Third_Station,Tula,Oleg,-,300,CM\r\n"
      ",4,Moscow_Line,Tula,Boris,-,300,CM\r\n");
  // The fold has to treat the typed part and the listed name alike: the part's 0xAF and the name's
  // 0x8F both become 0x8F and match.
  const ByteFold fold = MakeFold(Upper866);
  struct Case {
    std::string part;
    std::vector<std::size_t> found;
  };
  const Case table[] = {
      {"smirn", {2}},
      {"STATION", {3}},
      {"d s", {3}},                   // underscores are blanks
      {"\xAF\xA5\xE2\xE0", {1}},      // "петр" finds "Петров"
      {"\xE1\xE2\xA0\xAD\xE6", {1}},  // "станц" finds "Станция"
      {"moscow", {4}},                // a location is no name
      {"nobody", {}},
      {"", {0, 1, 2, 3, 4}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.part);
    // The indices come in list order. An empty part is contained in every name and so finds all
    // five entries, which is why the limit is checked with it below.
    EXPECT_EQ(list.Search(c.part, fold, 100), c.found);
  }
  EXPECT_EQ(list.Search("", fold, 2).size(), 2u) << "no more than the limit";
  // Folded by code page 437, the Cyrillic letters of either case differ.
  EXPECT_TRUE(list.Search("\xAF\xA5\xE2\xE0", MakeFold(base::FoldUpper), 100).empty());
}

// A plain name carries all three digits of its day, so the date does not matter. A packed one
// carries two, and the hundreds are those that bring the day nearest to the date: "Z59" written on
// day 356 is 359, written on day 61 it is 59. Nearness runs across the year's end: "A04" on day
// 365 is day 4, and "Z62" on day 3 is 362.
TEST(NodelistFiles, TheDayComesFromTheNameAndAPackedOnesHundredsFromItsDate) {
  struct Case {
    const char* name;
    int yearDay;  // when written, from 0
    int day;      // 0: not a file of the base name
    bool packed;
  };
  const Case table[] = {
      {"NODELIST.359", 0, 359, false},   {"nodelist.004", 200, 4, false},  {"NODELIST.000", 0, 0, false},
      {"NODELIST.367", 0, 0, false},     {"NODELIST.Z59", 355, 359, true}, {"NODELIST.z59", 60, 59, true},
      {"NODELIST.A04", 364, 4, true},     // written before the year's turn
      {"NODELIST.Z62", 2, 362, true},     // unpacked after it
      {"NODELIST.366", 365, 366, false},  // a leap year's last day
      {"NODELIST.J66", 200, 166, true},  {"NODELIST.TXT", 0, 0, false},    {"NODELIST.ZIP", 0, 0, false},
      {"NODELIST.1", 0, 0, false},       {"NODELIST.3590", 0, 0, false},   {"NODELISTS.359", 0, 0, false},
      {"NET5020.359", 0, 0, false},      {"NODELIST_359", 0, 0, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const auto f = NodelistDay(c.name, "NODELIST", c.yearDay);
    // Day 0 can stand for "no such file" because the days accepted run from 1 to 366; 000 and 367
    // are refused.
    ASSERT_EQ(f.has_value(), c.day != 0);
    if (!f) continue;
    EXPECT_EQ(f->day, c.day);
    EXPECT_EQ(f->packed, c.packed);
  }
}

TEST(NodelistFiles, TheNewestIsTakenAcrossTheYearsTurn) {
  struct Case {
    std::vector<NodelistFile> files;
    const char* newest;
  };
  // These files have a day and no date, so the days are compared around the year: 1 comes 7 or 8
  // days after 359 and is newer, not 358 days older. For the same day the plain file goes before
  // the packed one. Days 100 and 283 lie 183 apart, about half a year either way, and the higher
  // wins.
  const Case table[] = {
      {{{"A.100", 100, false}}, "A.100"},
      {{{"A.345", 345, false}, {"A.352", 352, false}, {"A.359", 359, false}}, "A.359"},
      {{{"A.352", 352, false}, {"A.359", 359, false}, {"A.001", 1, false}}, "A.001"},
      {{{"A.008", 8, false}, {"A.359", 359, false}, {"A.001", 1, false}}, "A.008"},
      {{{"A.366", 366, false}, {"A.006", 6, false}}, "A.006"},
      {{{"A.Z59", 359, true}, {"A.359", 359, false}}, "A.359"},
      {{{"A.Z66", 366, true}, {"A.359", 359, false}}, "A.Z66"},
      {{{"A.Z04", 4, true}, {"A.362", 362, false}, {"A.355", 355, false}}, "A.Z04"},
      {{{"A.100", 100, false}, {"A.283", 283, false}}, "A.283"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.newest);
    // NewestFirst returns indices into the files given and leaves the vector itself as it was.
    EXPECT_EQ(c.files[NewestFirst(c.files).front()].name, c.newest);
  }
}

TEST(NodelistFiles, OlderFilesFollowBackAroundTheYear) {
  const std::vector<NodelistFile> files{{"A.352", 352, false},
                                        {"A.Z59", 359, true},
                                        {"A.001", 1, false},
                                        {"A.359", 359, false},
                                        {"A.345", 345, false}};
  std::vector<std::string> names;
  for (std::size_t i : NewestFirst(files)) names.push_back(files[i].name);
  // Back from day 1 the order goes over the year's end to 359, and the packed file of that day
  // follows the plain one.
  EXPECT_EQ(names, (std::vector<std::string>{"A.001", "A.359", "A.Z59", "A.352", "A.345"}));
  EXPECT_TRUE(NewestFirst({}).empty());
}

// Sets access and modification time to noon of the given day, local time. The struct tm counts
// years from 1900 and months from 0.
void WrittenOn(const std::string& path, int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  // At noon a summer-time shift of an hour cannot move the date to a neighbouring day; -1 lets
  // mktime find out whether summer time applies.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(NodelistFiles, ABaseNameMeansItsNewestFileInItsDirectory) {
  testsupport::TempDir dir;
  // Plain lists of late December, and packed ones of the new year.
  WrittenOn(dir.Write("NODELIST.352", "x"), 2026, 12, 18);
  WrittenOn(dir.Write("NODELIST.359", "x"), 2026, 12, 25);
  WrittenOn(dir.Write("nodelist.a01", "x"), 2027, 1, 1);
  // The latest date of all, yet it has to be left out: its ending gives no day. OTHER.008 is left
  // out for its base name.
  WrittenOn(dir.Write("NODELIST.TXT", "x"), 2027, 2, 1);
  WrittenOn(dir.Write("OTHER.008", "x"), 2027, 1, 8);
  using Names = std::vector<std::string>;
  // All files of the base name are returned, not just the newest. The packed a01, dated 1 January,
  // is day 1 of 2027 and so comes before the lists of December.
  EXPECT_EQ(ResolveNodelist(dir / "NODELIST"),
            (Names{dir / "nodelist.a01", dir / "NODELIST.359", dir / "NODELIST.352"}));
  EXPECT_EQ(ResolveNodelist(dir / "nodelist").front(), dir / "nodelist.a01") << "the base name is case-blind";
  WrittenOn(dir.Write("NODELIST.008", "x"), 2027, 1, 8);
  // Day 8 of the new year now beats day 1, and the answer changes with the directory's contents.
  EXPECT_EQ(ResolveNodelist(dir / "NODELIST").front(), dir / "NODELIST.008");
  // A file named in full is that file.
  EXPECT_EQ(ResolveNodelist(dir / "NODELIST.352"), Names{dir / "NODELIST.352"});
  // The ending that was passed over in the search for a base name is accepted when the file is
  // named in full.
  EXPECT_EQ(ResolveNodelist(dir / "NODELIST.TXT"), Names{dir / "NODELIST.TXT"});
  EXPECT_EQ(ResolveNodelist(dir / "MISSING"), Names{});
  EXPECT_EQ(ResolveNodelist(dir / "nowhere/NODELIST"), Names{});
  EXPECT_EQ(ResolveNodelist(dir.path().string()), Names{}) << "a directory is no nodelist";
}

// The files' dates say which year each day is of: an old list left in the
// directory is never taken for the newest, across the year's turn or not.
TEST(NodelistFiles, AnOldListLeftBesideTheNewOnesStaysOlder) {
  struct File {
    const char* name;
    int year, month, day;  // when written
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::string> order;  // the newest first
  };
  // By days alone 100 would follow 359 by 106 days and look newest; its date in April 2026 puts it
  // last. The date need not fall in the list's own year: 359 written on 10 January 2027 belongs to
  // 2026, 16 days back, and 004 written on 30 December 2026 belongs to 2027, five days ahead.
  const Case table[] = {
      {"one left from April",
       {{"NODELIST.100", 2026, 4, 10}, {"NODELIST.352", 2026, 12, 18}, {"NODELIST.359", 2026, 12, 25}},
       {"NODELIST.359", "NODELIST.352", "NODELIST.100"}},
      {"one left from April, across the year's turn",
       {{"NODELIST.100", 2026, 4, 10}, {"NODELIST.359", 2026, 12, 25}, {"NODELIST.004", 2027, 1, 1}},
       {"NODELIST.004", "NODELIST.359", "NODELIST.100"}},
      {"one left from the year before",
       {{"NODELIST.362", 2025, 12, 28}, {"NODELIST.100", 2026, 4, 10}, {"NODELIST.107", 2026, 4, 17}},
       {"NODELIST.107", "NODELIST.100", "NODELIST.362"}},
      {"issued before its day, copied after it",
       {{"NODELIST.359", 2027, 1, 10}, {"NODELIST.004", 2026, 12, 30}, {"NODELIST.Z04", 2027, 1, 10}},
       {"NODELIST.004", "NODELIST.Z04", "NODELIST.359"}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, since several cases use the same file names with other dates.
    testsupport::TempDir dir;
    for (const File& f : c.files) WrittenOn(dir.Write(f.name, "x"), f.year, f.month, f.day);
    std::vector<std::string> order;
    // The results carry the directory in front, so only the last part is compared with the
    // expected order.
    for (const std::string& name : ResolveNodelist(dir / "NODELIST"))
      order.push_back(std::filesystem::path(name).filename());
    EXPECT_EQ(order, c.order);
  }
}

}  // namespace
}  // namespace fido
