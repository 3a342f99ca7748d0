// The built program across terminals and locales: the C locale, an 8-bit
// locale under luit, keys with modifiers, the mouse, and terminals it
// cannot draw on.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/tmux.h"
#include "tests/support/lists.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using e2e::ColText;
using e2e::Columns;
using e2e::Row;
using e2e::Wrapped;
using testsupport::FileList;
using testsupport::NumberedLines;

constexpr const char* kSwap = "TmpView.$$$";
constexpr const char* kSession = "t";

// Whether `locale -a` lists `name` (in any letter case, with or without
// the dash, as glibc writes its names).
bool HaveLocale(std::string name) {
  auto plain = [](std::string s) {
    std::string out;
    for (char c : s)
      if (c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
  };
  name = plain(name);
  for (const std::string& l : e2e::SplitLines(e2e::RunProgram({"locale", "-a"}).out))
    if (plain(l) == name) return true;
  return false;
}

// A text row with its line-drawing cells between SO and SI, as tmux
// gives them, without the colours.
std::string WithLineDrawing(const std::string& line) {
  return std::regex_replace(line, std::regex("\x1b\\[[0-9;]*m"), "");
}

class TerminalE2e : public e2e::ProgramTest {
 protected:
  explicit TerminalE2e(const std::string& tmuxConfig = "") : ProgramTest(kSession, tmuxConfig) {}

  void SetUp() override {
    ProgramTest::SetUp();
    dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\n" + settings);
    dir.Write("zembrik.lst", "");
  }

  // The normal screen holds `lines`; alternate screen, cursor and mouse
  // modes are as they were; the swap file is gone.
  void ExpectOrderlyEnd(const std::vector<std::string>& lines) {
    EXPECT_EQ(WaitForExitLine(), lines);
    EXPECT_EQ(
        tmux.Query(kSession,
                   "#{alternate_on} #{cursor_flag} #{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"),
        "0 1 000");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / kSwap)));
  }

  // L opens the list of marked lines; `file` is its first item.
  void ListMarked(const std::string& file) {
    tmux.Keys(kSession, {"L"});
    auto rows = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) {
      for (std::size_t i = 0; i + 1 < r.size(); ++i)
        if (r[i].find(" List file ") != std::string::npos) return Columns(r[i + 1], 4, file.size()) == file;
      return false;
    });
    ASSERT_TRUE(rows.has_value()) << "waiting for " << file << " in the list\n" << tmux.LastSeen();
  }

  // Esc closes a window; the next key waits for it to be gone, or it
  // would come with the Esc as one key with Alt.
  void CloseWith(const std::string& key, std::string_view title) {
    tmux.Keys(kSession, {key});
    auto rows = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) {
      for (const std::string& row : r)
        if (row.find(title) != std::string::npos) return false;
      return true;
    });
    ASSERT_TRUE(rows.has_value()) << "waiting for \"" << title << "\" to close\n" << tmux.LastSeen();
  }

  std::string settings;
};

// --- the C locale ---

struct CLocaleCase {
  const char* name;
  const char* setting;
  std::string line;
  std::string plain;  // row 2 as tmux's plain capture gives it (line-drawing cells as their letters)
  std::string coded;  // the same with SO and SI around the line-drawing cells
};

void PrintTo(const CLocaleCase& c, std::ostream* os) { *os << c.name; }

class TerminalCLocale : public TerminalE2e, public testing::WithParamInterface<CLocaleCase> {};

