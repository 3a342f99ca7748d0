// A zipped file list at start-up: the pick list of its files on a scripted
// terminal, the file shown, Esc, and a damaged archive's fatal line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "base/stop.h"
#include "tests/support/archives.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "viewer/keyloop.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testsupport::ArchiveBytes;
using testsupport::ArchiveKind;
using ui::Key;
namespace sc = ui::scan;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared with a
  // fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own directory holding FILES.ZIP, with a short text, a long text and a picture
// in it. Keys must be pushed before StartViewer is called, because the pick list reads them inside
// that call.
class ArchiveSession : public testing::Test {
 protected:
  void SetUp() override {
    // The swap file's name lies in the test's directory, so one left behind would show up in
    // Names.
    s.swapName = dir / "TmpView.$$$";
    s.palette = DefaultPalette();
    list = "Files of The Test BBS\r\n";
    // The heading and 40 entries make 41 lines and 974 bytes: 23 for the heading, 9 entries of 23
    // and 31 of 24. That makes ALLFILES.TXT the largest member.
    for (int i = 1; i <= 40; ++i) list += "FILE" + std::to_string(i) + ".ZIP  1K  a file\r\n";
    zip = testsupport::WriteBytes(
        dir / "FILES.ZIP", ArchiveBytes(ArchiveKind::Zip, {{"FILE_ID.DIZ", "The Test BBS: all files\r\n"},
                                                           {"ALLFILES.TXT", list},
                                                           {"LOGO.GIF", std::string("GIF89a\0\0\0\0", 10)}}));
    // The screen as it is when the pick list asks for its first key.
    term.onRead = [this](const ui::Screen& screen) {
      // Only the first screen is kept; later reads would otherwise add screens drawn after the
      // pick list.
      if (seen.empty()) seen.push_back(screen);
    };
  }

  testsupport::TempDir dir;
  ui::ScriptedTerminal term{25, 80};
  // Built from term, so it has to be declared after it.
  Session s{term};
  std::string zip, list;
  std::vector<ui::Screen> seen;
};

TEST_F(ArchiveSession, PickListShowsNameSizeDateWithTheLargestTextHighlighted) {
  term.Push({Key::Char(ui::chr::Enter)});
  std::string error;
  ASSERT_TRUE(StartViewer(s, zip, error)) << error;
  ASSERT_EQ(seen.size(), 1u);
  const ui::Screen& v = seen[0];
  // Three rows in a framed window centred as the program's other pick lists.
  EXPECT_EQ(v.at(3, 10), (ui::Cell{0xD5, s.palette.FrameAttr}));
  EXPECT_EQ(v.at(77, 14), (ui::Cell{0xBE, s.palette.FrameAttr}));
  const std::string header = " FILES.ZIP ( Show - Enter) ";
  // The header is 27 characters long, so it starts in column 40 - 13 = 27 and ends in column 53.
  EXPECT_EQ(v.TextAt(40 - static_cast<int>(header.size()) / 2, 10, static_cast<int>(header.size())), header);
  const std::string date = "15.06.1997";
  EXPECT_EQ(v.TextAt(4, 11, 73), " FILE_ID.DIZ" + std::string(37, ' ') + "         25  " + date + " ");
  // The size is right-aligned in 11 columns: 974 gets 8 blanks before it. Name, size and date fill
  // the 73 columns inside the frame.
  EXPECT_EQ(v.TextAt(4, 12, 73), " ALLFILES.TXT" + std::string(36, ' ') +
                                     std::string(11 - std::to_string(list.size()).size(), ' ') +
                                     std::to_string(list.size()) + "  " + date + " ");
  EXPECT_EQ(v.TextAt(4, 13, 73), " LOGO.GIF" + std::string(40, ' ') + "         10  " + date + " ");
  EXPECT_EQ(v.at(4, 11).attr, s.palette.TextAttr);
  EXPECT_EQ(v.at(4, 12).attr, s.palette.HeaderAttr);
  // Column 76 is the last one inside the frame, so the highlight covers the whole row and not just
  // the name.
  EXPECT_EQ(v.at(76, 12).attr, s.palette.HeaderAttr);
  EXPECT_EQ(v.at(4, 13).attr, s.palette.TextAttr);

  // Enter showed the highlighted text, and the pick list is gone.
  EXPECT_FALSE(s.endedAtStart);
  EXPECT_EQ(s.view.LineCount, 41);
  EXPECT_EQ(s.screen.TextAt(2, 2, 21), "Files of The Test BBS");
  EXPECT_EQ(s.screen.TextAt(2, 12, 20), "FILE10.ZIP  1K  a fi");
  EXPECT_EQ(s.screen.TextAt(69, 1, 12), " Total    41");
  EXPECT_EQ(s.screen.windowCount(), 1);
  // The viewed name stays that of the archive, not of the member shown.
  EXPECT_EQ(s.viewedFileName, zip);
}

