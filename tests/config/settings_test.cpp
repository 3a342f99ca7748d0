/*
 * Checks the way from the bytes of a configuration file to the values the program uses. ReadConfig
 * turns lines into the entries of a ConfigTable, ConfigText and ConfigNumber look them up with a
 * default, and TakeSettings fills Settings, and Cps in CurrentBbs, from the table. ReadBytes and
 * Take carry out these steps in that order for the tests. SettingProblem looks at the same table
 * and words a refusal.
 */
#include "config/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/config/temp_dir.h"

namespace config {
namespace {

using testing::DosLines;
using testing::Messages;
using testing::TempDir;

// Reads `bytes` as a configuration file in a directory of its own.
ConfigTable ReadBytes(std::string_view bytes) {
  // The two checks below run for each caller, so any test that reads through here also shows that
  // its bytes raise no message and leave the table ok, odd bytes and empty files included.
  TempDir tmp;
  ConfigTable table;
  Messages messages;
  ReadConfig(tmp.Write("Zembrik.CFG", bytes), table, messages.sink());
  EXPECT_TRUE(table.ok);
  EXPECT_TRUE(messages.lines.empty());
  return table;
}

// A missing value and an empty one are different results: without an entry the caller's default
// comes back, with an empty entry the empty text does.
struct LineCase {
  const char* what;
  std::vector<std::string> lines;
  const char* keyword;
  std::optional<std::string> value;  // nothing: the default
};

// A keyword makes an entry when something separates it from what follows: "Flag ;none" leaves
// "Flag " and gives an empty value, "Flag;x y" leaves "Flag" and gives none. Tabs are widened
// first: Name fills 4 columns, two tabs lead to 12, Jo ends at 14 and the next tab leads to 16,
// hence two blanks. Trimming a value stops at 0x7F, so the 0x02 before it stays.
TEST(ReadConfigTest, ReadsKeywordLines) {
  const LineCase cases[] = {
      {"comment", {"; NetMail settings"}, "NetMail", std::nullopt},
      {"percent comment", {"% old value"}, "%", std::nullopt},
      {"comment after blanks", {"   ; Name Joe"}, "Name", std::nullopt},
      {"comment after tabs", {"\t\t% Name Joe"}, "Name", std::nullopt},
      {"comment after control bytes", {"\x01\x1F; Name Joe"}, "Name", std::nullopt},
      {"trailing comment", {"NetMail   C:\\FIDO\\NETMAIL   ; outbound mail"}, "NetMail", "C:\\FIDO\\NETMAIL"},
      {"tab between keyword and value", {"CPS\t960"}, "cps", "960"},
      {"tabs stop every 4 columns", {"Name\t\tJo\tSysop"}, "Name", "Jo  Sysop"},
      {"keyword alone", {"Flag"}, "Flag", std::nullopt},
      {"keyword alone after a blank-trim", {"  Flag  "}, "Flag", std::nullopt},
      {"empty value", {"Flag ;none"}, "Flag", ""},
      {"comment cuts the keyword", {"Flag;x y"}, "Flag", std::nullopt},
      {"comment cuts the value", {"Picture [[F  ;x"}, "Picture", "[[F"},
      {"lower-case keyword", {"name Joe Sysop"}, "Name", "Joe Sysop"},
      {"upper-case keyword", {"NAME Joe Sysop"}, "Name", "Joe Sysop"},
      {"asked in mixed case", {"NetMail /x"}, "nEtMaIl", "/x"},
      {"value keeps its case", {"Attrib Pvt Loc Crash"}, "Attrib", "Pvt Loc Crash"},
      {"inner blanks kept", {"Name Joe   Sysop  "}, "Name", "Joe   Sysop"},
      {"control bytes trimmed", {"Name \x01Joe\x02\x7F\x03"}, "Name", "Joe\x02\x7F"},
      {"repeat: the last wins", {"Cps 300", "Cps 960"}, "Cps", "960"},
      {"repeat: an empty last wins", {"Flag /tmp/flag", "Flag ;none"}, "Flag", ""},
      {"repeat: keyword alone is no entry", {"Flag /tmp/flag", "Flag"}, "Flag", "/tmp/flag"},
      {"unknown keyword stored", {"Colour blue", "Name Joe"}, "colour", "blue"},
      {"unknown keyword does not disturb", {"Colour blue", "Name Joe"}, "Name", "Joe"},
      {"a keyword is a whole word", {"NameX Joe"}, "Name", std::nullopt},
      {"code page capital folds",
       {"\x8E"
        "BER x"},
       "\x84"
       "ber",
       "x"},
      {"empty line", {""}, "Name", std::nullopt},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigTable table = ReadBytes(DosLines(c.lines));
    // The default is a text that no line holds, so getting it back proves that no entry was found.
    EXPECT_EQ(ConfigText(c.keyword, "<default>", table), c.value.value_or("<default>"));
  }
}

// The keyword is stored in lower case, then one byte 0xFF, then the value. The comment line and
// the bare "Flag" take no place in the table.
TEST(ReadConfigTest, EntryHoldsKeywordSeparatorValue) {
  ConfigTable table = ReadBytes(DosLines({"; head", "NetMail   /var/netmail  ; out", "Flag"}));
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0], "netmail\xFF/var/netmail");
}

