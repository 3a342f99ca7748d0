// The built program in a real terminal: each test has a private tmux
// server and a directory of its own holding a copy of the program, so the
// configuration beside it is the one the test wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/tmux.h"
#include "tests/support/archives.h"
#include "tests/support/lists.h"
#include "tests/support/tempdir.h"
#include "ui/terminal.h"
#include "viewer/toprow.h"

namespace {

namespace fs = std::filesystem;
using e2e::ColText;
using e2e::Columns;
using e2e::Row;
using e2e::Wrapped;
using testsupport::LineLabel;
using testsupport::NumberedLines;

constexpr const char* kSwap = "TmpView.$$$";
constexpr const char* kSession = "a";

// The state letter of a process (R, S, T, ...); 0 when it is gone.
char ProcessState(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

class E2e : public e2e::ProgramTest {
 protected:
  E2e() : ProgramTest(kSession) {}

  void WriteConfig(const std::string& lst = "") {
    dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\n");
    dir.Write("zembrik.lst", lst);
  }

  bool SwapExists() const { return fs::exists(dir / kSwap); }

  // Waits until the top row shows the line indicator `col` and text row 1
  // shows `firstRow`.
  std::vector<std::string> AfterKeys(std::initializer_list<std::string> keys, int col,
                                     const std::string& firstRow) {
    tmux.Keys(kSession, keys);
    auto rows = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) {
      return Columns(Row(r, 1), 60, 9) == ColText(col) && Columns(Row(r, 2), 2, 78).starts_with(firstRow);
    });
    EXPECT_TRUE(rows.has_value()) << "waiting for " << ColText(col) << " and " << firstRow << "\n"
                                  << tmux.LastSeen();
    return rows.value_or(std::vector<std::string>{});
  }

  // The normal screen is back, the terminal as it was, the swap file gone.
  void ExpectOrderlyEnd(const std::vector<std::string>& lines, const std::string& exitLine) {
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "BEFORE-MARK");
    EXPECT_EQ(lines[lines.size() - 2], exitLine);
    EXPECT_EQ(lines.back(), "MODES-KEPT");
    // Mouse reporting off again too.
    EXPECT_EQ(
        tmux.Query(kSession,
                   "#{alternate_on} #{cursor_flag} #{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"),
        "0 1 000");
    EXPECT_FALSE(SwapExists());
  }
};

// --- usage text ---

TEST(E2eUsage, NoFileNamedPrintsTheUsageLinesAndExitsTwo) {
  const std::string usage =
      "Zembrik  Ver. 1.08/Test\n"
      "       \n"
      "       Zembrik.exe   Namefile.ext\n"
      "       \n"
      "Usage: zembrik FILE [/dn] (zembrik --help for more)\n";
  const e2e::ProgramResult none = e2e::RunProgram({ZEMBRIK_BINARY});
  EXPECT_EQ(none.out, usage);
  EXPECT_EQ(none.status, 2);

  const e2e::ProgramResult empty = e2e::RunProgram({ZEMBRIK_BINARY, ""});
  EXPECT_EQ(empty.out, usage);
  EXPECT_EQ(empty.status, 2);
}

TEST(E2eUsage, HelpAndVersionAsTheOnlyArgumentGoToStandardOutputWithCodeZero) {
  struct Case {
    std::vector<std::string> args;
    const char* startsWith;
    int status;
  };
  const Case cases[] = {
      {{"--help"}, "Usage: zembrik FILE [/dn]\n", 0},
      {{"--version"}, "zembrik 1.08/Test\n", 0},
      {{"-h"}, "Usage: zembrik FILE [/dn]\n", 0},
      {{"-V", "list.txt"}, "zembrik 1.08/Test\n", 0},
      // After "--" a file name as any other, and no configuration here.
      {{"--", "--version"}, "\xE2\x99\xA6 Not open ", 1},
  };
  testsupport::TempDir d;
  const std::string program = d / "zembrik";
  fs::copy_file(ZEMBRIK_BINARY, program);
  fs::permissions(program, fs::perms::owner_all);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const e2e::ProgramResult r = e2e::RunProgram(argv, d.path().string());
    EXPECT_TRUE(r.out.starts_with(c.startsWith)) << r.out;
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_EQ(e2e::RunProgram({program, "--version"}).out, "zembrik 1.08/Test\n");
}

// --requests ADDRESS: the requests to that BBS only; an address without a
// zone takes the zone of ours.
TEST(E2eUsage, RequestsOfOneBbs) {
  testsupport::TempDir d;
  d.Write("zembrik.cfg", "Address 2:5020/9999.1\r\n");
  fs::create_directories(d / "state/zembrik");
  ::chmod((d / "state/zembrik").c_str(), 0700);
  d.Write("state/zembrik/requests", "2026-12-25 11:41:57\t2:5020/1234.0\tNEAR.ZIP\tnetmail\t" + d / "1.msg" +
                                        "\t-\t-\n"
                                        "2026-12-25 11:42:57\t3:5020/1234.0\tFAR.ZIP\tnetmail\t" +
                                        d / "2.msg" + "\t-\t-\n");
  ::chmod((d / "state/zembrik/requests").c_str(), 0600);
  const std::pair<std::string, std::string> cases[] = {
      {"2:5020/1234", "NEAR.ZIP"}, {"5020/1234", "NEAR.ZIP"}, {"2:5020/1234.0", "NEAR.ZIP"},
      {"3:5020/1234", "FAR.ZIP"},  {"2:5020/77", ""},
  };
  for (const auto& [address, name] : cases) {
    SCOPED_TRACE(address);
    const e2e::ProgramResult r =
        e2e::RunProgram({"env", "XDG_STATE_HOME=" + d / "state", "ZEMBRIK_CONFIG=" + d / "zembrik.cfg",
                         ZEMBRIK_BINARY, "--requests", address});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    ASSERT_EQ(lines.size(), name.empty() ? 0u : 1u) << r.out;
    if (!name.empty()) {
      EXPECT_NE(lines[0].find("\t" + name + "\t"), std::string::npos) << r.out;
    }
  }
}

