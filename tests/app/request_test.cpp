// The request writer through the viewer's loop: marked lines, G, the
// messages, the log and the flag file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "base/stop.h"
#include "fido/address.h"
#include "mailer/binkdconfig.h"
#include "tests/app/session_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/keyname.h"
#include "viewer/keyloop.h"
#include "viewer/toprow.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testsupport::Join;
using testsupport::ReadAll;
using testsupport::Typed;
using ui::Key;

using namespace ui::literals;

class Request : public RequestSession {
 protected:
  void SetUp() override {
    RequestSession::SetUp();
    config::BindText(s.settings.BBSList, s.requestLog);
  }
};

TEST_F(Request, GWritesTheMarkedLines) {
  Start(Entries(6));
  Run({"Space"_key, "Space"_key, "Space"_key, "Space"_key, "Space"_key});
  ASSERT_EQ(s.requestList.count, 5);
  const std::string bottom = s.screen.TextAt(1, 25, 80);
  Run({"G"_key});

  EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Subject(2), "F1.ZIP F2.ZIP F3.ZIP F4.ZIP ");
  EXPECT_EQ(Subject(3), "F5.ZIP ");
  const std::string msg = ReadAll(netMail + "2.msg");
  EXPECT_NE(msg.find("\x01"
                     "DESC F4.ZIP       d4\r"),
            std::string::npos);
  EXPECT_TRUE(msg.ends_with(std::string("\r\0", 2)));

  // The lines show as requested; the cursor stays on line 6.
  EXPECT_EQ(s.view.CursorRow, 6);
  for (int row = 2; row <= 6; ++row) EXPECT_EQ(s.screen.at(2, row).attr, s.palette.RequestedAttr) << row;
  EXPECT_EQ(s.screen.at(2, 7).attr, s.palette.CursorAttr);
  EXPECT_EQ(s.screen.TextAt(1, 25, 80), bottom);
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 1),
            "\xFE"
            "F1.ZIP 100 [0] d1");
  EXPECT_EQ(s.requestList.count, 0);

  EXPECT_EQ(ReadAll(dir / "zembrik.frq"),
            "F1.ZIP d1\r\nF2.ZIP d2\r\nF3.ZIP d3\r\nF4.ZIP d4\r\nF5.ZIP d5\r\n");
  EXPECT_EQ(ReadAll(dir / "netmail.flg"), "14:05:09 - Ruvud NetMail - create Zembrik 1.08/Test");
  EXPECT_TRUE(shown.empty());

  // A requested line cannot be marked again, and G then has nothing to do.
  Run({Key::Ext(ui::scan::Up), "Space"_key, "G"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(MessageFiles().size(), 2u);
}

TEST_F(Request, GAndTheLettersOnItsKey) {
  Start(Entries(5));
  int expected = 0;
  for (int key : {0x47, 0x67, 0x8F, 0xAF}) {  // G, g, and П, п of code page 866
    Run({"Space"_key, Key::Char(static_cast<std::uint8_t>(key))});
    EXPECT_EQ(MessageFiles().size(), static_cast<std::size_t>(++expected)) << key;
    EXPECT_EQ(s.requestList.count, 0);
  }
}

// Keys of a paste with no field open are no commands: a pasted G writes
// nothing, a blank marks nothing, a line break opens no dialog. In the
// request dialog's field the same paste is text.
TEST_F(Request, APasteIsNoCommandOfTheViewerButTextInAField) {
  Start(Entries(5));
  Run({"Space"_key});
  ASSERT_EQ(s.requestList.count, 1);
  term.Paste("G g  \xAF");
  Run({});
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_EQ(s.requestList.count, 1);
  EXPECT_EQ(s.view.CurrentLine(), 2);

  term.Push("Enter"_key);
  term.Paste("F9.ZIP G");
  term.Push(Key::Ext(ui::scan::PgDn));
  Run({});
  EXPECT_EQ(s.requestLine, "F9.ZIP G");
  EXPECT_TRUE(MessageFiles().empty());
}

TEST_F(Request, TheRequestLineGoesFirst) {
  Start(Entries(2));
  s.requestLine = "A.ZIP B.ZIP";
  Run({"Space"_key, "G"_key});
  EXPECT_EQ(MessageFiles(), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(Subject(2), "A.ZIP B.ZIP");
  EXPECT_EQ(Subject(3), "F1.ZIP ");
  EXPECT_EQ(s.requestLine, "");
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "F1.ZIP d1\r\n");
}

// Beside a six-digit total the field is shorter: the place a refusal
// names is cut at its start to that field, its last part still read.
TEST_F(Request, ARefusalBesideAWideTotalKeepsTheEndOfThePlace) {
  const std::string deep = dir / ("gone" + std::string(40, 'd'));
  const struct {
    bool outbound;
    std::string end;
  } cases[] = {{false, "/2.msg "}, {true, "ddd/outb "}};
  Start(Entries(100000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    s.settings.NetMail = deep + "/";
    s.settings.Outbound = c.outbound ? deep + "/outb" : "";
    if (s.requestList.count == 0) Run({"Space"_key});
    Run({"G"_key});
    const int field = viewer::TopRowOf(s.view).entryWidth;
    ASSERT_LT(field, viewer::TopRow::kEntryWidth);
    const std::string top = s.screen.TextAt(1, 1, field);
    EXPECT_EQ(top.rfind(" No such file or directory: ...", 0), 0u) << top;
    EXPECT_TRUE(top.ends_with(c.end)) << top;
  }
}

// G that cannot write its request refuses: the bell and the cause on the
// top row until the next key, every mark kept, and the run goes on; once
// the place is there, G writes it all and says so.
TEST_F(Request, AMissingNetMailDirectoryRefusesAndTheRunGoesOn) {
  s.settings.NetMail = dir / "gone/";
  Start(Entries(3));
  Run({"Space"_key, "Space"_key, "G"_key});
  EXPECT_EQ(term.bells, 1);
  const std::string top = s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
  EXPECT_EQ(top.rfind(" No such file or directory: ", 0), 0u) << top;
  EXPECT_NE(top.find("gone/2.msg"), std::string::npos) << top;
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_FALSE(fs::exists(dir / "netmail.flg"));
  EXPECT_EQ(s.requestList.count, 2);
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 1),
            "\xFF"
            "F1.ZIP 100 [0] d1");

  // The next key, even one that moves nothing, gives the whole field back
  // to the entry under the cursor: nothing of the notice is left.
  Run({Key::Char('~')});
  const std::string after = s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
  EXPECT_EQ(after.find("No such file"), std::string::npos) << after;
  EXPECT_EQ(after.find("gone"), std::string::npos) << after;
  EXPECT_EQ(after, " F3.ZIP           300  Time 0:00:01" + std::string(24, ' '));

  fs::create_directory(dir / "gone");
  Run({"G"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_TRUE(fs::exists(dir / "gone/2.msg"));
  EXPECT_EQ(s.screen.TextAt(1, 1, 40), " 1 message for 2:5020/1234 in NetMail   ");
}

// G or Done that finds nothing to request says so until the next key,
// and what was marked stays marked.
TEST_F(Request, GOrDoneWithNothingToRequestSaysSo) {
  const struct Case {
    const char* what;
    std::vector<Key> keys;
    int queued;  // marked lines left
    std::string notice;
  } cases[] = {
      {"G with nothing marked", {"G"_key}, 0, " Nothing to request: Space marks a file"},
      {"Done with a blank line and nothing marked",
       {"Enter"_key, "Space"_key, "Ctrl-Enter"_key},
       0,
       " Nothing to request: Space marks a file"},
      {"Done with a blank line and one line marked",
       {"Space"_key, "Enter"_key, "Ctrl-Enter"_key},
       1,
       " Nothing typed: G requests the marked file"},
      {"Done with a blank line and two lines marked",
       {"Space"_key, "Enter"_key, "Ctrl-Enter"_key},
       2,
       " Nothing typed: G requests the 2 marked files"},
  };
  Start(Entries(6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.keys);
    EXPECT_EQ(s.requestList.count, c.queued);
    EXPECT_EQ(
        s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
        (c.notice + std::string(viewer::TopRow::kEntryWidth, ' ')).substr(0, viewer::TopRow::kEntryWidth));
    Run({Key::Char('~')});
    EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth).find("Nothing"), std::string::npos);
  }
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_EQ(term.bells, 0);
}