struct NumberCase {
  const char* line;
  std::uint16_t expected;
};

// A number is read in 32 bits and then cut to 16: -1 becomes 65535 and 70000 becomes 70000 - 65536
// = 4464. What does not fit 32 bits, 2147483648 or $100000000, gives the default, as do an empty
// value, trailing letters, a sign alone and a keyword that is absent.
TEST(ConfigNumberTest, ReadsByTheNumberRule) {
  const NumberCase cases[] = {
      {"Cps 960", 960},   {"Cps +960", 960}, {"Cps 960 ; fast", 960}, {"Cps $3C0", 960},
      {"Cps $3c0", 960},  {"Cps 0", 0},      {"Cps -1", 65535},       {"Cps 70000", 4464},
      {"Cps abc", 230},   {"Cps ;", 230},    {"Cps 960x", 230},       {"Cps 9 60", 230},
      {"Cps $", 230},     {"Cps -", 230},    {"Cps 2147483648", 230}, {"Cps $100000000", 230},
      {"Speed 960", 230},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.line);
    ConfigTable table = ReadBytes(DosLines({c.line}));
    EXPECT_EQ(ConfigNumber("Cps", 230, table), c.expected);
  }
}

TEST(ReadConfigTest, MissingFileWritesItsLineAndIsNotOk) {
  TempDir tmp;
  const std::string name = tmp.path("Zembrik.CFG");
  ConfigTable table;
  Messages messages;
  ReadConfig(name, table, messages.sink());
  // This flag tells a missing file from an empty one, which reads as ok with no entries.
  EXPECT_FALSE(table.ok);
  EXPECT_TRUE(table.entries.empty());
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(messages.lines[0], "\x04 Not open " + name);
}

TEST(ReadConfigTest, EntriesAfterTheTwoHundredthAreDropped) {
  struct Case {
    const char* what;
    int fillers;
    std::string expected;
  };
  // The fillers come first, so 199 of them leave Name the last of the 200 places and 200 leave it
  // none.
  const Case cases[] = {
      {"Name is the 200th entry", 199, "Late"},
      {"Name is the 201st entry", 200, "<default>"},
      {"Name is far beyond", 1000, "<default>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines;
    for (int i = 0; i < c.fillers; ++i) {
      // Mixed in to show that the limit counts entries and not lines.
      lines.push_back("; comments make no entry");
      lines.push_back("Filler" + std::to_string(i) + " x");
    }
    lines.push_back("Name Late");
    lines.push_back("Cps 960");
    ConfigTable table = ReadBytes(DosLines(lines));
    EXPECT_LE(table.entries.size(), ConfigTable::kMaxEntries);
    EXPECT_EQ(ConfigText("Name", "<default>", table), c.expected);
  }
}

// Each repeat takes a place of its own: Name Early and 199 of the fillers fill the table, and the
// last line is dropped. If a repeat replaced the earlier entry, the table would hold two entries
// and Late would win.
TEST(ReadConfigTest, LaterRepeatBeyondTheTableDoesNotWin) {
  std::vector<std::string> lines{"Name Early"};
  for (int i = 0; i < 250; ++i) lines.push_back("Filler x");
  lines.push_back("Name Late");
  ConfigTable table = ReadBytes(DosLines(lines));
  EXPECT_EQ(ConfigText("Name", "", table), "Early");
}

TEST(ReadConfigTest, AnyBytesReadWithoutFault) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"noise", testing::BinaryNoise(100000)},
      {"all NUL", std::string(5000, '\0')},
      {"all 0xFF", std::string(5000, '\xFF')},
      {"long line", "Name " + std::string(10000, 'x') + "\r\nCps 960\r\n"},
      {"one line of blanks", std::string(10000, ' ')},
      {"one line of tabs", std::string(10000, '\t') + "x y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfigTable table = ReadBytes(c.bytes);
    EXPECT_LE(table.entries.size(), ConfigTable::kMaxEntries);
    for (const std::string& e : table.entries) {
      // The limit covers the whole entry: keyword, separator and value together.
      EXPECT_LE(e.size(), 255u);
      // A lookup needs the separator to split an entry, so none may be stored without it.
      EXPECT_NE(e.find('\xFF'), std::string::npos);
    }
  }
}