// --- the first screen ---

TEST_F(E2e, FirstScreenOfAListNamedInTheBbsList) {
  WriteConfig("; known systems\r\nLIST.TXT  Name Sergey Volkov  Aka 2:5020/1234  Cps 1600\r\n");
  std::string text =
      "ARJ260.EXE      249K  12-05-97  ARJ 2.60 archiver\r\n"
      "PKZ204G.EXE     202K  01-02-93  PKZIP 2.04g\r\n"
      "   Area: ARCHIVERS\r\n";
  for (int i = 4; i <= 12; ++i) text += "FILE" + std::to_string(i) + ".ZIP  12K  a file\r\n";
  dir.Write("list.txt", text);

  const std::vector<std::string> rows = StartOn("exec ./zembrik list.txt");
  ASSERT_EQ(rows.size(), 25u);
  // The status line of the cursor line, the top frame after it where the
  // status line ends, the line indicator and the total.
  EXPECT_EQ(Columns(rows[0], 1, 35), " ARJ260.EXE    254976  Time 0:02:39");
  EXPECT_EQ(Columns(rows[0], 36, 24), Repeat("═", 24));
  EXPECT_EQ(Columns(rows[0], 60, 9), "Col     1");
  EXPECT_EQ(Columns(rows[0], 69, 12), " Total    12");
  for (int r = 2; r <= 24; ++r) {
    EXPECT_EQ(Columns(rows[static_cast<std::size_t>(r - 1)], 1, 1), "│") << "row " << r;
    EXPECT_EQ(Columns(rows[static_cast<std::size_t>(r - 1)], 80, 1), "│") << "row " << r;
  }
  EXPECT_EQ(Columns(rows[1], 2, 49), "ARJ260.EXE      249K  12-05-97  ARJ 2.60 archiver");
  EXPECT_EQ(Columns(rows[12], 2, 21), "FILE12.ZIP  12K  a fi");
  EXPECT_EQ(Columns(rows[13], 2, 78), std::string(78, ' '));

  const std::string& bottom = rows[24];
  EXPECT_TRUE(bottom.starts_with("CPS   1600 ")) << bottom;
  EXPECT_NE(bottom.find("To Sergey Volkov"), std::string::npos) << bottom;
  EXPECT_NE(bottom.find("Address 2:5020/1234.0"), std::string::npos) << bottom;
  EXPECT_TRUE(bottom.ends_with("*")) << bottom;

  // The status line follows the cursor; a line that is no file entry
  // blanks it up to the line indicator.
  auto next = AfterKeys({"Down"}, 2, "ARJ260.EXE");
  EXPECT_EQ(Columns(Row(next, 1), 1, 35), " PKZ204G.EXE   206848  Time 0:02:09");
  next = AfterKeys({"Down"}, 3, "ARJ260.EXE");
  EXPECT_EQ(Columns(Row(next, 1), 1, viewer::TopRow::kEntryWidth),
            std::string(viewer::TopRow::kEntryWidth, ' '));
}

TEST_F(E2e, FirstScreenTakesTheAddressFromTheText) {
  WriteConfig("OTHER.TXT Name Olga Kim Aka 2:463/77 Cps 960\r\n");
  dir.Write("list.txt", "Files of a point\r\nDate: 01/02/97\r\nCall 2:463/1234.5 now\r\nor 2:5020/1\r\n");

  const std::vector<std::string> rows = StartOn("exec ./zembrik list.txt");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(Columns(rows[0], 69, 12), " Total     4");
  EXPECT_EQ(Columns(rows[3], 2, 21), "Call 2:463/1234.5 now");

  const std::string& bottom = rows[24];
  EXPECT_EQ(bottom.substr(0, 11), std::string(11, ' ')) << bottom;
  EXPECT_NE(bottom.find("To SysOp..."), std::string::npos) << bottom;
  EXPECT_NE(bottom.find("Address 2:463/1234.5"), std::string::npos) << bottom;
  EXPECT_EQ(bottom.find('*'), std::string::npos) << bottom;
  EXPECT_EQ(bottom.find("CPS"), std::string::npos) << bottom;
}

// Terminal colour numbers (ANSI order: 4 is blue, 6 cyan, 8 dark grey).
struct Colours {
  const char* arguments;
  int frameFg, frameBg, headerFg, headerBg, textFg, textBg;
};

void PrintTo(const Colours& c, std::ostream* os) { *os << c.arguments; }

class E2eColours : public E2e, public testing::WithParamInterface<Colours> {};

TEST_P(E2eColours, FrameHeaderCursorAndTextRowsInTheirPalette) {
  const Colours& c = GetParam();
  WriteConfig();
  dir.Write("list.txt", NumberedLines(30, 3));
  fs::create_directory(dir.path() / "dnlists");
  dir.Write("dnlists/list.txt", NumberedLines(30, 3));
  StartOn(std::string("exec ./zembrik ") + c.arguments);

  const auto rows = tmux.ColouredScreen(kSession);
  ASSERT_EQ(rows.size(), 25u);
  auto cell = [&](int col, int row) {
    return rows[static_cast<std::size_t>(row - 1)].at(static_cast<std::size_t>(col - 1));
  };
  ASSERT_GE(rows[0].size(), 80u);
  ASSERT_GE(rows[2].size(), 80u);
  // The status line of a line that is no file entry: blanks.
  EXPECT_EQ(cell(1, 1).glyph, " ");
  EXPECT_EQ(cell(1, 1).fg, c.headerFg);
  EXPECT_EQ(cell(1, 1).bg, c.headerBg);
  EXPECT_EQ(cell(1, 3).glyph, "│");
  EXPECT_EQ(cell(1, 3).fg, c.frameFg);
  EXPECT_EQ(cell(1, 3).bg, c.frameBg);
  EXPECT_EQ(cell(60, 1).glyph, "C");
  EXPECT_EQ(cell(60, 1).fg, c.headerFg);
  EXPECT_EQ(cell(60, 1).bg, c.headerBg);
  // The cursor line is black on cyan in both schemes.
  EXPECT_EQ(cell(2, 2).glyph, "L");
  EXPECT_EQ(cell(2, 2).fg, 0);
  EXPECT_EQ(cell(2, 2).bg, 6);
  EXPECT_EQ(cell(2, 3).glyph, "L");
  EXPECT_EQ(cell(2, 3).fg, c.textFg);
  EXPECT_EQ(cell(2, 3).bg, c.textBg);
  ASSERT_FALSE(rows[24].empty());
  EXPECT_EQ(cell(1, 25).fg, c.headerFg);
  EXPECT_EQ(cell(1, 25).bg, c.headerBg);
}