TEST_F(Request, ALogThatCannotBeCreatedIsShownAndTheRequestGoesOn) {
  config::BindText(dir / "nodir/zembrik.frq", s.requestLog);
  Start(Entries(3));
  Run({"Space"_key, "Space"_key, "G"_key});
  EXPECT_EQ(MessageFiles(), std::vector<std::string>{"2.msg"});
  EXPECT_EQ(shown, std::vector<std::string>(2, "Not greate " + dir / "nodir/zembrik.frq"));
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_TRUE(fs::exists(dir / "netmail.flg"));
}

// A log or flag file that cannot be created is told after the request,
// with the bell: never plain success.
TEST_F(Request, AFileThatCannotBeCreatedAfterTheRequestIsTold) {
  struct Case {
    const char* what;
    std::string log, flag;
    std::string notice;
  };
  const std::string gone = dir / "gone";
  const Case cases[] = {
      {"the flag file", dir / "zembrik.frq", gone + "/netmail.flg", " 1 message; flag file not created: "},
      {"the log", gone + "/zembrik.frq", dir / "netmail.flg", " 1 message; log not written: "},
      {"both: the flag file is told", gone + "/zembrik.frq", gone + "/netmail.flg",
       " 1 message; flag file not created: "},
  };
  Start(Entries(8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config::BindText(c.log, s.requestLog);
    s.settings.Flag = c.flag;
    const int bells = term.bells;
    Run({"Space"_key, "Space"_key, "G"_key});
    const std::string top = s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
    EXPECT_EQ(top.substr(0, c.notice.size()), c.notice) << top;
    // The end of the name is what is shown of it.
    EXPECT_NE(top.find(c.flag.starts_with(gone) ? "netmail.flg" : "zembrik.frq"), std::string::npos) << top;
    EXPECT_EQ(term.bells, bells + 1);
    EXPECT_EQ(s.requestList.count, 0);
  }
}

// A request to ourselves reaches nobody: our own address, or the blank
// one the dialog completes to our node, is refused on G and on Done.
TEST_F(Request, ARequestToOurselvesIsRefused) {
  const std::string refused = " No BBS address: type it in the request dialog (Enter)";
  // The dialog: a request line typed, the address erased, Done.
  std::vector<Key> blankAddress = Join({{"Enter"_key}, Typed("FILES.ZIP"), {"Down"_key, "End"_key}});
  blankAddress.insert(blankAddress.end(), 20, "Backspace"_key);
  blankAddress.push_back("Ctrl-Enter"_key);
  struct Case {
    const char* what;
    std::string address;  // the BBS's before the keys
    std::vector<Key> keys;
    bool refused;
  };
  const Case cases[] = {
      {"G to our own address", "2:5020/9999.1", {"Space"_key, "G"_key}, true},
      {"Done with the address left blank", "2:5020/1234", blankAddress, true},
      {"then G with it as the dialog left it", "", {"G"_key}, true},
      {"then Done again without typing one", "",
       Join({{"Enter"_key}, Typed("FILES.ZIP"), {"Ctrl-Enter"_key}}), true},
      {"our boss node, typed", "2:5020/9999", {"Space"_key, "G"_key}, false},
  };
  Start(Entries(4));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.address.empty()) {
      s.bbs.BbsAddressText = c.address;
      s.bbs.BbsAddress = fido::ParseAddress(c.address);
      s.bbs.BlankMadeOurs = false;
    }
    Run(c.keys);
    const std::string top = s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth);
    if (c.refused)
      EXPECT_EQ(
          top,
          (refused + std::string(viewer::TopRow::kEntryWidth, ' ')).substr(0, viewer::TopRow::kEntryWidth));
    else EXPECT_NE(top.find(" messages for 2:5020/9999 in NetMail"), std::string::npos) << top;
    EXPECT_EQ(MessageFiles().empty(), c.refused);
    for (const auto& e : fs::directory_iterator(netMail)) fs::remove(e.path());
  }
}

