#include "app/cmdline.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace app {
namespace {

TEST(ReadCommandLine, SchemeFileAndExitCode) {
  // Files that exist, for the rule on a first argument beginning with "/".
  const std::set<std::string> files = {"list.txt", "/srv/dnlists/FILES.TXT", "/dn.txt", "--help"};
  const auto isFile = [&files](const std::string& n) { return files.count(n) != 0; };
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool grey;
    const char* file;
  };
  const Case cases[] = {
      {{}, Action::Usage, false, ""},
      {{""}, Action::Usage, false, ""},
      {{"", "/dn"}, Action::Usage, false, ""},
      {{"--help"}, Action::Help, false, ""},
      {{"--version"}, Action::Version, false, ""},
      // Options anywhere before "--", long ones by a start that fits one alone.
      {{"--help", "/dn"}, Action::Help, false, ""},
      {{"list.txt", "--version"}, Action::Version, false, ""},
      {{"-h"}, Action::Help, false, ""},
      {{"-V"}, Action::Version, false, ""},
      {{"-Vh"}, Action::Help, false, ""},
      {{"--vers"}, Action::Version, false, ""},
      {{"--he", "list.txt"}, Action::Help, false, ""},
      // After "--" a name that begins with "-" is the file.
      {{"--", "-list.txt", "/dn"}, Action::View, true, "-list.txt"},
      {{"--", "--help"}, Action::View, false, "--help"},
      {{"list.txt", "--", "/dn"}, Action::View, true, "list.txt"},
      {{"-"}, Action::View, false, "-"},
      // A path never turns a switch on.
      {{"/srv/dnlists/FILES.TXT"}, Action::View, false, "/srv/dnlists/FILES.TXT"},
      {{"/dn.txt"}, Action::View, false, "/dn.txt"},
      {{"/srv/dnlists/FILES.TXT", "/dn"}, Action::View, true, "/srv/dnlists/FILES.TXT"},
      {{"list.txt", "/dn"}, Action::View, true, "list.txt"},
      {{"list.txt", "/DN"}, Action::View, true, "list.txt"},
      {{"list.txt", "/dn-"}, Action::View, false, "list.txt"},
      // "/dn-" wins wherever it stands.
      {{"list.txt", "/dn", "/dn-"}, Action::View, false, "list.txt"},
      {{"list.txt", "/dn-", "/dn"}, Action::View, false, "list.txt"},
      {{"list.txt", "dn"}, Action::View, false, "list.txt"},
      // A first argument like "/dn" that is no file is still a switch too.
      {{"/dn"}, Action::View, true, "/dn"},
      {{"/x/dn"}, Action::View, true, "/x/dn"},
      {{"/dn", "/dn-"}, Action::View, false, "/dn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine l = ReadCommandLine(c.args, isFile);
    EXPECT_EQ(l.action, c.action);
    EXPECT_EQ(l.fileName, c.file);
    EXPECT_EQ(SwitchOn(l.switchText, "dn", false), c.grey);
  }
}

TEST(ReadCommandLine, RequestsOfAllOrOneBbs) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* address;
  };
  const Case cases[] = {
      {{"--requests"}, Action::Requests, ""},
      {{"--requests", "2:5020/1234"}, Action::Requests, "2:5020/1234"},
      {{"--requests", "2:5020/1234", "more"}, Action::Usage, ""},
      {{"list.txt", "--requests"}, Action::Requests, "list.txt"},
      {{"--requests=2:5020/1234"}, Action::Requests, "2:5020/1234"},
      {{"--req", "2:5020/1234"}, Action::Requests, "2:5020/1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine l = ReadCommandLine(c.args, [](const std::string&) { return false; });
    EXPECT_EQ(l.action, c.action);
    EXPECT_EQ(l.address, c.address);
  }
}