std::string SchemeName(const testing::TestParamInfo<Colours>& i) {
  static const char* const names[] = {"Default", "Dn", "DnOff", "PathHoldingDn"};
  return names[i.index];
}

INSTANTIATE_TEST_SUITE_P(Schemes, E2eColours,
                         testing::Values(Colours{"list.txt", 0, 6, 0, 6, 14, 4},
                                         Colours{"list.txt /dn", 15, 8, 0, 7, 15, 8},
                                         Colours{"list.txt /dn-", 0, 6, 0, 6, 14, 4},
                                         // A path holding "/dn" is no switch.
                                         Colours{"\"$PWD/dnlists/list.txt\"", 0, 6, 0, 6, 14, 4}),
                         SchemeName);

// --- keys ---

TEST_F(E2e, KeysMoveThroughAHundredLines) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(100, 3));
  StartOn("exec ./zembrik list.txt");

  AfterKeys({"NPage"}, 24, "Line 024");
  AfterKeys({"NPage", "NPage"}, 70, "Line 070");
  // Paging stops at the last full page.
  AfterKeys({"NPage", "NPage"}, 78, "Line 078");
  auto rows = AfterKeys({"Home"}, 1, "Line 001");
  rows = AfterKeys({"End"}, 100, "Line 078");
  EXPECT_EQ(Columns(Row(rows, 24), 2, 8), "Line 100");
  EXPECT_EQ(Columns(Row(rows, 1), 69, 12), " Total   100");
  AfterKeys({"Up"}, 99, "Line 078");
  AfterKeys({"Home"}, 1, "Line 001");
  AfterKeys({"Down", "Down", "Down"}, 4, "Line 001");
  // Home on the first page leaves the cursor where it is.
  AfterKeys({"Home", "Down"}, 5, "Line 001");
  // Down on the last text row scrolls by one line.
  std::initializer_list<std::string> downs = {"Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                              "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                                              "Down", "Down", "Down", "Down", "Down"};
  rows = AfterKeys(downs, 24, "Line 002");
  EXPECT_EQ(Columns(Row(rows, 24), 2, 8), "Line 024");
  // PgUp keeps the cursor row: line 1 at the top, the cursor on row 23.
  AfterKeys({"PPage"}, 23, "Line 001");
}

// --- marking, the list editor, search ---

std::string FileEntries(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += "FILE" + std::to_string(i) + ".ZIP " + std::to_string(i * 1000) + " 01-01-26 File " +
         std::to_string(i) + "\r\n";
  return s;
}

TEST_F(E2e, MarkingAndTheListEditor) {
  WriteConfig();
  dir.Write("list.txt", FileEntries(10));
  StartOn("exec ./zembrik list.txt");
  // The status line shows the entry under the cursor, with its time at 230 cps.
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 1), 1, 35) == " FILE1.ZIP       1000  Time 0:00:04";
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  AfterKeys({"Space", "Space"}, 3, "FILE1.ZIP");
  auto coloured = tmux.ColouredScreen(kSession);
  ASSERT_GE(coloured.size(), 4u);
  // Queued lines in yellow on blue, the cursor line in black on cyan.
  EXPECT_EQ(coloured[1].at(1).fg, 11);
  EXPECT_EQ(coloured[1].at(1).bg, 4);
  EXPECT_EQ(coloured[2].at(1).fg, 11);
  EXPECT_EQ(coloured[3].at(1).bg, 6);
  tmux.Keys(kSession, {"l"});
  // The whole window, not a screen caught half drawn.
  rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Row(r, 10).find(" List file ( Delete - Enter) ") != std::string::npos &&
           Columns(Row(r, 11), 4, 9) == "FILE1.ZIP" && Columns(Row(r, 12), 4, 9) == "FILE2.ZIP";
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  // Enter takes the first line off the list; Esc leaves the editor.
  tmux.Keys(kSession, {"Enter"});
  rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Row(r, 10).find(" List file ") != std::string::npos && Columns(Row(r, 11), 4, 9) == "FILE2.ZIP" &&
           Row(r, 12).find("FILE") == std::string::npos;
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Row(r, 10).find(" List file ") == std::string::npos;
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  coloured = tmux.ColouredScreen(kSession);
  EXPECT_EQ(coloured[1].at(1).fg, 14);  // line 1 plain again
  EXPECT_EQ(coloured[2].at(1).fg, 11);  // line 2 still queued
}