// Nothing is blank: the frame and the lines come from the terminal's
// line-drawing set, other letters as look-alikes; console lines too.
TEST_P(TerminalCLocale, DrawsTheFrameAndLooksAlike) {
  dir.Write("zembrik.cfg",
            std::string("Name Test Operator\r\nAddress 2:5020/9999.1\r\n") + GetParam().setting);
  dir.Write("list.txt", GetParam().line + "\r\nsecond\r\n");
  StartOn(Wrapped("env LANG=C LC_ALL=C ./zembrik list.txt"));
  auto rows = tmux.WaitForScreen(kSession, [&](const std::vector<std::string>& r) {
    return Row(r, 2).starts_with(GetParam().plain) && Row(r, 3).starts_with("xsecond");
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  EXPECT_EQ(Columns(Row(*rows, 2), 80, 1), "x");
  const std::vector<std::string> coded =
      e2e::SplitLines(tmux.Run({"capture-pane", "-p", "-e", "-t", kSession}).out);
  ASSERT_GE(coded.size(), 2u);
  EXPECT_TRUE(WithLineDrawing(coded[1]).starts_with(GetParam().coded)) << WithLineDrawing(coded[1]);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TerminalCLocale,
    testing::Values(CLocaleCase{"CodePage437", "", "Caf\x82 \xC9\xCD\xBB \x04 \xDB \x1b", "xCafe lqk ` 0 ,",
                                "\x0ex\x0f"
                                "Cafe \x0elqk\x0f \x0e`\x0f \x0e"
                                "0\x0f \x0e,\x0f"},
                    CLocaleCase{"CodePage866", "CodePage 866\r\n",
                                "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2 \xB3\xC4", "xDokument xq",
                                "\x0ex\x0f"
                                "Dokument \x0exq\x0f"}),
    [](const testing::TestParamInfo<CLocaleCase>& i) { return std::string(i.param.name); });

TEST_F(TerminalE2e, CLocaleConsoleLineShowsLookAlikes) {
  fs::remove(dir / "zembrik.cfg");
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("env LANG=C LC_ALL=C ./zembrik list.txt")));
  // The line for each place the configuration is looked for.
  const std::vector<std::string> lines = WaitForExitLine();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "* Not open ./zembrik.CFG");
  for (std::size_t i = 1; i + 3 < lines.size(); ++i)
    EXPECT_TRUE(lines[i].starts_with("* Not open ")) << lines[i];
  EXPECT_TRUE(lines[lines.size() - 3].starts_with("To begin: ")) << lines[lines.size() - 3];
  EXPECT_EQ(lines[lines.size() - 2], "EXIT=1");
}

// --- typing in the locale's set ---

struct LocaleCase {
  const char* name;
  const char* locale;
  bool luit;  // the terminal speaks KOI8-R through luit
};

void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }

class TerminalLocale : public TerminalE2e, public testing::WithParamInterface<LocaleCase> {};

// A code page 866 list: typed Cyrillic is read in the locale's set and
// found in the list in either case (the locale puts code page 866 and its
// folding in force), under KOI8-R as under UTF-8.
TEST_P(TerminalLocale, CyrillicSearchFindsItsLine) {
  const LocaleCase& c = GetParam();
  if (!HaveLocale(c.locale)) GTEST_SKIP() << "no locale " << c.locale << " (scripts/install-deps makes it)";
  if (c.luit && !e2e::OnPath("luit")) GTEST_SKIP() << "no luit";
  std::string list = NumberedLines(30);
  // Line 20: "Документ двадцатый" in code page 866.
  const std::string line20 = "\x84\xAE\xAA\xE3\xAC\xA5\xAD\xE2 \xA4\xA2\xA0\xA4\xE6\xA0\xE2\xEB\xA9";
  list.replace(list.find("Line 020"), 8, line20);
  dir.Write("list.txt", list);
  const std::string env = std::string("env LANG=") + c.locale + " LC_ALL=" + c.locale + " ./zembrik list.txt";
  StartOn(Wrapped(c.luit ? "luit -encoding KOI8-R -- " + env : env));
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 21), 2, 18) == "Документ двадцатый";
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  tmux.Keys(kSession, {"F7"});
  ASSERT_TRUE(tmux.WaitForText(kSession, "Find")) << tmux.LastSeen();
  tmux.Run({"send-keys", "-t", kSession, "-l", "дОК"});
  tmux.Keys(kSession, {"Enter"});
  AtLine(20);
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

INSTANTIATE_TEST_SUITE_P(Locales, TerminalLocale,
                         testing::Values(LocaleCase{"Koi8rUnderLuit", "ru_RU.KOI8-R", true},
                                         LocaleCase{"Utf8", "ru_RU.UTF-8", false}),
                         [](const testing::TestParamInfo<LocaleCase>& i) {
                           return std::string(i.param.name);
                         });

// --- keys with modifiers ---

// tmux passes keys with modifiers on when the program asks for them.
class TerminalModifiedKeys : public TerminalE2e, public testing::WithParamInterface<const char*> {
 protected:
  TerminalModifiedKeys() : TerminalE2e("set -g extended-keys on\n") {}
};