TEST(ReadConfigTest, LongLineKeepsItsFirst255Characters) {
  ConfigTable table = ReadBytes("Name " + std::string(10000, 'x') + "\r\nCps 960\r\n");
  // "Name " takes 5 of the 255 characters, which leaves 250.
  EXPECT_EQ(ConfigText("Name", "", table), std::string(250, 'x'));
  // The rest of the long line has to be skipped up to its end, or the next line would not be read
  // as Cps.
  EXPECT_EQ(ConfigNumber("Cps", 230, table), 960);
}

TEST(ReadConfigTest, NulAndHighBytesStayInValues) {
  // The value itself holds 0xFF, the byte that separates keyword and value, so a lookup has to
  // split at the first one. The length 5 keeps the NUL inside.
  const std::string value = std::string("a\0b\xFF\xB3", 5);
  ConfigTable table = ReadBytes("Name " + value + "\r\n");
  EXPECT_EQ(ConfigText("Name", "", table), value);
}

// A freed table can still be asked; it answers like an empty one.
TEST(FreeConfigTest, LeavesOnlyDefaults) {
  ConfigTable table = ReadBytes(DosLines({"Name Joe"}));
  FreeConfig(table);
  EXPECT_EQ(ConfigText("Name", "<default>", table), "<default>");
}

// The directory and the base name given here show up in the results: relative places are put under
// /opt/fido/, and the default log is /opt/fido/zembrik.frq. The caller passes bbs because Cps is
// stored there and not in Settings.
Settings Take(const std::vector<std::string>& lines, CurrentBbs& bbs) {
  ConfigTable table = ReadBytes(DosLines(lines));
  Settings settings;
  TakeSettings(table, "1.08/Test", "/opt/fido/", "zembrik", settings, bbs);
  return settings;
}

TEST(TakeSettingsTest, EmptyFileGivesEveryDefault) {
  CurrentBbs bbs;
  // A value other than the default, to show that the default is written and not just left
  // standing.
  bbs.Cps = 1;
  Settings s = Take({}, bbs);
  EXPECT_EQ(s.Name, "River Ozazo 1.08/Test");
  EXPECT_EQ(s.Address, "");
  EXPECT_EQ(s.OwnAddress, fido::FidoAddress{});
  EXPECT_EQ(s.NetMail, "");
  EXPECT_EQ(s.Attrib, "Pvt Loc FReq");
  EXPECT_EQ(bbs.Cps, 230);
  EXPECT_EQ(s.Picture, "[[F          [0000] [[D");
  // The run of blanks in the picture is hard to count by eye: 3 + 10 + 6 + 1 + 3 characters.
  EXPECT_EQ(s.Picture.size(), 23u);
  EXPECT_EQ(s.BBSList, "/opt/fido/zembrik.frq");
  EXPECT_EQ(s.Flag, "");
  EXPECT_EQ(s.Outbound, "");
  EXPECT_EQ(s.CodePage, 0);
}