// With Outbound set, the dialog's Done writes the request line and the
// marked lines into the BBS's request file; a busy mailer keeps them all.
TEST_F(Request, DoneWritesIntoTheOutbound) {
  const std::string outbound = dir / "outbound";
  s.settings.Outbound = outbound;
  s.busyWait = std::chrono::milliseconds(50);
  Start(Entries(3));
  std::filesystem::create_directories(outbound);
  dir.Write("outbound/139c04d2.bsy", "1\n");
  Run({"Space"_key, "Space"_key, "Enter"_key, Key::Char('R'), Key::Char('.'), Key::Char('Z'),
       "Ctrl-Enter"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(s.requestList.count, 2);
  EXPECT_EQ(s.requestLine, "R.Z");
  EXPECT_FALSE(fs::exists(outbound + "/139c04d2.req"));

  fs::remove(outbound + "/139c04d2.bsy");
  Run({"G"_key});
  EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
            " 3 files requested from 2:5020/1234: outbound, normal" + std::string(6, ' '));
  EXPECT_EQ(ReadAll(outbound + "/139c04d2.req"), "R.Z\r\nF1.ZIP\r\nF2.ZIP\r\n");
  EXPECT_TRUE(fs::exists(outbound + "/139c04d2.flo"));
  EXPECT_FALSE(fs::exists(outbound + "/139c04d2.bsy"));
  EXPECT_TRUE(MessageFiles().empty());
  EXPECT_EQ(s.requestList.count, 0);
  EXPECT_EQ(s.requestLine, "");
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "F1.ZIP d1\r\nF2.ZIP d2\r\n");
  EXPECT_EQ(viewer::ReadStoredLine(*s.store, 2),
            "\xFE"
            "F2.ZIP 200 [0] d2");
}

