#include "viewer/search.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "tests/support/folding.h"
#include "tests/support/lists.h"
#include "tests/support/tempdir.h"
#include "tests/support/viewer_parts.h"
#include "ui/screen.h"
#include "viewer/reading/loader.h"

namespace viewer {
namespace {

TEST(FoldedPattern, FindsTheLeftmostFoldedMatch) {
  struct Case {
    const char* pattern;
    const char* line;
    std::size_t at;
  };
  constexpr std::size_t no = std::string_view::npos;
  const Case cases[] = {
      {"zip", "FILE.ZIP 100", 5}, {"ZIP", "file.zip 100", 5}, {"Zip", "zIp zip", 0},
      {"zip", "FILE.ZI", no},     {"", "anything", no},       {"abc", "ab", no},
      {"aab", "aaab", 1},         {"abab", "ababcabab", 0},   {"cabab", "ababcabab", 4},
      {"1.2", "v1-2 v1.2", 6},    {"a b", "xa  b a b", 6},    {"\x84", "\x8E", 0},  // 0x84 folds to 0x8E
      {"\xA0", "A", 0},                                                             // and 0xA0 to "A"
      {"\x83", "\xA0", 0},  // two letters folding to the same one
      {"\xE0", "\xE0", 0},  // bytes outside the table match themselves
      {"\xE0", "\xE1", no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " in " << c.line);
    EXPECT_EQ(FoldedPattern(c.pattern).Find(c.line), c.at);
  }
}

// With code page 866 in force: Cyrillic letters in either case, never
// one letter for another; yo and ye find each other in the search alone.
TEST(FoldedPattern, FindsCyrillicLettersOfCodePage866) {
  const testsupport::FoldingBy cp866(866);
  struct Case {
    const char* pattern;
    const char* line;
    std::size_t at;
  };
  constexpr std::size_t no = std::string_view::npos;
  const Case cases[] = {
      {"\xA4\xAE\xAA", "\x84\x8E\x8A\x93\x8C\x85\x8D\x92\x80\x96\x88\x9F", 0},  // док, ДОКУМЕНТАЦИЯ
      {"\xA4\xAE\xAA", "x \x84\xAE\xAA", 2},                                    // Док
      {"\xE0\xEF", "\x90\x9F", 0},                                              // ря, РЯ
      {"\x9F", "\xEF", 0},
      {"AAA", "\x83\x85\xA0", no},  // ГЕа is no AAA
      {"\xA0", "A", no},            // а is no Latin A
      {"\x83", "\xA0", no},         // nor Г an а
      {"zip", "FILE.ZIP", 5},
      {"\xF1\xA6", "\x85\x86", 0},  // ёж finds ЕЖ
      {"\xA5\xA6", "\xF0\x86", 0},  // еж finds ЁЖ
      {"\xF3", "\xF2", 0},          // є, Є
      {"\xF3", "\x85", no},         // and no other
      {"\xF5", "\xF4", 0},          // ї, Ї
      {"\xF7", "\xF6", 0},          // ў, Ў
      {"\xB0", "\xB0", 0},          // box drawing as it is
      {"\xB0", "\xB1", no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(FoldedPattern(c.pattern).Find(c.line), c.at);
  }
}

TEST(FoldedPattern, AgreesWithAPlainScan) {
  // Many small texts over a tiny alphabet: every shift of the skip table is used.
  const std::string alphabet = "abAB";
  for (int seed = 1; seed < 400; ++seed) {
    std::string line, pattern;
    unsigned x = static_cast<unsigned>(seed) * 2654435761u;
    for (int i = 0; i < 12; ++i, x = x * 1103515245u + 12345u) line += alphabet[(x >> 16) % 4];
    for (int i = 0; i < 1 + seed % 4; ++i, x = x * 1103515245u + 12345u) pattern += alphabet[(x >> 16) % 4];
    std::string ul = line, up = pattern;
    for (char& c : ul) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FoldedPattern(pattern).Find(line), ul.find(up)) << pattern << " in " << line;
  }
}

// The hit of a search is the first line below the cursor that holds the
// text, whichever pages are in memory and whichever wait in the swap file.
// 3000 lines, 24 pages of which two stay in memory, "needle" in a few
// of them on both sides of page boundaries.
class NeedleList : public ::testing::Test {
 protected:
  static constexpr int kLines = 3000;
  void SetUp() override {
    auto created = LineStore::Create(dir / "swap", 2 * LineStore::kPageBytes);
    ASSERT_TRUE(created.store);
    owned = std::move(created.store);
    for (int n = 1; n <= kLines; ++n) {
      const bool hit = std::find(hits.begin(), hits.end(), n) != hits.end();
      ASSERT_TRUE(owned->Write(n, "line " + std::to_string(n) + (hit ? " the NeeDle here" : " nothing")));
    }
    view.LineCount = kLines;
    v.emplace(Viewer{screen, palette, *owned, view, bbs, entry});
  }
  // The cursor on line `from`, the page of line `inMemory` read last (0: none).
  void StartAt(int from, int inMemory) {
    std::string text;
    if (inMemory > 0) {
      ASSERT_TRUE(owned->Read(inMemory, text));
    }
    view.TopLine = from;
    view.CursorRow = 1;
  }
  const std::vector<int> hits = {5, 130, 131, 700, 1500, 2999};
  testsupport::TempDir dir;
  std::unique_ptr<LineStore> owned;
  ui::Screen screen{25, 80};
  ui::Palette palette;
  ViewState view;
  config::CurrentBbs bbs;
  FileEntry entry;
  std::optional<Viewer> v;
};

TEST_F(NeedleList, ForwardFindsTheFirstHitBelowTheCursorWhereverItsPageIs) {
  // Which pages are in memory: the last ones written, or ones read back later.
  for (int inMemory : {0, 1, 700, 1500, 2999}) {
    for (int from : {1, 4, 5, 129, 130, 699, 1000, 2998, 2999}) {
      SCOPED_TRACE("from line " + std::to_string(from) + ", line " + std::to_string(inMemory) + " read last");
      ASSERT_NO_FATAL_FAILURE(StartAt(from, inMemory));
      SearchState s;
      s.SearchText = "needle";
      SearchForward(*v, s);
      // None below: it goes on from the top.
      int expected = hits.front();
      for (int h : hits)
        if (h > from) {
          expected = h;
          break;
        }
      EXPECT_EQ(s.SearchLine, expected);
      EXPECT_EQ(view.CurrentLine(), expected);
    }
  }
}

// Backward the hit is the last line above the cursor that holds the text,
// whichever pages are in memory; none above: it goes on from the bottom.
TEST_F(NeedleList, BackwardFindsTheLastHitAboveTheCursorWhereverItsPageIs) {
  for (int inMemory : {0, 1, 700, 2999}) {
    for (int from : {1, 5, 6, 131, 132, 700, 1000, 2999, 3000}) {
      SCOPED_TRACE("from line " + std::to_string(from) + ", line " + std::to_string(inMemory) + " read last");
      ASSERT_NO_FATAL_FAILURE(StartAt(from, inMemory));
      SearchState s;
      s.SearchText = "needle";
      Search(*v, s, Direction::Backward);
      int expected = hits.back();
      for (int h : hits)
        if (h < from) expected = h;
      EXPECT_EQ(view.CurrentLine(), expected);
      EXPECT_EQ(screen.TextAt(1, 1, 18) == " From the bottom: ", from <= hits.front());
      // The text found is highlighted in its line: "the NeeDle" after "line N ".
      const int col = 2 + static_cast<int>(("line " + std::to_string(expected) + " the ").size());
      EXPECT_EQ(screen.at(col, view.CursorRow + 1).attr, palette.HitAttr);
      EXPECT_EQ(screen.at(col + 5, view.CursorRow + 1).attr, palette.HitAttr);
      EXPECT_NE(screen.at(col + 6, view.CursorRow + 1).attr, palette.HitAttr);
      EXPECT_NE(screen.at(col - 1, view.CursorRow + 1).attr, palette.HitAttr);
    }
  }
}

// A list read where it lies is searched in its bytes: a hit there counts
// only where the line as shown holds it, and a line shown otherwise than
// its bytes (tabs, a marker, a line cut, a line written beside it) is found
// as it is shown. Hits lie on both sides of page and read boundaries.
TEST(SearchForward, FindsInAListReadWhereItLiesWhatItsLinesShow) {
  constexpr int kLines = 60000;  // past one read of the text's bytes
  const auto filler = [](int n) { return testsupport::Numbered("F", n, ".ZIP 100 just a file\r\n"); };
  struct Case {
    const char* what;
    std::string text;
    std::string line;  // put in as line `at` of the list
    int at;
    int from;   // the cursor's line
    int found;  // 0: none
  };
  const std::string far(LineStore::kMaxText - 3, 'x');
  const Case cases[] = {
      {"plain, first of a page", "needle", "a needle here", 129, 1, 129},
      {"plain, last of a page", "NEEDLE", "a needle here", 128, 1, 128},
      {"far down, past a read", "needle", "the needle", 59999, 1, 59999},
      {"above the cursor: found from the top", "needle", "the needle", 10, 20, 10},
      {"the cursor's own line is passed", "needle", "the needle", 20, 20, 0},
      {"a tab shown as blanks", "ab      c", "ab\tc", 300, 1, 300},
      {"blanks the bytes hold as a tab", "ab c", "ab\tc", 300, 1, 0},
      {"past the cut: not shown, not found", "needle", far + "needle", 400, 1, 0},
      {"just before the cut", "xxneedle", far.substr(0, far.size() - 5) + "needle", 400, 1, 400},
      {"a line with a CR alone", "needle", "one\rneedle", 500, 1, 501},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    for (int n = 1; n <= kLines; ++n) bytes += n == c.at ? c.line + "\r\n" : filler(n);
    testsupport::ViewerParts p;
    const std::string file = p.dir.Write("list.txt", bytes);
    Viewer v = p.viewer();
    bool found = false;
    std::string address, name;
    LoadFile(v, file, found, address, name);
    ASSERT_TRUE(p.store->readsFile());
    p.view.TopLine = c.from;
    p.view.CursorRow = 1;
    SearchState s;
    s.SearchText = c.text;
    SearchForward(v, s);
    EXPECT_EQ(p.view.CurrentLine(), c.found != 0 ? c.found : c.from);
  }
}

// Lines marked or written beside the text are found as they are shown.
TEST(SearchForward, FindsMarkedAndWrittenLinesAsTheyAreShown) {
  std::string bytes;
  for (int n = 1; n <= 1000; ++n) bytes += testsupport::Numbered("F", n, ".ZIP 100 a file\r\n");
  testsupport::ViewerParts p;
  const std::string file = p.dir.Write("list.txt", bytes);
  Viewer v = p.viewer();
  bool found = false;
  std::string address, name;
  LoadFile(v, file, found, address, name);
  WriteStoredLine(*p.store, 700,
                  "\xFF"
                  "F700.ZIP 100 a file");  // marked
  WriteStoredLine(*p.store, 800, "written NEEDLE");
  const auto search = [&](const std::string& text) {
    p.view.TopLine = 1;
    p.view.CursorRow = 1;
    SearchState s;
    s.SearchText = text;
    SearchForward(v, s);
    return p.view.CurrentLine();
  };
  EXPECT_EQ(search("F700.ZIP"), 700);
  EXPECT_EQ(search("needle"), 800);
  EXPECT_EQ(search("F800.ZIP"), 1);  // no longer shown
  EXPECT_EQ(search("\xFF"
                   "F70"),
            700);
}

}  // namespace
}  // namespace viewer