TEST(TakeSettingsTest, TakesEverySettingGiven) {
  CurrentBbs bbs;
  bbs.FromList = true;
  bbs.ToName = "kept";
  bbs.BbsAddressText = "1:2/3";
  Settings s = Take({"Name Joe Sysop", "Address 2:5020/1042.7 ; point", "NetMail /var/netmail",
                     "Attrib Pvt Crash", "Cps 960", "Picture [[F [[D", "BBSList /var/log/req.log",
                     "Flag /var/flags/repack", "CodePage 866", "Outbound /var/spool/binkd/outbound"},
                    bbs);
  EXPECT_EQ(s.Name, "Joe Sysop");
  EXPECT_EQ(s.Address, "2:5020/1042.7");
  EXPECT_EQ(s.OwnAddress, (fido::FidoAddress{2, 5020, 1042, 7}));
  // NetMail gets a closing slash, while Outbound below stays as written.
  EXPECT_EQ(s.NetMail, "/var/netmail/");
  EXPECT_EQ(s.Attrib, "Pvt Crash");
  EXPECT_EQ(bbs.Cps, 960);
  EXPECT_EQ(s.Picture, "[[F [[D");
  EXPECT_EQ(s.BBSList, "/var/log/req.log");
  EXPECT_EQ(s.Flag, "/var/flags/repack");
  EXPECT_EQ(s.Outbound, "/var/spool/binkd/outbound");
  EXPECT_EQ(s.CodePage, 866);
  // The caller resets these, not the settings step.
  EXPECT_TRUE(bbs.FromList);
  EXPECT_EQ(bbs.ToName, "kept");
  EXPECT_EQ(bbs.BbsAddressText, "1:2/3");
}

TEST(TakeSettingsTest, EveryNodelistLineCountsRelativeOnesInTheConfigurationsDirectory) {
  CurrentBbs bbs;
  EXPECT_TRUE(Take({}, bbs).Nodelist.empty());
  // Here repeats add up in the order of the file, where for other keywords the last one wins. The
  // bare "Nodelist" makes no entry, so it adds no empty name.
  const Settings s = Take({"Nodelist /var/spool/ftn/nodelist/NODELIST", "nodelist lists/FSXNET", "Nodelist",
                           "NODELIST POINTS.TXT ; the points"},
                          bbs);
  EXPECT_EQ(s.Nodelist, (std::vector<std::string>{"/var/spool/ftn/nodelist/NODELIST",
                                                  "/opt/fido/lists/FSXNET", "/opt/fido/POINTS.TXT"}));
}

TEST(TakeSettingsTest, AddressTextKeptVerbatim) {
  CurrentBbs bbs;
  Settings s = Take({"Address Address 2:123/45"}, bbs);
  EXPECT_EQ(s.Address, "Address 2:123/45");
  // The text keeps the second "Address", but with that word in front the zone is not read and
  // comes out as 0.
  EXPECT_EQ(s.OwnAddress, (fido::FidoAddress{0, 123, 45, 0}));
}