// With Binkd set and no Outbound, each request goes where binkd looks for
// it: the domain of the address, of its node line, of its zone, else the
// first; the other zones of a domain in DIR.zzz. The top row says where,
// and when binkd has no node line for the BBS.
TEST_F(Request, WithBinkdsConfigurationTheRequestGoesWhereBinkdLooks) {
  for (const char* d : {"outb", "fsx", "inb"}) fs::create_directory(dir / d);
  const std::string cfg = dir.Write("binkd.cfg", "domain fidonet " + dir / "outb" +
                                                     " 2\n"
                                                     "domain fido alias-for fidonet\n"
                                                     "domain fsxnet " +
                                                     dir / "fsx" +
                                                     " 21\n"
                                                     "address 2:5020/9999.1@fidonet 21:1/999@fsxnet\n"
                                                     "node 21:1/100 -\n"
                                                     "node 2:5020/1234 -\n"
                                                     "node 2:5020/1234.5 -\n"
                                                     "node 1:2/3@fido -\n"
                                                     "node 3:1/1@fsxnet -\n");
  s.binkd = mailer::ReadBinkdConfig(cfg);
  s.settings.Outbound.clear();
  struct Case {
    std::string bbs;
    std::string file;
    std::string notice;
  } cases[] = {
      {"21:1/100@fsxnet", "fsx/00010064.req", " 1 file requested from 21:1/100@fsxnet: outbound, normal"},
      {"21:1/100", "fsx/00010064.req", " 1 file requested from 21:1/100@fsxnet: outbound, normal"},
      // Without the domain where the row has no room for it.
      {"2:5020/1234.5", "outb/139c04d2.pnt/00000005.req",
       " 1 file requested from 2:5020/1234.5: outbound, normal"},
      {"1:2/3", "outb.001/00020003.req", " 1 file requested from 1:2/3@fidonet: outbound, normal"},
      {"3:1/1", "fsx.003/00010001.req", " 1 file requested from 3:1/1@fsxnet: outbound, normal"},
      {"2:5020/77", "outb/139c004d.req", " 1 file for 2:5020/77@fidonet wait: binkd has no node line"},
      // binkd calls no point by its boss's line.
      {"2:5020/1234.6", "outb/139c04d2.pnt/00000006.req",
       " 1 file for 2:5020/1234.6: no node line for the point"},
      {"5020/1234", "outb/139c04d2.req", " 1 file requested from 2:5020/1234: outbound, normal"},
  };
  Start(Entries(9));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    s.bbs.BbsAddressText = c.bbs;
    s.bbs.BbsAddress = fido::ParseAddress(c.bbs);
    for (const char* d : {"outb", "fsx", "outb.001", "fsx.003"}) {
      fs::remove_all(dir / d);
    }
    for (const char* d : {"outb", "fsx"}) fs::create_directory(dir / d);
    Run({"Space"_key, "G"_key});
    EXPECT_EQ(s.requestList.count, 0);
    EXPECT_TRUE(fs::exists(dir / c.file));
    const std::string flow = c.file.substr(0, c.file.size() - 3) + "flo";
    EXPECT_TRUE(fs::exists(dir / flow)) << flow;
    EXPECT_EQ(
        s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
        (c.notice + std::string(viewer::TopRow::kEntryWidth, ' ')).substr(0, viewer::TopRow::kEntryWidth));
  }
  EXPECT_EQ(term.bells, 0);
  EXPECT_TRUE(MessageFiles().empty());
}