// Ctrl-Enter arrives as a key of its own and marks, then opens the
// dialog; Ctrl-J does the same as before.
TEST_P(TerminalModifiedKeys, CtrlEnterMarksAndOpensTheDialog) {
  dir.Write("list.txt", FileList(5, "file"));
  StartOn(Wrapped("./zembrik list.txt"));
  tmux.Keys(kSession, {"Down"});
  AtLine(2);
  tmux.Keys(kSession, {GetParam()});
  ASSERT_TRUE(tmux.WaitForText(kSession, "Address  2:5020/1234")) << tmux.LastSeen();
  const std::vector<std::string> rows = AtLine(3);
  CloseWith("Escape", "Address  2:5020/1234");
  // Back in the viewer: the marked line is listed by L.
  ListMarked("FILE1.ZIP");
  CloseWith("Escape", " List file ");
  tmux.Keys(kSession, {"Escape"});
  // The marked line was never requested: Esc again ends all the same.
  ASSERT_TRUE(tmux.WaitForText(kSession, "1 marked file not requested:")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalModifiedKeys, testing::Values("C-Enter", "C-j"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           return std::string(i.index == 0 ? "CtrlEnter" : "CtrlJ");
                         });

// --- the mouse ---

std::string Sgr(int button, int col, int row, bool press = true) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         (press ? "M" : "m");
}

TEST_F(TerminalE2e, WheelAndClickMoveTheCursorAndADoubleClickMarks) {
  dir.Write("list.txt", FileList(40, "file"));
  StartOn(Wrapped("./zembrik list.txt"));
  EXPECT_EQ(tmux.Query(kSession, "#{mouse_standard_flag}#{mouse_sgr_flag}"), "11");
  tmux.Bytes(kSession, Sgr(65, 30, 10));
  AtLine(4);
  tmux.Bytes(kSession, Sgr(64, 30, 10));
  AtLine(1);
  // A click (press and release) on screen row 8: text line 7.
  tmux.Bytes(kSession, Sgr(0, 30, 8) + Sgr(0, 30, 8, false));
  AtLine(7);
  // A double click on row 4 marks line 3; the cursor goes on to line 4.
  tmux.Bytes(kSession, Sgr(0, 30, 4) + Sgr(0, 30, 4, false) + Sgr(0, 30, 4) + Sgr(0, 30, 4, false));
  AtLine(4);
  ListMarked("FILE2.ZIP");
  CloseWith("Escape", " List file ");
  AtLine(4);
  // Reports of other buttons and of motion do nothing, and type nothing.
  tmux.Bytes(kSession, Sgr(2, 30, 12) + Sgr(2, 30, 12, false) + Sgr(35, 40, 12) + Sgr(1, 30, 12));
  tmux.Keys(kSession, {"Down"});
  AtLine(5);
  tmux.Keys(kSession, {"Escape"});
  // Marked lines were not requested: the question, and Esc ends all the same.
  ASSERT_TRUE(tmux.WaitForText(kSession, "not requested:")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=0", "MODES-KEPT"});
}

// The modes are off however the run ends: a stop signal too.
TEST_F(TerminalE2e, MouseModeIsOffAfterAStopSignal) {
  dir.Write("list.txt", FileList(5, "file"));
  StartOn(Wrapped("./zembrik list.txt"));
  EXPECT_EQ(tmux.Query(kSession, "#{mouse_standard_flag}#{mouse_sgr_flag}"), "11");
  const int pid = e2e::ProgramPid(tmux, kSession);
  ASSERT_GT(pid, 0) << "the program did not start";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ExpectOrderlyEnd({"BEFORE-MARK", "EXIT=143", "MODES-KEPT"});
}

// --- terminals the program cannot draw on ---

struct TermCase {
  const char* name;
  const char* term;
  const char* line;
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << c.name; }

class TerminalRefused : public TerminalE2e, public testing::WithParamInterface<TermCase> {};

TEST_P(TerminalRefused, GetsOneLineAndCodeOneBeforeTheScreenIsTaken) {
  dir.Write("list.txt", NumberedLines(5));
  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(),
                         Wrapped(std::string("env TERM='") + GetParam().term + "' ./zembrik list.txt")));
  EXPECT_EQ(WaitForExitLine(),
            (std::vector<std::string>{"BEFORE-MARK", GetParam().line, "EXIT=1", "MODES-KEPT"}));
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  EXPECT_FALSE(fs::exists(dir / kSwap));
}

INSTANTIATE_TEST_SUITE_P(
    Terms, TerminalRefused,
    testing::Values(
        TermCase{"Dumb", "dumb",
                 "zembrik: the terminal \"dumb\" cannot place the cursor: the program needs a full-screen "
                 "terminal"},
        TermCase{"Unknown", "no-such-terminal",
                 "zembrik: the terminal type \"no-such-terminal\" is unknown here (no terminfo entry)"},
        TermCase{"Unset", "",
                 "zembrik: TERM is not set: the program needs a terminal type that can place the cursor"}),
    [](const testing::TestParamInfo<TermCase>& i) { return std::string(i.param.name); });

}  // namespace