TEST(TakeSettingsTest, NetMailEndsInSlash) {
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  // An empty value has to stay empty, since adding the slash would turn "not set" into the root
  // directory. A backslash at the end does not count as a slash, and a drive letter does not make
  // a place absolute, so both DOS forms go under /opt/fido/.
  const Case cases[] = {
      {{"NetMail /var/spool/netmail"}, "/var/spool/netmail/"},
      {{"NetMail /var/spool/netmail/"}, "/var/spool/netmail/"},
      {{"NetMail /"}, "/"},
      {{"NetMail netmail"}, "/opt/fido/netmail/"},
      {{"NetMail C:\\FIDO\\NETMAIL\\"}, "/opt/fido/C:\\FIDO\\NETMAIL\\/"},
      {{"NetMail D:"}, "/opt/fido/D:/"},
      {{"NetMail ;none"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "no line" : c.lines[0]);
    CurrentBbs bbs;
    EXPECT_EQ(Take(c.lines, bbs).NetMail, c.expected);
  }
}

// Relative places follow the configuration's directory, "~/" the home
// directory; absolute ones stay.
TEST(TakeSettingsTest, PlacesFollowTheConfigurationsDirectory) {
  // Sets HOME for this test and puts the old state back when the test ends, also when it leaves
  // early; later tests in the same process would otherwise see /home/ivan.
  struct HomeIs {
    std::string old;
    bool had;
    explicit HomeIs(const char* home) : had(std::getenv("HOME") != nullptr) {
      // Copied before setenv runs, because the pointer from getenv may not be used after the
      // variable changes.
      if (had) old = std::getenv("HOME");
      ::setenv("HOME", home, 1);
    }
    // A HOME that was not set is removed again, since an empty one is a different state.
    ~HomeIs() {
      if (had) ::setenv("HOME", old.c_str(), 1);
      else ::unsetenv("HOME");
    }
  } home("/home/ivan");
  struct Case {
    std::string line;
    // A pointer to member lets one loop check a different field for each line.
    std::string Settings::*field;
    std::string expected;
  };
  const Case cases[] = {
      {"NetMail netmail", &Settings::NetMail, "/opt/fido/netmail/"},
      {"NetMail ~/fido/netmail", &Settings::NetMail, "/home/ivan/fido/netmail/"},
      {"NetMail /var/spool/netmail", &Settings::NetMail, "/var/spool/netmail/"},
      {"Outbound outb", &Settings::Outbound, "/opt/fido/outb"},
      {"Outbound ~/outb", &Settings::Outbound, "/home/ivan/outb"},
      {"Outbound /var/spool/ftn/outb", &Settings::Outbound, "/var/spool/ftn/outb"},
      {"BBSList log/req.log", &Settings::BBSList, "/opt/fido/log/req.log"},
      {"BBSList ~/req.log", &Settings::BBSList, "/home/ivan/req.log"},
      {"Flag netmail.flg", &Settings::Flag, "/opt/fido/netmail.flg"},
      {"Flag ~/flags/x", &Settings::Flag, "/home/ivan/flags/x"},
      {"Binkd binkd.cfg", &Settings::Binkd, "/opt/fido/binkd.cfg"},
      {"Binkd /etc/binkd/binkd.cfg", &Settings::Binkd, "/etc/binkd/binkd.cfg"},
      {"Binkd ~user/binkd.cfg", &Settings::Binkd, "/opt/fido/~user/binkd.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CurrentBbs bbs;
    const Settings s = Take({c.line}, bbs);
    // "~user/" is not the home directory form and is treated like any relative name.
    EXPECT_EQ(s.*c.field, c.expected);
    EXPECT_EQ(s.ConfigDir, "/opt/fido/");
  }
}

TEST(TakeSettingsTest, CodePageOnlyKnownPages) {
  struct Case {
    const char* line;
    int expected;
  };
  // $362 is 3*256 + 6*16 + 2 = 866. 850 reads as a number but is not one of the pages taken, so it
  // gives 0 just like text that does not read.
  const Case cases[] = {
      {"CodePage 437", 437}, {"CodePage 866", 866}, {"codepage $362", 866}, {"CodePage 850", 0},
      {"CodePage abc", 0},   {"CodePage ;", 0},     {"Other 1", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CurrentBbs bbs;
    EXPECT_EQ(Take({c.line}, bbs).CodePage, c.expected);
  }
}

// MiB of a list read at most: any number from 1, else the default.
TEST(TakeSettingsTest, MaxListSizeInMebibytes) {
  struct Case {
    const char* line;
    int expected;
  };
  // TakeSettings falls back to 256 without a word; it is SettingProblem that reports the bad
  // value, so a caller that skips it will not notice.
  const Case cases[] = {
      {"MaxListSize 1024", 1024}, {"maxlistsize 1", 1},      {"MaxListSize 65535", 65535},
      {"MaxListSize 0", 256},     {"MaxListSize lots", 256}, {"Other 1", 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CurrentBbs bbs;
    EXPECT_EQ(Take({c.line}, bbs).MaxListSize, c.expected);
  }
}

// A value of our own that does not read is refused, never taken as the
// default: one line naming it.
TEST(SettingProblemTest, AMaxListSizeThatDoesNotReadIsRefused) {
  struct Case {
    const char* line;
    const char* problem;  // empty: none
  };
  // The rule is stricter than that of ConfigNumber, which would cut -1 to 65535 and 65537 to 1 and
  // so let them pass; here both are refused, and so is the hexadecimal $100. The message quotes
  // the value as written, but of a long one just the first 20 characters and "...".
  const Case cases[] = {
      {"MaxListSize 1", ""},
      {"MaxListSize 65535", ""},
      {"MaxListSize 512 ; more", ""},
      {"Other 0", ""},
      {"MaxListSize 0", "MaxListSize 0: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize -1", "MaxListSize -1: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize abc", "MaxListSize abc: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize 65536", "MaxListSize 65536: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize 65537", "MaxListSize 65537: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize $100", "MaxListSize $100: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize 123456789012345678901234567890",
       "MaxListSize 12345678901234567890...: a number of MiB from 1 to 65535 expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // An absent keyword is no problem, and a trailing comment is cut before the value gets here.
    EXPECT_EQ(SettingProblem(ReadBytes(DosLines({c.line}))), c.problem);
  }
}

}  // namespace
}  // namespace config