// A BBS of a network binkd has no domain for: binkd would never find the
// request, so G refuses and the marks wait.
TEST_F(Request, ABbsOfADomainBinkdDoesNotKnowIsRefused) {
  fs::create_directory(dir / "outb");
  s.binkd = mailer::ReadBinkdConfig(dir.Write(
      "binkd.cfg", "domain fidonet " + dir / "outb" + " 2\naddress 2:5020/9999.1\nnode 2:5020/1234 -\n"));
  s.settings.Outbound.clear();
  s.bbs.BbsAddressText = "2:5020/1234@othernet";
  s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
  Start(Entries(3));
  Run({"Space"_key, "Space"_key, "G"_key});
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(
      s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
      (" binkd has no domain othernet: see its domain lines" + std::string(viewer::TopRow::kEntryWidth, ' '))
          .substr(0, viewer::TopRow::kEntryWidth));
  EXPECT_EQ(s.requestList.count, 2);
  EXPECT_TRUE(fs::is_empty(dir / "outb"));
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_TRUE(MessageFiles().empty());
}

// A BBS of a domain whose directory is relative (Debian's binkd.cfg has
// `domain pascalnet d:\\fido\\outbound\\pascalne 115`): binkd takes it from
// its own current directory, so G refuses and nothing goes into ours.
TEST_F(Request, ABbsOfADomainWithARelativePlaceIsRefused) {
  fs::create_directory(dir / "outb");
  fs::create_directory(dir / "pascalne");
  s.binkd = mailer::ReadBinkdConfig(dir.Write("binkd.cfg", "domain fidonet " + dir / "outb" +
                                                               " 2\ndomain pascalnet pascalne 115\n"
                                                               "domain pascal alias-for pascalnet\n"
                                                               "address 2:5020/9999.1\ndefnode -\n"));
  s.settings.Outbound.clear();
  struct Case {
    const char* bbs;
    std::string notice;
  };
  const Case cases[] = {
      {"115:1/2", " binkd's domain pascalne is relative: write it whole"},
      {"2:5020/1234@pascal", " binkd's domain pascalne is relative: write it whole"},
  };
  const std::string cwd = fs::current_path();
  fs::current_path(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    term.bells = 0;
    s.requestList.count = 0;
    s.bbs.BbsAddressText = c.bbs;
    s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
    Start(Entries(3));
    Run({"Space"_key, "G"_key});
    EXPECT_EQ(term.bells, 1);
    EXPECT_EQ(
        s.screen.TextAt(1, 1, viewer::TopRow::kEntryWidth),
        (c.notice + std::string(viewer::TopRow::kEntryWidth, ' ')).substr(0, viewer::TopRow::kEntryWidth));
    EXPECT_EQ(s.requestList.count, 1);
  }
  fs::current_path(cwd);
  EXPECT_TRUE(fs::is_empty(dir / "pascalne"));
  EXPECT_TRUE(fs::is_empty(dir / "outb"));
  EXPECT_FALSE(fs::exists(dir / "zembrik.frq"));
  EXPECT_TRUE(MessageFiles().empty());
}

// An entry's Attrib is the BBS's own flavour.
TEST_F(Request, TheEntrysAttribChoosesTheFlavour) {
  const std::string outbound = dir / "outbound";
  fs::create_directory(outbound);
  s.settings.Outbound = outbound;
  s.bbs.Attrib = "Pvt Crsh";
  Start(Entries(3));
  Run({"Space"_key, "Space"_key, "G"_key});
  EXPECT_TRUE(fs::exists(outbound + "/139c04d2.clo"));
  EXPECT_FALSE(fs::exists(outbound + "/139c04d2.flo"));
  EXPECT_EQ(s.screen.TextAt(1, 1, 52), " 2 files requested from 2:5020/1234: outbound, crash");
}