TEST_F(E2e, SearchFindsTheNextLineHoldingTheText) {
  WriteConfig();
  std::string text = NumberedLines(60, 3);
  text += "here is the Needle at last\r\n";
  dir.Write("list.txt", text);
  StartOn("exec ./zembrik list.txt");
  tmux.Keys(kSession, {"F7"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Find String ")) << tmux.LastSeen();
  tmux.Keys(kSession, {"n", "E", "e", "d", "L", "e", "Enter"});
  // The hit is below the page: shown in the third text row.
  auto rows = AfterKeys({}, 61, "Line 059");
  EXPECT_EQ(Columns(Row(rows, 4), 2, 26), "here is the Needle at last");
}

// Write calls of a process so far (the terminal's frames, mostly).
long WriteCalls(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("syscw:")) return std::atol(line.c_str() + 6);
  return -1;
}

// A paste of 20000 keys, each of which changes the find window's field:
// the keys are handled as they come, and the screen is drawn when none is
// left waiting, not once for every key (which took seconds of CPU).
TEST_F(E2e, APasteIntoTheFindWindowIsNotDrawnKeyByKey) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(40, 3));
  StartOn(Wrapped("./zembrik list.txt"));
  const int pid = e2e::ProgramPid(tmux, kSession);
  ASSERT_GT(pid, 0) << "the program did not start";
  tmux.Keys(kSession, {"F7"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Find String ")) << tmux.LastSeen();
  std::string paste;
  for (int i = 0; i < 5000; ++i) paste += "ab\x7f\x7f";
  paste += "end";
  dir.Write("paste.txt", paste);
  const long before = WriteCalls(pid);
  ASSERT_GE(before, 0) << "no write count of the program";
  tmux.Run({"load-buffer", dir / "paste.txt"});
  tmux.Run({"paste-buffer", "-t", kSession});
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 9), 7, 68) == "end" + std::string(65, ' ');
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  const long writes = WriteCalls(pid) - before;
  EXPECT_LT(writes, static_cast<long>(paste.size()) / 20)
      << writes << " writes for " << paste.size() << " keys";
  tmux.Keys(kSession, {"Escape"});
}

// A paste of lines into the find window stays in its field: the terminal
// marks the paste (the program asks it to), and its line breaks are
// blanks, so no Enter of it searches and no letter after that is a command.
TEST_F(E2e, APasteOfLinesStaysInTheFindWindowsField) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(40, 3));
  StartOn(Wrapped("./zembrik list.txt"));
  tmux.Keys(kSession, {"F7"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Find String ")) << tmux.LastSeen();
  dir.Write("paste.txt", "Line\ngo on\n");
  tmux.Run({"load-buffer", dir / "paste.txt"});
  tmux.Run({"paste-buffer", "-p", "-t", kSession});
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 9), 7, 68) == "Line go on" + std::string(58, ' ');
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  EXPECT_NE(Row(*rows, 7).find(" Find String "), std::string::npos);
  tmux.Keys(kSession, {"Escape"});
}

// A start mark of a paste whose end never comes (one pasted behind tmux,
// say): once nothing more came for a while, F10 ends the run again.
TEST_F(E2e, APasteWhoseEndMarkNeverComesEndsInSilence) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(40, 3));
  StartOn(Wrapped("./zembrik list.txt"));
  tmux.Bytes(kSession, "\x1b[200~");
  bool ended = false;
  // Each F10 within the paste is text of it; one after a second's silence acts.
  for (int press = 0; press < 20 && !ended; ++press) {
    tmux.Keys(kSession, {"F10"});
    ended = e2e::WaitUntil(
        [&] {
          for (const std::string& l : tmux.Transcript(kSession))
            if (l.starts_with("END-MARK")) return true;
          return false;
        },
        std::chrono::milliseconds(1000));
  }
  ASSERT_TRUE(ended) << "F10 never ended the run";
  ExpectOrderlyEnd(WaitForExitLine(), "EXIT=0");
}

// --- ways out ---

class E2eEndKey : public E2e, public testing::WithParamInterface<const char*> {};

TEST_P(E2eEndKey, EndsTheRunAndRestoresTheNormalScreen) {
  WriteConfig();
  dir.Write("list.gz", testsupport::Gzipped(NumberedLines(40, 3)));
  StartOn(Wrapped("./zembrik list.gz"));

  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "1");
  struct stat st = {};
  ASSERT_EQ(::lstat((dir / kSwap).c_str(), &st), 0) << "no swap file while running";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  tmux.Keys(kSession, {GetParam()});
  const std::vector<std::string> lines = WaitForExitLine();
  ExpectOrderlyEnd(lines, "EXIT=0");
  EXPECT_EQ(lines.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Keys, E2eEndKey, testing::Values("Escape", "F10"));

TEST_F(E2e, FileThatCannotBeOpenedEndsThroughTheFatalMessage) {
  WriteConfig();
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik '/?'")));
  // Not a full first screen: the message waits for a key in the main window.
  ASSERT_TRUE(tmux.WaitForText(kSession, "Error while trying to open file. Press any key to return to DOS."))
      << tmux.LastSeen();
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "1");
  EXPECT_TRUE(SwapExists());
  for (const std::string& l : tmux.Transcript(kSession)) EXPECT_FALSE(l.starts_with("EXIT="));

  tmux.Keys(kSession, {"Space"});
  const std::vector<std::string> lines = WaitForExitLine();
  ExpectOrderlyEnd(lines, "EXIT=1");
}