// --bbs takes the BBS's address in place of a file, and switches beside it.
TEST(ReadCommandLine, TheNewestListOfABbs) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    const char* bbs;
    const char* switches;
    bool problem;
  };
  const Case cases[] = {
      {{"--bbs", "2:5020/1234"}, Action::View, "2:5020/1234", "", false},
      {{"--bbs", "2:5020/1234", "/dn"}, Action::View, "2:5020/1234", "/dn", false},
      {{"--bbs"}, Action::Usage, "", "", true},
      {{"--bbs", "/dn"}, Action::Usage, "", "", true},
      {{"--bbs=2:5020/1234", "/dn"}, Action::View, "2:5020/1234", "/dn", false},
      {{"/dn", "--bb", "2:5020/1234"}, Action::View, "2:5020/1234", "/dn", false},
      // Its list takes the place of a file.
      {{"list.txt", "--bbs", "2:5020/1234"}, Action::Usage, "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine l = ReadCommandLine(c.args, [](const std::string&) { return false; });
    EXPECT_EQ(l.action, c.action);
    EXPECT_EQ(l.bbs, c.bbs);
    EXPECT_EQ(l.switchText, c.switches);
    EXPECT_EQ(!l.problem.empty(), c.problem);
    if (c.action == Action::View && *c.bbs != '\0') {
      EXPECT_EQ(l.fileName, "");
    }
  }
}

// A wrong command line says what is wrong on one line, and nothing is run.
TEST(ReadCommandLine, WrongOptionsAreNamedAsTyped) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--bogus"}, "unknown option '--bogus' (zembrik --help lists them)"},
      {{"list.txt", "--bogus=1"}, "unknown option '--bogus' (zembrik --help lists them)"},
      {{"--HELP"}, "unknown option '--HELP' (zembrik --help lists them)"},
      {{"-x", "list.txt"}, "unknown option '-x' (zembrik --help lists them)"},
      {{"-hx"}, "unknown option '-x' (zembrik --help lists them)"},
      {{"--"}, ""},
      {{"--help=yes"}, "option '--help' takes no value (zembrik --help lists them)"},
      {{"--requests", "2:5020/1", "more"},
       "--requests takes one ADDRESS at most, not also more (usage: zembrik --requests [ADDRESS])"},
  };
  for (const auto& [args, problem] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CommandLine l = ReadCommandLine(args, [](const std::string&) { return false; });
    EXPECT_EQ(l.action, Action::Usage);
    EXPECT_EQ(l.problem, problem);
  }
}

TEST(SwitchOn, IsAPlainSubstringSearch) {
  struct Case {
    std::vector<std::string> args;
    bool dn;
  };
  const Case cases[] = {
      {{"list.txt", "/DN"}, true},
      {{"list.txt", "/dn"}, true},
      {{"list.txt", "/x/dn"}, true},
      {{"list.txt", "/dnx"}, true},
      {{"list.txt", "/dn-"}, false},
      {{"list.txt", "/dn", "/dn-"}, false},
      {{"list.txt", "dn"}, false},
      {{"list.txt"}, false},
      {{"/dn"}, true},  // the file name is an argument like the others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(SwitchOn(CollectSwitches(c.args), "dn", false), c.dn);
  }
  EXPECT_TRUE(SwitchOn("", "dn", true));
  EXPECT_TRUE(SwitchOn("/\x90X", "\x82x", false));  // folded as code page 437
  EXPECT_EQ(CollectSwitches({"f", std::string(300, '/')}).size(), 255u);
}

// In both schemes a line requested before shows by its colour alone: its
// colours differ from each other and from every other line's, on the
// cursor line too.
TEST(Palettes, EarlierRequestsHaveColoursOfTheirOwn) {
  for (const ui::Palette& p : {DefaultPalette(), DnPalette()}) {
    SCOPED_TRACE(static_cast<int>(p.TextAttr));
    const std::set<int> plain = {p.TextAttr, p.QueuedAttr, p.RequestedAttr, p.WaitingAttr, p.ReceivedAttr};
    const std::set<int> cursor = {p.CursorAttr, p.CursorQueuedAttr, p.CursorRequestedAttr,
                                  p.CursorWaitingAttr, p.CursorReceivedAttr};
    EXPECT_EQ(plain.size(), 5u);
    EXPECT_EQ(cursor.size(), 5u);
  }
}

}  // namespace
}  // namespace app