TEST_F(ArchiveSession, MovingInThePickListChoosesTheFile) {
  // The highlight starts on the second row, so one Up reaches FILE_ID.DIZ, whose single line tells
  // it from the 41 of ALLFILES.TXT.
  term.Push({Key::Ext(sc::Up), Key::Char(ui::chr::Enter)});
  std::string error;
  ASSERT_TRUE(StartViewer(s, zip, error)) << error;
  EXPECT_EQ(s.view.LineCount, 1);
  EXPECT_EQ(s.screen.TextAt(2, 2, 23), "The Test BBS: all files");
  // The viewer goes on as for any file.
  term.Push({Key::Ext(sc::Down), Key::Char(ui::chr::Esc)});
  viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
  EXPECT_EQ(term.pendingKeys(), 0u);
}

TEST_F(ArchiveSession, EscInThePickListEndsTheRunAsEscInTheViewer) {
  // The x is there to be left over: if anything read a key after Esc, the pending count would fall
  // to 0.
  term.Push({Key::Char(ui::chr::Esc), Key::Char('x')});
  std::string error;
  ASSERT_TRUE(StartViewer(s, zip, error)) << error;
  EXPECT_TRUE(s.endedAtStart);
  EXPECT_EQ(s.view.LineCount, 0);
  EXPECT_EQ(term.pendingKeys(), 1u);  // no key loop after it
  Shutdown(s);
  EXPECT_EQ(s.screen.windowCount(), 0);
  // After Shutdown the archive alone remains, with no swap file beside it.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"FILES.ZIP"}));
}

TEST_F(ArchiveSession, ADamagedArchiveEndsThroughTheFatalLineWritingNothing) {
  const std::string whole = testsupport::ReadAll(zip);
  // A zip keeps its central directory at the end, so the first 60 bytes are without it.
  const std::string damaged = testsupport::WriteBytes(dir / "FILES.ZIP", whole.substr(0, 60));
  std::string error;
  std::string message;
  try {
    StartViewer(s, damaged, error);
    // FAIL also leaves the test, so the checks below run only when the exception was thrown.
    FAIL() << "started";
  } catch (const base::FatalCondition& f) {
    message = f.message;
  }
  // The text after the path is 24 characters long; whatever follows it is not compared.
  EXPECT_EQ(message.substr(0, damaged.size() + 24), damaged + ": the archive is damaged");
  std::string seenLine;
  // This replaces the fixture's hook and catches the fatal line while ShowFatal waits for the key
  // pushed below.
  term.onRead = [&](const ui::Screen& screen) { seenLine = screen.TextAt(2, 2, 78); };
  term.Push(Key::Char(' '));
  ShowFatal(s, message);
  EXPECT_EQ(seenLine.substr(0, 20), (damaged + ": the archive is damaged").substr(0, 20));
  EXPECT_EQ(s.screen.windowCount(), 0);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"FILES.ZIP"}));
}

}  // namespace
}  // namespace app