// A file that cannot be viewed: the box waits for a key, and once the
// terminal is back one line on standard error names the file as typed and
// the cause. A wrong option is told before the screen is taken.
TEST_F(E2e, FailuresLeaveALineNamingTheFileAndTheirExitCode) {
  WriteConfig();
  fs::create_directory(dir / "lists");
  dir.Write("-list.txt", NumberedLines(5, 3));
  struct Case {
    std::string command;
    const char* box;  // empty: the screen is never taken
    std::string line;
    int code;
  };
  const Case cases[] = {
      {"./zembrik nosuch.txt", "Error while trying to open file",
       "zembrik: nosuch.txt: No such file or directory", 1},
      {"./zembrik lists", "Error while trying to read file", "zembrik: lists: Is a directory", 1},
      {"./zembrik --bogus", "", "zembrik: unknown option '--bogus' (zembrik --help lists them)", 2},
      {"./zembrik list.txt -q", "", "zembrik: unknown option '-q' (zembrik --help lists them)", 2},
      {"./zembrik -list.txt", "", "zembrik: unknown option '-l' (zembrik --help lists them)", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string session = std::string("f") + std::to_string(&c - cases);
    ASSERT_TRUE(tmux.Start(session, dir.path().string(), Wrapped(c.command)));
    if (*c.box != 0) {
      ASSERT_TRUE(tmux.WaitForText(session, std::string(c.box) + ". Press any key to return to DOS."))
          << tmux.LastSeen();
      tmux.Keys(session, {"Space"});
    }
    const std::vector<std::string> lines = WaitForExitLine(session);
    EXPECT_EQ(lines, (std::vector<std::string>{"BEFORE-MARK", c.line, "EXIT=" + std::to_string(c.code),
                                               "MODES-KEPT"}));
  }
  // After "--" a name that begins with "-" is a file like any other.
  StartOn(Wrapped("./zembrik -- -list.txt"));
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd(WaitForExitLine(), "EXIT=0");
}

struct StopSignal {
  int signal;
  const char* name;
};

void PrintTo(const StopSignal& s, std::ostream* os) { *os << s.name; }

// Every signal whose default would end the process, sent from outside.
class E2eSignal : public E2e, public testing::WithParamInterface<StopSignal> {};

TEST_P(E2eSignal, EndsInOrderWithCodeOfTheSignal) {
  WriteConfig();
  dir.Write("list.gz", testsupport::Gzipped(NumberedLines(40, 3)));
  StartOn("echo BEFORE-MARK; exec ./zembrik list.gz");
  ASSERT_TRUE(SwapExists());

  const int pid = tmux.PanePid(kSession);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  const std::optional<int> code = tmux.WaitForExit(kSession);
  ASSERT_TRUE(code.has_value()) << "still running or killed by the signal: " << tmux.LastSeen();
  EXPECT_EQ(*code, 128 + GetParam().signal);

  const std::vector<std::string> lines = tmux.Transcript(kSession);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "BEFORE-MARK");
  for (const std::string& l : lines) EXPECT_EQ(l.find("Total"), std::string::npos) << l;
  EXPECT_FALSE(SwapExists());
}

TEST_P(E2eSignal, LeavesTheTerminalModesAsTheyWere) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(40, 3));
  StartOn(Wrapped("./zembrik list.txt"));

  const int pid = e2e::ProgramPid(tmux, kSession);
  ASSERT_GT(pid, 0) << "the program did not start";
  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  const std::vector<std::string> lines = WaitForExitLine();
  ExpectOrderlyEnd(lines, "EXIT=" + std::to_string(128 + GetParam().signal));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, E2eSignal,
    testing::Values(StopSignal{SIGTERM, "Term"}, StopSignal{SIGHUP, "Hup"}, StopSignal{SIGINT, "Int"},
                    StopSignal{SIGQUIT, "Quit"}, StopSignal{SIGUSR1, "Usr1"}, StopSignal{SIGUSR2, "Usr2"},
                    StopSignal{SIGALRM, "Alrm"}, StopSignal{SIGVTALRM, "Vtalrm"}, StopSignal{SIGPROF, "Prof"},
                    StopSignal{SIGIO, "Io"}, StopSignal{SIGXCPU, "Xcpu"}, StopSignal{SIGRTMIN, "Rtmin"},
                    StopSignal{SIGRTMAX, "Rtmax"}),
    [](const testing::TestParamInfo<StopSignal>& i) { return std::string(i.param.name); });

// A stop from outside (Ctrl-Z is a key in raw mode; SIGTTOU and SIGTTIN
// as a shell's job control sends them): while stopped the shell has its
// terminal back as it was; on SIGCONT the screen comes back whole and the
// keys work. The program runs under a shell with job control, as from a
// login shell, so that a stop can stop it.
class E2eStop : public E2e, public testing::WithParamInterface<StopSignal> {};

TEST_P(E2eStop, StopFromOutsideGivesTheTerminalBackUntilItContinues) {
  WriteConfig();
  dir.Write("list.gz", testsupport::Gzipped(NumberedLines(40, 3)));
  const std::vector<std::string> first =
      StartOn("set -m; (stty -g > shell.modes; " + Wrapped("./zembrik list.gz") + ")");
  ASSERT_GE(first.size(), 25u);
  int pid = 0;
  ASSERT_TRUE(e2e::WaitUntil([&] {
    for (int shell : {tmux.PanePid(kSession), e2e::ChildProcess(tmux.PanePid(kSession), "sh")})
      if (shell > 0 && (pid = e2e::ChildProcess(shell, "zembrik")) > 0) return true;
    return false;
  }));

  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  ASSERT_TRUE(e2e::WaitUntil([&] { return ProcessState(pid) == 'T'; })) << ProcessState(pid);
  const std::string modes = "#{alternate_on} #{cursor_flag} #{mouse_standard_flag}#{mouse_sgr_flag}";
  EXPECT_TRUE(e2e::WaitUntil([&] { return tmux.Query(kSession, modes) == "0 1 00"; }))
      << tmux.Query(kSession, modes);
  const std::string tty = tmux.Query(kSession, "#{pane_tty}");
  const std::string shellModes = testsupport::ReadAll(dir / "shell.modes");
  ASSERT_FALSE(shellModes.empty());
  EXPECT_EQ(e2e::RunProgram({"stty", "-F", tty, "-g"}).out, shellModes);
  EXPECT_TRUE(SwapExists());

  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  auto again = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) { return r == first; });
  EXPECT_TRUE(again.has_value()) << tmux.LastSeen();
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on} #{mouse_standard_flag}#{mouse_sgr_flag}"), "1 11");
  AfterKeys({"Down"}, 2, LineLabel(1, 3));
  tmux.Keys(kSession, {"Escape"});
  const std::vector<std::string> lines = WaitForExitLine();
  ExpectOrderlyEnd(lines, "EXIT=0");
}

