#include "app/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "fido/address.h"
#include "tests/support/folding.h"
#include "tests/support/tempdir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The map is captured by value, so the pointers handed out point into the function's own copy and
// last as long as it does, even when the caller passed a temporary map. A variable missing from
// the map gives nullptr, while one set to "" gives an empty string; the cases below rely on that
// difference.
Environment EnvOf(const std::map<std::string, std::string>& vars) {
  return [vars](const char* name) -> const char* {
    const auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(SearchFromEnvironment, BesideTheProgramThenTheUserThenTheSystem) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> dirs;
  };
  const Case cases[] = {
      {{{"HOME", "/home/op"}}, {"/opt/z/", "/home/op/.config/zembrik/", "/etc/zembrik/"}},
      {{{"HOME", "/home/op/"}}, {"/opt/z/", "/home/op/.config/zembrik/", "/etc/zembrik/"}},
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/cfg"}}, {"/opt/z/", "/cfg/zembrik/", "/etc/zembrik/"}},
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/cfg/"}}, {"/opt/z/", "/cfg/zembrik/", "/etc/zembrik/"}},
      // A relative or empty XDG_CONFIG_HOME does not count.
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "cfg"}},
       {"/opt/z/", "/home/op/.config/zembrik/", "/etc/zembrik/"}},
      {{{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", ""}},
       {"/opt/z/", "/home/op/.config/zembrik/", "/etc/zembrik/"}},
      {{}, {"/opt/z/", "/etc/zembrik/"}},
      {{{"HOME", ""}}, {"/opt/z/", "/etc/zembrik/"}},
      {{{"ZEMBRIK_SYSCONFDIR", "/tmp/etc"}}, {"/opt/z/", "/tmp/etc/zembrik/"}},
      {{{"ZEMBRIK_SYSCONFDIR", ""}}, {"/opt/z/", "/etc/zembrik/"}},
      // A place named twice is looked in once.
      {{{"XDG_CONFIG_HOME", "/opt"}, {"ZEMBRIK_SYSCONFDIR", "/opt"}}, {"/opt/z/", "/opt/zembrik/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    // The path is split at its last slash: "/opt/z/" becomes the first directory and "zembrik" the
    // base name of the files looked for.
    const ConfigSearch s = SearchFromEnvironment("/opt/z/zembrik", EnvOf(c.env));
    EXPECT_EQ(s.dirs, c.dirs);
    EXPECT_EQ(s.base, "zembrik");
    EXPECT_EQ(s.namedFile, "");
  }
  EXPECT_EQ(SearchFromEnvironment("/opt/z/zembrik", EnvOf({{"ZEMBRIK_CONFIG", "/x/my.cfg"}})).namedFile,
            "/x/my.cfg");
  // A bare program name has no directory part, so the first place is the empty string, which
  // stands for the current directory when a file name is appended. With no HOME the user's place
  // is left out altogether rather than kept as an empty entry.
  EXPECT_EQ(SearchFromEnvironment("zembrik", EnvOf({})).dirs,
            (std::vector<std::string>{"", "/etc/zembrik/"}));
}

TEST(CacheDir, TheUsersCacheDirectoryOrNone) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* dir;
  };
  // Unlike the search directories, the result has no slash at its end, and one at the end of
  // XDG_CACHE_HOME is not doubled. A relative XDG_CACHE_HOME falls back to HOME; a relative HOME
  // has nothing to fall back to and gives an empty string.
  const Case cases[] = {
      {{{"HOME", "/home/op"}}, "/home/op/.cache/zembrik"},
      {{{"HOME", "/home/op"}, {"XDG_CACHE_HOME", "/var/cache/op/"}}, "/var/cache/op/zembrik"},
      {{{"HOME", "/home/op"}, {"XDG_CACHE_HOME", "cache"}}, "/home/op/.cache/zembrik"},
      {{{"HOME", "relative"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    EXPECT_EQ(CacheDir(EnvOf(c.env)), c.dir);
  }
}

// Four places, each holding a configuration of its own name and a BBS list
// that names its own SysOp, or nothing.
struct Places {
  // All four directories exist from the start, so a place passed over in a test is passed over for
  // what it holds, not because its directory is absent.
  Places() {
    for (const char* d : {"prog", "xdg/zembrik", "etc/zembrik", "named"})
      fs::create_directories(root.path() / d);
  }
  // The directory's name goes into both files, so a test can tell separately where the settings
  // and where the BBS list came from. The list keeps the name zembrik.lst whatever cfgName is, and
  // its mask FILES.TXT matches the file name most tests pass as the one viewed.
  void Hold(const std::string& dir, const std::string& cfgName = "zembrik.cfg") {
    root.Write(dir + "/" + cfgName, "Name From " + dir + "\r\n");
    root.Write(dir + "/zembrik.lst", "FILES.TXT Name SysOp of " + dir + " Aka 2:5020/1\r\n");
  }
  // Each variable points below the temporary root, which keeps the real /etc and home directory of
  // the machine out of the search. HOME is set too, but XDG_CONFIG_HOME is absolute and takes
  // precedence over it.
  ConfigSearch Search(bool named) const {
    std::map<std::string, std::string> env = {
        {"XDG_CONFIG_HOME", root / "xdg"}, {"ZEMBRIK_SYSCONFDIR", root / "etc"}, {"HOME", root / "home"}};
    if (named) env["ZEMBRIK_CONFIG"] = root / "named/other.cfg";
    return SearchFromEnvironment(root / "prog/zembrik", EnvOf(env));
  }
  testsupport::TempDir root;
};

TEST(ReadConfiguration, TheFirstPlaceHoldingAConfigurationIsTheProgramsDirectory) {
  struct Case {
    std::vector<std::string> holding;
    bool named;
    const char* read;  // the place whose configuration and BBS list are read
  };
  const Case cases[] = {
      {{"prog", "xdg/zembrik", "etc/zembrik"}, false, "prog"},
      {{"xdg/zembrik", "etc/zembrik"}, false, "xdg/zembrik"},
      {{"etc/zembrik"}, false, "etc/zembrik"},
      {{"prog", "xdg/zembrik", "etc/zembrik", "named"}, true, "named"},
      {{"named"}, true, "named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    // A fresh tree for each case: files left by the case before would otherwise be found first.
    Places p;
    // The named configuration is other.cfg, yet the list beside it is still zembrik.lst: the list
    // follows the configuration's directory and the program's base name, not the configuration's
    // file name.
    for (const std::string& h : c.holding) p.Hold(h, h == "named" ? "other.cfg" : "zembrik.cfg");
    Configured conf;
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadConfiguration(conf, p.Search(c.named), "FILES.TXT",
                                  [&lines](std::string_view l) { lines.emplace_back(l); }));
    // The message after << is evaluated only when the check fails, that is when there is a line,
    // so lines[0] is not touched on an empty vector.
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(conf.settings.Name, std::string("From ") + c.read);
    EXPECT_EQ(conf.bbs.ToName, std::string("SysOp of ") + c.read);
    EXPECT_TRUE(conf.bbs.FromList);
    // The default request log goes where the configuration is.
    EXPECT_EQ(conf.settings.BBSList, p.root / (std::string(c.read) + "/zembrik.frq"));
    // F5 appends to the list that was read.
    EXPECT_EQ(conf.settings.BbsListFile, p.root / (std::string(c.read) + "/zembrik.lst"));
  }
}

// Without a BBS list, F5 makes it beside the configuration.
TEST(ReadConfiguration, TheBbsListToComeLiesBesideTheConfiguration) {
  Places p;
  p.root.Write("xdg/zembrik/zembrik.cfg", "Name Alone\r\n");
  Configured conf;
  ASSERT_TRUE(ReadConfiguration(conf, p.Search(false), "FILES.TXT", nullptr));
  EXPECT_EQ(conf.settings.BbsListFile, p.root / "xdg/zembrik/zembrik.lst");
}

TEST(ReadConfiguration, NamesMatchWithoutCaseInEveryPlace) {
  Places p;
  p.Hold("xdg/zembrik", "Zembrik.CFG");
  Configured conf;
  ASSERT_TRUE(ReadConfiguration(conf, p.Search(false), "FILES.TXT", nullptr));
  EXPECT_EQ(conf.settings.Name, "From xdg/zembrik");
}

TEST(ReadConfiguration, ADirectoryByTheNameHoldsNoConfiguration) {
  Places p;
  // An existence check alone would stop at this directory in the first place; the search has to go
  // on to the regular file in etc.
  fs::create_directory(p.root.path() / "prog/zembrik.cfg");
  p.Hold("etc/zembrik");
  Configured conf;
  ASSERT_TRUE(ReadConfiguration(conf, p.Search(false), "FILES.TXT", nullptr));
  EXPECT_EQ(conf.settings.Name, "From etc/zembrik");
}

TEST(ReadConfiguration, NoConfigurationNamesEveryPlaceLookedIn) {
  Places p;
  std::vector<std::string> lines;
  const config::MessageSink sink = [&lines](std::string_view l) { lines.emplace_back(l); };
  Configured conf;
  EXPECT_FALSE(ReadConfiguration(conf, p.Search(false), "FILES.TXT", sink));
  // One line for each place, in search order. With no file to take the spelling from, the message
  // shows the default one, .CFG in capitals.
  EXPECT_EQ(lines, (std::vector<std::string>{"\x04 Not open " + (p.root / "prog/zembrik.CFG"),
                                             "\x04 Not open " + (p.root / "xdg/zembrik/zembrik.CFG"),
                                             "\x04 Not open " + (p.root / "etc/zembrik/zembrik.CFG")}));

  // A named configuration is the only place: the others are not tried.
  p.Hold("prog");
  lines.clear();
  // The program's directory now holds a readable configuration, so a fallback from the missing
  // named file would make this call succeed.
  EXPECT_FALSE(ReadConfiguration(conf, p.Search(true), "FILES.TXT", sink));
  EXPECT_EQ(lines, (std::vector<std::string>{"\x04 Not open " + (p.root / "named/other.cfg")}));
}

// The BBS list's masks fold by the code page in force: a CodePage setting
// puts its own in force before the list is matched.
TEST(ReadConfiguration, MasksFoldByTheCodePageSetting) {
  struct Case {
    int locale;  // the code page the locale put in force
    const char* setting;
    const char* mask;
    const char* viewed;
    bool matched;
  };
  const Case cases[] = {
      {437, "CodePage 866\r\n", "\x94\x80\x89\x8B.TXT", "\xE4\xA0\xA9\xAB.txt", true},  // ФАЙЛ, файл
      {437, "", "\x94\x80\x89\x8B.TXT", "\xE4\xA0\xA9\xAB.txt", false},
      {437, "CodePage 866\r\n", "\x83.TXT", "\xA0.TXT", false},  // Г is no а
      {437, "", "\x83.TXT", "\xA0.TXT", true},                   // both A by code page 437
      {437, "CodePage 437\r\n", "\x83.TXT", "\xA0.TXT", true},
      {866, "", "\x94\x80\x89\x8B.TXT", "\xE4\xA0\xA9\xAB.txt", true},  // the locale's 866 stands
      {866, "CodePage 437\r\n", "\x83.TXT", "\xA0.TXT", true},          // the setting's 437 wins
  };
  for (const Case& c : cases) {
    // Cases share their masks and the strings are not UTF-8, so the trace gives the case's index.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    // Set anew for each case and before the read, because a CodePage setting in the case before
    // changes the folding in force.
    const testsupport::FoldingBy folding(c.locale);
    Places p;
    p.root.Write("prog/zembrik.cfg", std::string("Name Op\r\n") + c.setting);
    p.root.Write("prog/zembrik.lst", std::string(c.mask) + " Name Its SysOp Aka 2:5020/1\r\n");
    Configured conf;
    ASSERT_TRUE(ReadConfiguration(conf, p.Search(false), c.viewed, nullptr));
    EXPECT_EQ(conf.bbs.FromList, c.matched);
  }
}

// A 2D address of the BBS takes the zone of our first address: the
// Address setting, else binkd's first; what is shown and journalled is
// then where the request goes.
TEST(ReadConfiguration, A2DBbsAddressTakesTheZoneOfOurFirstAddress) {
  struct Case {
    const char* settings;
    const char* aka;
    const char* own;
    const char* bbs;
  };
  const Case cases[] = {
      {"Binkd binkd.cfg\r\n", "5020/1234", "2:5020/9999.1", "2:5020/1234.0"},
      {"Address 1:2/3\r\nBinkd binkd.cfg\r\n", "5020/1234", "1:2/3.0", "1:5020/1234.0"},
      {"", "5020/1234", "0:0/0.0", "0:5020/1234.0"},
      // A net host keeps its node 0: the request goes to the host, not to
      // our own node number in its net.
      {"Binkd binkd.cfg\r\n", "5020/0", "2:5020/9999.1", "2:5020/0.0"},
      {"Binkd binkd.cfg\r\n", "2:5030/0", "2:5020/9999.1", "2:5030/0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Places p;
    // The file is written for all cases but takes part only where a Binkd setting names it; the
    // third case has no such setting and so keeps the own address 0:0/0.0. The setting gives no
    // directory, and the file is found beside the configuration.
    p.root.Write("prog/binkd.cfg",
                 "domain fidonet " + (p.root / "outb") + " 2\naddress 2:5020/9999.1@fidonet\n");
    p.root.Write("prog/zembrik.cfg", std::string("Name Op\r\n") + c.settings);
    p.root.Write("prog/zembrik.lst", std::string("FILES.TXT Name Its SysOp Aka ") + c.aka + "\r\n");
    Configured conf;
    ASSERT_TRUE(ReadConfiguration(conf, p.Search(false), "FILES.TXT", nullptr));
    EXPECT_EQ(fido::FormatAddress(conf.settings.OwnAddress), c.own);
    EXPECT_EQ(fido::FormatAddress(conf.bbs.BbsAddress), c.bbs);
  }
}

// A setting of ours that does not read, or binkd's configuration with a
// line it refuses: one line naming the file, and no start.
TEST(ReadConfiguration, ASettingOrABinkdLineThatDoesNotReadRefusesTheStart) {
  struct Case {
    const char* settings;
    const char* binkd;
    std::string line;
  };
  const Case cases[] = {
      {"MaxListSize abc\r\n", "", "zembrik.cfg: MaxListSize abc: a number of MiB from 1 to 65535 expected"},
      {"MaxListSize 0\r\n", "", "zembrik.cfg: MaxListSize 0: a number of MiB from 1 to 65535 expected"},
      {"Binkd binkd.cfg\r\n", "kill-old-bsy 0\n", "binkd.cfg: line 1: kill-old-bsy TIME expected"},
      {"Binkd binkd.cfg\r\n", "inbound inb\n", "binkd.cfg: line 1: inbound \"inb\" is relative"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Places p;
    p.root.Write("prog/binkd.cfg", c.binkd);
    p.root.Write("prog/zembrik.cfg", std::string("Name Op\r\n") + c.settings);
    Configured conf;
    std::vector<std::string> lines;
    EXPECT_FALSE(ReadConfiguration(conf, p.Search(false), "FILES.TXT",
                                   [&lines](std::string_view l) { lines.emplace_back(l); }));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("zembrik: ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(c.line), std::string::npos) << lines.back();
  }
}

// A list in binkd's inbound is known by who sent it, as binkd's log says:
// that BBS's entry, not the one whose mask names the list; a list
// elsewhere by its name. A password in a list others can read is noted.
TEST(ReadConfiguration, AListFromBinkdsInboundIsKnownByItsSender) {
  Places p;
  const std::string inb = p.root / "inb";
  std::filesystem::create_directories(inb);
  const std::string got = p.root.Write("inb/FILES.TXT", "Files\r\n");
  const std::string elsewhere = p.root.Write("FILES.TXT", "Files\r\n");
  p.root.Write("prog/binkd.cfg", "domain fidonet " + (p.root / "outb") +
                                     " 2\naddress 2:5020/9999.1@fidonet\n" + "inbound " + inb + "\nlog " +
                                     (p.root / "binkd.log") + "\n");
  struct stat st;
  ASSERT_EQ(::stat(got.c_str(), &st), 0);
  std::tm tm{};
  ::localtime_r(&st.st_ctime, &tm);
  char date[32];
  std::strftime(date, sizeof date, "+ %d %b %H:%M:%S", &tm);
  p.root.Write("binkd.log", std::string(date) + " [7] rcvd: FILES.TXT (7, 7.00 CPS, 2:5020/77@fidonet)\n");
  p.root.Write("prog/zembrik.cfg", "Name Op\r\nBinkd binkd.cfg\r\n");
  const std::string list =
      p.root.Write("prog/zembrik.lst",
                   "FILES.TXT Name Alice Aka 2:5020/1234\r\nX.TXT Password pw Name Bob Aka 2:5020/77\r\n");
  std::filesystem::permissions(list, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  struct Case {
    std::string file;
    const char* name;
    bool fromLog;
  } cases[] = {{got, "Bob", true}, {elsewhere, "Alice", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Configured conf;
    ASSERT_TRUE(ReadConfiguration(conf, p.Search(false), c.file, nullptr));
    EXPECT_EQ(conf.bbs.ToName, c.name);
    EXPECT_EQ(conf.bbs.FromMailerLog, c.fromLog);
    EXPECT_TRUE(conf.bbs.PasswordExposed);
    EXPECT_EQ(conf.bbs.Password, c.fromLog ? "pw" : "");
  }
}

TEST(ProgramPath, DirectoryAndBase) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  };
  // The base ends at the first dot of the file name, so "a.b.c" gives "a", and a dot in a
  // directory's name does not count. The cut is limited in length: from "name.123456789012345" the
  // twelve characters ".12345678901" go and "2345" stays.
  const Case cases[] = {
      {"/usr/local/bin/zembrik", "/usr/local/bin/", "zembrik"},
      {"/opt/fido/Zembrik.exe", "/opt/fido/", "Zembrik"},
      {"./zembrik", "./", "zembrik"},
      {"zembrik", "", "zembrik"},
      {"/x/a.b.c", "/x/", "a"},
      {"/x/name.123456789012345", "/x/", "name2345"},
      {"dir.d/prog", "dir.d/", "prog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ProgramDir(c.path), c.dir);
    EXPECT_EQ(ProgramBase(c.path), c.base);
  }
  // The base is limited to 64 characters: of the 70 here the last six are dropped.
  EXPECT_EQ(ProgramBase("/" + std::string(70, 'n')), std::string(64, 'n'));
}

TEST(ProgramPath, OnlyTheRunningExecutableCountsOnPath) {
  testsupport::TempDir a, b;
  const std::string exe = b.Write("zembrik", "#!/bin/sh\n");
  // Another program of the same name, earlier on PATH.
  const std::string other = a.Write("zembrik", "#!/bin/sh\n");
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  std::filesystem::permissions(other, std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(exe, a / "linked");
  const std::string self = b / "self", noLink = a / "no-such-link";
  std::filesystem::create_symlink(exe, self);
  const std::string path = a.path().string() + ":" + b.path().string();
  struct Case {
    std::string argv0;
    std::string selfLink;
    std::string expected;
  };
  const Case cases[] = {
      {"zembrik", self, exe},
      // A link to the executable is taken as found: its directory is where the files are.
      {"linked", self, a / "linked"},
      {exe, self, exe},
      {other, self, exe},
      // Without the running executable to ask, the name and PATH as they are.
      {"zembrik", noLink, other},
      {"./zembrik", noLink, "./zembrik"},
      {"nowhere", noLink, "nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0 + " " + c.selfLink);
    EXPECT_EQ(ProgramPath(c.argv0, path.c_str(), c.selfLink.c_str()), c.expected);
  }
}

TEST(ProgramPath, NoFileByThatNameAsksTheRunningExecutable) {
  testsupport::TempDir d;
  const std::string exe = d.Write("zembrik", "#!/bin/sh\n");
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  const std::string self = d / "self";
  std::filesystem::create_symlink("/opt/fido/bin/zembrik", self);
  struct Case {
    std::string argv0;
    const char* path;
    std::string expected;
  };
  const std::string dirs = d.path().string();
  const Case cases[] = {
      // A wrapper's bare name not on PATH, or a relative name that is no file.
      {"zembrik", "/nonexistent", "/opt/fido/bin/zembrik"},
      {"zembrik", nullptr, "/opt/fido/bin/zembrik"},
      {"./zembrik-gone", "/nonexistent", "/opt/fido/bin/zembrik"},
      {"zembrik", "", "/opt/fido/bin/zembrik"},
      // Another file by that name never counts.
      {"zembrik", dirs.c_str(), "/opt/fido/bin/zembrik"},
      {exe, "/nonexistent", "/opt/fido/bin/zembrik"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    EXPECT_EQ(ProgramPath(c.argv0, c.path, self.c_str()), c.expected);
  }
  EXPECT_EQ(ProgramDir(ProgramPath("zembrik", "/nonexistent", self.c_str())), "/opt/fido/bin/");
  // The real link names this test's own executable.
  EXPECT_TRUE(std::filesystem::is_regular_file(ProgramPath("no-such-program", "/nonexistent")));
}

TEST(ChooseCodePage, SettingThenLocale) {
  using ui::CodePage;
  EXPECT_EQ(ChooseCodePage(866, nullptr, nullptr, "en_US.UTF-8"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(437, "ru_RU.UTF-8", nullptr, nullptr), CodePage::Cp437);
  // 850 is not one of the supported settings, so it counts as no setting and the locale decides.
  EXPECT_EQ(ChooseCodePage(850, nullptr, nullptr, "ru_RU.UTF-8"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, nullptr, nullptr, "uk_UA.UTF-8"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, nullptr, "be_BY", "en_GB"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, "C.UTF-8", nullptr, "ru_RU.UTF-8"), CodePage::Cp437);  // LC_ALL first
  // Empty locale strings are skipped like null ones; the first that has text decides, even if it
  // leads to 437, as "C.UTF-8" does above.
  EXPECT_EQ(ChooseCodePage(0, "", "", "ru"), CodePage::Cp866);
  // The whole language code must match: sharing the first letter with "ru" is not enough.
  EXPECT_EQ(ChooseCodePage(0, nullptr, nullptr, "rw_RW"), CodePage::Cp437);
  EXPECT_EQ(ChooseCodePage(0, nullptr, nullptr, nullptr), CodePage::Cp437);
}

}  // namespace
}  // namespace app