// A net's host (node 0) is a node of its own: binkd's node line for it
// is the one that counts, not one for our node number in its net.
TEST_F(Request, ANetsHostIsRequestedFromAsItself) {
  const std::string outbound = dir / "outbound";
  fs::create_directory(outbound);
  s.settings.Outbound = outbound;
  s.binkd = mailer::ReadBinkdConfig(
      dir.Write("binkd.cfg", "domain fidonet " + outbound + " 2\naddress 2:5020/9999.1\nnode 2:5020/0 -\n"));
  s.bbs.BbsAddressText = "2:5020/0";
  s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
  Start(Entries(3));
  Run({"Space"_key, "G"_key});
  EXPECT_TRUE(fs::exists(outbound + "/139c0000.req"));
  const std::string notice = " 1 file requested from 2:5020/0: outbound, normal";
  EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kNoticeWidth),
            notice + std::string(viewer::TopRow::kNoticeWidth - notice.size(), ' '));
}

// A notice that would fill the entry field leaves a blank before Col: the
// domain is left out, a place is cut at its start.
TEST_F(Request, ANoticeLeavesABlankBeforeCol) {
  fs::create_directory(dir / "outb");
  const std::string cfg = dir.Write(
      "binkd.cfg", "domain fidonet " + dir / "outb" + " 2\naddress 2:5020/9999.1\nnode 2:5020/1234 -\n");
  struct Case {
    std::string what, binkd, netMail, bbs;
    std::string ends;  // how the notice ends
  } cases[] = {
      {"a crash request by binkd's domain", cfg, "", "2:5020/1234",
       "requested from 2:5020/1234: outbound, crash"},
      {"a point binkd will not call", cfg, "", "2:5020/7777.5", "2:5020/7777.5: no node line for the point"},
      {"a NetMail directory of a long name missing", "", dir / std::string(60, 'n') + "/", "2:5020/1234",
       std::string(20, 'n') + "/2.msg"},
  };
  Start(Entries(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.binkd.reset();
    if (!c.binkd.empty()) s.binkd = mailer::ReadBinkdConfig(c.binkd);
    s.settings.Outbound.clear();
    s.settings.NetMail = c.netMail;
    s.settings.Attrib = "Pvt Loc FReq Crsh";
    s.bbs.BbsAddressText = c.bbs;
    s.bbs.BbsAddress = fido::ParseAddress(c.bbs);
    Run({"Space"_key, "G"_key});
    const std::string row = s.screen.TextAt(1, 1, 62);
    EXPECT_EQ(row.substr(58), " Col") << row;
    const std::string notice = row.substr(0, row.find_last_not_of(' ', 57) + 1);
    EXPECT_TRUE(notice.ends_with(c.ends)) << row;
  }
}

// Debian's binkd.cfg has send-if-pwd: a hold request to a node without a
// session password is written, and the top row says binkd never sends it.
TEST_F(Request, AHoldRequestUnderSendIfPwdWithoutAPassword) {
  fs::create_directory(dir / "outb");
  s.binkd =
      mailer::ReadBinkdConfig(dir.Write("binkd.cfg", "domain fidonet " + dir / "outb" +
                                                         " 2\naddress 2:5020/9999.1\nsend-if-pwd\n"
                                                         "node 2:5020/1234 - secret\nnode 2:5020/77 -\n"));
  s.settings.Outbound.clear();
  s.settings.Attrib = "Pvt Loc FReq Hold";
  struct Case {
    std::string bbs, notice;
  } cases[] = {
      {"2:5020/77", " 1 file for 2:5020/77: hold, no password (send-if-pwd)"},
      {"2:5020/1234", " 1 file requested from 2:5020/1234@fidonet: outbound, hold"},
  };
  Start(Entries(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    s.bbs.BbsAddressText = c.bbs;
    s.bbs.BbsAddress = fido::ParseAddress(c.bbs);
    Run({"Space"_key, "G"_key});
    EXPECT_EQ(s.screen.TextAt(1, 1, viewer::TopRow::kNoticeWidth),
              c.notice + std::string(viewer::TopRow::kNoticeWidth - c.notice.size(), ' '));
  }
}

}  // namespace
}  // namespace app