INSTANTIATE_TEST_SUITE_P(Signals, E2eStop,
                         testing::Values(StopSignal{SIGTSTP, "Tstp"}, StopSignal{SIGTTOU, "Ttou"},
                                         StopSignal{SIGTTIN, "Ttin"}),
                         [](const testing::TestParamInfo<StopSignal>& i) {
                           return std::string(i.param.name);
                         });

// --- refusals before the screen is taken ---

// No configuration is a failure, and the last line says how to begin.
TEST_F(E2e, NoConfigurationGivesALinePerPlaceTheWayToBeginAndCodeOne) {
  dir.Write("list.txt", NumberedLines(5, 3));
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik list.txt")));
  const std::vector<std::string> lines = WaitForExitLine();
  const std::string user = std::string("♦ Not open ") + e2e::kNoUserConfig + "/zembrik/zembrik.CFG";
  const std::string system = std::string("♦ Not open ") + e2e::kNoSystemConfig + "/zembrik/zembrik.CFG";
  const std::string configDir = std::string(e2e::kNoUserConfig) + "/zembrik";
  ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{"BEFORE-MARK", "♦ Not open ./zembrik.CFG", user, system}));
  EXPECT_EQ(lines[4].rfind("To begin: mkdir -p " + configDir + "/netmail && cp ", 0), 0u) << lines[4];
  EXPECT_TRUE(lines[4].ends_with("/zembrik.* " + configDir + "/")) << lines[4];
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 5, lines.end()),
            (std::vector<std::string>{"EXIT=1", "MODES-KEPT"}));
  EXPECT_FALSE(SwapExists());

  // Started by its full path, with no terminal: the same lines, and not a
  // single control sequence.
  const std::string program = dir / "zembrik";
  const e2e::ProgramResult r = e2e::RunProgram({program, "list.txt"}, dir.path().string());
  EXPECT_EQ(r.out, "♦ Not open " + program + ".CFG\n" + user + "\n" + system + "\n" + lines[4] + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(SwapExists());
}

// Installed, or built beside the sources: the way to begin names the
// examples that lie beside the program.
TEST(E2eFirstSteps, NamesTheExamplesBesideTheProgram) {
  const struct Case {
    std::string program, examples;
  } cases[] = {
      {"usr/bin/zembrik", "usr/share/doc/zembrik/examples"},
      {"src/build/zembrik", "src/examples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    testsupport::TempDir d;
    fs::create_directories(fs::path(d / c.program).parent_path());
    fs::copy_file(ZEMBRIK_BINARY, d / c.program);
    fs::permissions(d / c.program, fs::perms::owner_all);
    fs::create_directories(d / c.examples);
    d.Write(c.examples + "/zembrik.cfg", "Name Example\r\n");
    const e2e::ProgramResult r = e2e::RunProgram({"/usr/bin/env", "ZEMBRIK_SYSCONFDIR=" + d / "etc",
                                                  "XDG_CONFIG_HOME=" + d / "cfg", d / c.program, "list.txt"},
                                                 d.path().string());
    EXPECT_EQ(r.status, 1);
    const std::string examples = fs::canonical(d / c.examples).string();
    EXPECT_NE(r.out.find("To begin: mkdir -p " + d / "cfg/zembrik/netmail" + " && cp " + examples +
                         "/zembrik.* " + d / "cfg/zembrik/\n"),
              std::string::npos)
        << r.out;
  }
}

// A configuration or BBS list that never ends or never opens: the start
// is refused at once with one line naming it, exit code 1.
TEST_F(E2e, AnOwnFileThatIsNoTextFileRefusesTheStart) {
  struct Case {
    const char* what;
    std::function<void()> make;  // in the test's directory, beside a good configuration
    std::string command;
    std::string file;  // the name the line gives
    const char* why;
  };
  const std::string cfg = dir / "zembrik.cfg", lst = dir / "zembrik.lst";
  const auto fifo = [](const std::string& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); };
  const Case cases[] = {
      {"an endless configuration named", [] {}, "ZEMBRIK_CONFIG=/dev/zero ./zembrik list.txt", "/dev/zero",
       "is not a regular file"},
      {"a configuration that is a FIFO",
       [&] {
         fs::remove(cfg);
         fifo(cfg);
       },
       "./zembrik list.txt", "./zembrik.cfg", "is not a regular file"},
      {"a sparse terabyte configuration", [&] { fs::resize_file(cfg, 1ull << 40); }, "./zembrik list.txt",
       "./zembrik.cfg", "is larger than 1 MiB"},
      {"a BBS list linked to an endless device",
       [&] {
         fs::remove(lst);
         fs::create_symlink("/dev/zero", lst);
       },
       "./zembrik list.txt", "./zembrik.lst", "is not a regular file"},
      {"a BBS list that is a FIFO",
       [&] {
         fs::remove(lst);
         fifo(lst);
       },
       "./zembrik list.txt", "./zembrik.lst", "is not a regular file"},
  };
  dir.Write("list.txt", NumberedLines(5, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig();
    c.make();
    const std::string session = std::string("r") + std::to_string(&c - cases);
    ASSERT_TRUE(tmux.Start(session, dir.path().string(), Wrapped(c.command), 200, 25));
    EXPECT_EQ(WaitForExitLine(session),
              (std::vector<std::string>{
                  "BEFORE-MARK",
                  "zembrik: " + c.file + " " + c.why + ": not read (it must be a text file of at most 1 MiB)",
                  "EXIT=1", "MODES-KEPT"}));
    EXPECT_FALSE(SwapExists());
    fs::remove(cfg);
    fs::remove(lst);
  }
}

TEST_F(E2e, ABareNameFromAWrapperStillFindsTheFilesBesideTheProgram) {
  WriteConfig("LIST.TXT  Name Sergey Volkov  Aka 2:5020/1234  Cps 1600\r\n");
  fs::create_directory(dir.path() / "work");
  dir.Write("work/list.txt", NumberedLines(30, 3));
  // Another zembrik earlier on PATH, as an installed one would be, with
  // files of its own beside it.
  fs::create_directory(dir.path() / "other");
  fs::copy_file(ZEMBRIK_BINARY, dir / "other/zembrik");
  fs::permissions(dir / "other/zembrik", fs::perms::owner_all);
  dir.Write("other/zembrik.cfg", "Name Other Operator\r\nAddress 2:5020/8888\r\n");
  dir.Write("other/zembrik.lst", "LIST.TXT  Name Wrong Sysop  Aka 2:5020/77\r\n");
  // argv[0] is "zembrik", which is no file in the current directory, and
  // the one on PATH is another file.
  const std::vector<std::string> rows = StartOn("cd work && PATH=" + dir / "other" +
                                                ":$PATH exec bash -c 'exec -a zembrik ../zembrik list.txt'");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[24].find("To Sergey Volkov"), std::string::npos) << rows[24];
}

// Ctrl-Z gives the terminal to the shell, whose prompt comes; fg draws
// the screen again whole, and the keys work.
TEST_F(E2e, CtrlZSuspendsToTheShellAndFgBringsItBack) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(40, 3));
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(),
                         "env -u PROMPT_COMMAND PS1='ZPROMPT$ ' bash --norc --noprofile -i"));
  ASSERT_TRUE(tmux.WaitForText(kSession, "ZPROMPT$")) << tmux.LastSeen();
  tmux.Keys(kSession, {"./zembrik list.txt", "Enter"});
  const auto first = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Row(r, 1).find("Total") != std::string::npos && r.size() >= 25 && !Row(r, 25).empty();
  });
  ASSERT_TRUE(first.has_value()) << tmux.LastSeen();
  tmux.Keys(kSession, {"C-z"});
  const auto stopped = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    for (std::size_t i = 0; i + 1 < r.size(); ++i)
      if (r[i].find("Stopped") != std::string::npos && r[i + 1].starts_with("ZPROMPT$")) return true;
    return false;
  });
  ASSERT_TRUE(stopped.has_value()) << tmux.LastSeen();
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  tmux.Keys(kSession, {"fg", "Enter"});
  auto again = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) { return r == *first; });
  EXPECT_TRUE(again.has_value()) << tmux.LastSeen();
  AfterKeys({"Down"}, 2, LineLabel(1, 3));
  tmux.Keys(kSession, {"Escape"});
  ASSERT_TRUE(e2e::WaitUntil([&] { return tmux.Query(kSession, "#{alternate_on}") == "0"; }));
  tmux.Keys(kSession, {"echo EXIT=$?", "Enter"});
  EXPECT_TRUE(tmux.WaitForText(kSession, "EXIT=0")) << tmux.LastSeen();
  EXPECT_FALSE(SwapExists());
}

// F3 opens another list by its name, Tab completing it, and the BBS list
// recognises it as at start.
TEST_F(E2e, AnotherListOpensAndItsBbsIsRecognised) {
  WriteConfig("SECOND.TXT  Name Olga Ivanova  Aka 2:5020/77  Cps 960\r\n");
  dir.Write("list.txt", NumberedLines(40, 3));
  dir.Write("SECOND.TXT", "Second list\r\nNEW.ZIP 100 the new one\r\n");
  const std::vector<std::string> first = StartOn(Wrapped("./zembrik list.txt"));
  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[24].find("Olga Ivanova"), std::string::npos);
  tmux.Keys(kSession, {"F3"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Open File ")) << tmux.LastSeen();
  tmux.Keys(kSession, {"S", "E", "Tab", "Enter"});
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return r.size() >= 25 && r[24].find("To Olga Ivanova") != std::string::npos &&
           Columns(Row(r, 2), 2, 11) == "Second list";
  });
  EXPECT_TRUE(rows.has_value()) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd(WaitForExitLine(), "EXIT=0");
}

// The bundled example as a newcomer first opens it: its Cyrillic line
// reads right in each locale (KOI8-R through luit), the BBS recognised.
class E2eExample : public E2e, public testing::WithParamInterface<const char*> {};

TEST_P(E2eExample, ReadsRightInTheLocale) {
  for (const char* name : {"zembrik.cfg", "zembrik.lst", "FILES.TXT"})
    fs::copy_file(fs::path(ZEMBRIK_EXAMPLES_DIR) / name, dir / name);
  fs::create_directory(dir / "netmail");
  const std::string locale = GetParam();
  if (e2e::RunProgram({"locale", "-a"}).out.find(locale) == std::string::npos)
    GTEST_SKIP() << "no locale " << locale << " (scripts/install-deps makes it)";
  if (locale.ends_with("koi8r") && !e2e::OnPath("luit")) GTEST_SKIP() << "no luit (scripts/install-deps)";
  const std::string run = locale.ends_with("koi8r") ? "luit ./zembrik FILES.TXT" : "./zembrik FILES.TXT";
  const std::vector<std::string> rows =
      StartOn("env -u LANGUAGE -u LC_CTYPE LC_ALL=" + locale + " LANG=" + locale + " " + run);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[24].find("To Sergey Volkov"), std::string::npos) << rows[24];
  tmux.Keys(kSession, {"PgDn"});
  EXPECT_TRUE(tmux.WaitForText(kSession, "Описание на русском: архиваторы, утилиты, программы связи."))
      << tmux.LastSeen();
}

INSTANTIATE_TEST_SUITE_P(Locales, E2eExample, testing::Values("C.utf8", "ru_RU.utf8", "ru_RU.koi8r"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.index == 0 ? "CUtf8" : i.index == 1 ? "RuUtf8" : "Koi8r");
                         });

struct Size {
  int cols, rows;
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.cols << 'x' << s.rows; }

class E2eSmallTerminal : public E2e, public testing::WithParamInterface<Size> {};

TEST_P(E2eSmallTerminal, GetsOneLineOnTheNormalScreenAndCodeOne) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(5, 3));
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik list.txt"), GetParam().cols,
                         GetParam().rows));
  const std::vector<std::string> lines = WaitForExitLine();
  ASSERT_EQ(lines.size(), 4u) << tmux.LastSeen();
  EXPECT_EQ(lines[0], "BEFORE-MARK");
  EXPECT_NE(lines[1].find("80"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("24 rows are needed"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "EXIT=1");
  EXPECT_EQ(lines[3], "MODES-KEPT");
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  EXPECT_FALSE(SwapExists());
}

INSTANTIATE_TEST_SUITE_P(Sizes, E2eSmallTerminal,
                         testing::Values(Size{ui::kMinColumns - 1, ui::kMinRows},
                                         Size{ui::kMinColumns, ui::kMinRows - 1}),
                         [](const testing::TestParamInfo<Size>& i) {
                           return std::string(i.index == 0 ? "Narrow" : "Short");
                         });

// xterm's 80 x 24 is enough, whatever LINES and COLUMNS say: the terminal's
// own size is the one drawn.
TEST_F(E2e, StartsAt80By24WithWhateverLinesAndColumnsSay) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(40, 3));
  for (const char* env : {"", "LINES=100000 COLUMNS=100000", "LINES=abc COLUMNS=x1", "LINES=0 COLUMNS=0"}) {
    SCOPED_TRACE(env);
    const std::string session = "s" + std::to_string(std::string(env).size());
    ASSERT_TRUE(
        tmux.Start(session, dir.path().string(), Wrapped(std::string(env) + " ./zembrik list.txt"), 80, 24));
    auto rows = tmux.WaitForScreen(session, [](const std::vector<std::string>& r) {
      return r.size() == 24 && Columns(Row(r, 1), 60, 9) == ColText(1) &&
             Row(r, 24).find("To ") != std::string::npos;
    });
    ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
    EXPECT_EQ(Columns(Row(*rows, 23), 2, 8), "Line 022");
    EXPECT_EQ(Columns(Row(*rows, 23), 80, 1), "│");
    tmux.Keys(session, {"Escape"});
    EXPECT_EQ(WaitForExitLine(session), (std::vector<std::string>{"BEFORE-MARK", "EXIT=0", "MODES-KEPT"}));
  }
}

// A terminal that tells no size (0 x 0) is refused as a small one is,
// unless LINES and COLUMNS give one.
TEST_F(E2e, ATerminalOfNoSizeGetsOneLineAndCodeOne) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(5, 3));
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("stty rows 0 cols 0; ./zembrik list.txt")));
  EXPECT_EQ(
      WaitForExitLine(),
      (std::vector<std::string>{
          "BEFORE-MARK", "zembrik: the terminal tells no size; at least 80 columns and 24 rows are needed",
          "EXIT=1", "MODES-KEPT"}));
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  EXPECT_FALSE(SwapExists());
}

// Standard input or output that is no terminal: one line saying which,
// exit code 1, the screen never taken.
TEST_F(E2e, InputOrOutputThatIsNoTerminalGetsOneLineAndCodeOne) {
  WriteConfig();
  dir.Write("list.txt", NumberedLines(5, 3));
  const struct Case {
    const char* command;
    const char* line;
  } cases[] = {
      {"./zembrik list.txt < /dev/null", "zembrik: standard input is not a terminal; run it in one"},
      {"./zembrik list.txt > out.txt", "zembrik: standard output is not a terminal; run it in one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string session = std::string("t") + std::to_string(&c - cases);
    ASSERT_TRUE(tmux.Start(session, dir.path().string(), Wrapped(c.command)));
    EXPECT_EQ(WaitForExitLine(session),
              (std::vector<std::string>{"BEFORE-MARK", c.line, "EXIT=1", "MODES-KEPT"}));
    EXPECT_FALSE(SwapExists());
  }
}

// --- two programs in one directory ---

TEST_F(E2e, SecondProgramLeavesTheFirstOnesSwapFileAlone) {
  WriteConfig();
  // More lines than the memory budget holds, so the first program pages.
  dir.Write("list.gz", testsupport::Gzipped(NumberedLines(20000, 5)));
  StartOn(Wrapped("./zembrik list.gz"));
  const std::string before = testsupport::ReadAll(dir / kSwap);
  ASSERT_GT(before.size(), 0u);

  // The second one makes its swap file in the runtime directory.
  const fs::path run = dir / "run";
  fs::create_directory(run);
  ASSERT_TRUE(tmux.Start("b", dir.path().string(),
                         Wrapped("XDG_RUNTIME_DIR=" + run.string() + " ./zembrik list.gz")));
  ASSERT_TRUE(tmux.WaitForScreen(
      "b", [](const std::vector<std::string>& r) { return Row(r, 1).find("Total") != std::string::npos; }));
  EXPECT_EQ(e2e::SwapFilesIn(run).size(), 1u);
  EXPECT_EQ(testsupport::ReadAll(dir / kSwap), before);
  tmux.Keys("b", {"Escape"});
  EXPECT_EQ(WaitForExitLine("b"), (std::vector<std::string>{"BEFORE-MARK", "EXIT=0", "MODES-KEPT"}));
  EXPECT_TRUE(e2e::SwapFilesIn(run).empty());
  EXPECT_EQ(testsupport::ReadAll(dir / kSwap), before);

  // The first program still reads its paged lines back.
  auto rows = AfterKeys({"End"}, 20000, LineLabel(19978, 5));
  EXPECT_EQ(Columns(Row(rows, 24), 2, 10), LineLabel(20000, 5));
  AfterKeys({"Home"}, 1, LineLabel(1, 5));
  AfterKeys({"NPage"}, 24, LineLabel(24, 5));
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd(WaitForExitLine(), "EXIT=0");
}

}  // namespace
