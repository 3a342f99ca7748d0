/*
 * Checks the loading of a plain text file from raw bytes to stored lines, the first page on the
 * screen and the address found on the way. DetectAddress and StoredLineOf are tried alone first,
 * then LoadFile is run whole through the Loaded fixture. LoadFile reports through the view, the
 * store and the screen that its Viewer was built from, and through its reference arguments, so the
 * tests look there afterwards. A file that cannot be loaded ends in a base::FatalCondition.
 */
#include "viewer/loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stop.h"
#include "tests/support/tempdir.h"
#include "ui/screen.h"

namespace viewer {
namespace {

using testsupport::TempDir;

TEST(DetectAddress, FindsTheFirstAcceptableCandidate) {
  struct Case {
    const char* line;
    const char* found;  // nullptr: none
  };
  const Case cases[] = {
      {"Call 2:463/1234.5 now", "2:463/1234.5"},
      {"Updated 12:30, at 2:463/1234", "2:463/1234"},
      {"2:46300/1", nullptr},
      {"Date: 01/02/97", nullptr},
      {"get it by ftp://x or from 2:463/1234", "2:463/1234"},
      {"0:0/0", nullptr},
      {"1:0/5", nullptr},
      {"", nullptr},
      {"no colon at all 1/2", nullptr},
      {"2:5020/1234.1/7 trailing", "2:5020/1234.1/7"},
      {"::::://///2:1/1", "2:1/1"},
      {"12:34 :x/ 3:4/5", "3:4/5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = DetectAddress(c.line);
    // The streamed *got is evaluated only when the check fails, and then there is a value to
    // print.
    if (c.found == nullptr) EXPECT_FALSE(got.has_value()) << *got;
    else EXPECT_EQ(got.value_or("<none>"), c.found);
  }
}

TEST(StoredLineOf, ExpandsTabsEveryEightAndCutsTo78) {
  // The tab stands at column 2 and fills up to column 8 with six blanks. Forty tabs would make 320
  // blanks, and 78 of them are kept.
  EXPECT_EQ(StoredLineOf("ab\tc"), "ab      c");
  EXPECT_EQ(StoredLineOf("\tx"), std::string(8, ' ') + "x");
  EXPECT_EQ(StoredLineOf(std::string(100, 'y')), std::string(78, 'y'));
  EXPECT_EQ(StoredLineOf(std::string(40, '\t')), std::string(78, ' '));
  EXPECT_EQ(StoredLineOf(""), "");
}

// A store, a screen and a view to load into.
struct Loaded {
  explicit Loaded(const std::string& bytes, bool fromList = false) {
    // Must be set before LoadFile runs, since it decides whether an address is looked for.
    bbs.FromList = fromList;
    const std::string file = dir.Write("list.txt", bytes);
    auto c = LineStore::Create(dir / "swap", 64 * 1024);
    store = std::move(c.store);
    // The Viewer is gone when the constructor ends. What it loaded stays in the members it was
    // given.
    Viewer v{screen, palette, *store, view, bbs, entry};
    LoadFile(v, file, addressFound, foundText, viewedName);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    // Stored lines are numbered from 1 to LineCount.
    for (int n = 1; n <= view.LineCount; ++n) out.push_back(ReadStoredLine(*store, n));
    return out;
  }
  // Declared first and so destroyed last: the store is gone before the directory that its swap
  // file lies in.
  TempDir dir;
  ui::Screen screen{25, 80};
  ui::Palette palette;
  std::unique_ptr<LineStore> store;
  ViewState view;
  config::CurrentBbs bbs;
  FileEntry entry;
  bool addressFound = false;
  std::string foundText, viewedName;
};

TEST(LoadFile, FollowsTheTextLineRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Bytes with a NUL inside are given with their length, since a C string would end there. In the
  // second row the literal is split because a, b and c are hex digits and would be read as part of
  // the \x1A escape.
  const Case cases[] = {
      {"empty file", "", {}},
      {"starts with Ctrl-Z", "\x1A" "abc\r\n", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      {"LF only is one line", "a\nb\nc", {"a\nb\nc"}},
      {"LF only, long: 255 then 78", std::string(300, 'x') + "\n" + std::string(10, 'y'),
       {std::string(78, 'x')}},
      {"Ctrl-Z ends the current line", "one\r\ntw\x1Ao\r\nthree", {"one", "tw"}},
      {"tab", "ab\tc\r\n", {"ab      c"}},
      {"long line", std::string(100, 'z') + "\r\n", {std::string(78, 'z')}},
      {"control bytes kept", std::string("\0\x1B\xFF", 3) + "\r\n", {std::string("\0\x1B\xFF", 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l(c.bytes);
    EXPECT_EQ(l.view.LineCount, static_cast<int>(c.lines.size()));
    EXPECT_EQ(l.Lines(), c.lines);
    EXPECT_EQ(l.view.TopLine, 1);
    EXPECT_EQ(l.view.LeftColumn, 1);
  }
}

TEST(LoadFile, StopsAt64000Lines) {
  std::string bytes;
  // Each line holds its own number, so the text read back shows which lines were kept: the first
  // 64000, not the last.
  for (int i = 1; i <= 64005; ++i) bytes += std::to_string(i) + "\r\n";
  Loaded l(bytes);
  EXPECT_EQ(l.view.LineCount, 64000);
  EXPECT_EQ(ReadStoredLine(*l.store, 64000), "64000");
  EXPECT_EQ(ReadStoredLine(*l.store, 1), "1");
}

TEST(LoadFile, TakesOnlyTheFirstAddressAndNoneForAListedBbs) {
  const std::string text = "Date: 01/02/97\r\nCall 2:463/1234.5 now\r\nor 2:5020/1\r\n";
  Loaded l(text);
  EXPECT_TRUE(l.addressFound);
  EXPECT_EQ(l.foundText, "2:463/1234.5");
  Loaded listed(text, /*fromList=*/true);
  EXPECT_FALSE(listed.addressFound);
  EXPECT_EQ(listed.foundText, "");
  // Beyond column 78 nothing is searched.
  Loaded far(std::string(76, ' ') + "2:463/1234\r\n");
  // After 76 blanks only "2:" fits in the 78 columns, so no whole address is left to find.
  EXPECT_FALSE(far.addressFound);
}

TEST(LoadFile, DrawsTheFirstPage) {
  Loaded l("first\r\n\xFEgot it\r\n");
  EXPECT_EQ(l.screen.TextAt(2, 2, 6), "first ");
  // The cursor starts on the first line. The second has its own colour because its first byte is
  // the \xFE marker.
  EXPECT_EQ(l.screen.at(2, 2).attr, l.palette.CursorAttr);
  EXPECT_EQ(l.screen.TextAt(2, 3, 7), "got it ");  // marker byte not shown
  EXPECT_EQ(l.screen.at(2, 3).attr, l.palette.RequestedAttr);
  EXPECT_EQ(l.screen.TextAt(60, 1, 9), "Col     1");
}

TEST(LoadFile, AFileThatCannotBeOpenedOrReadIsFatal) {
  TempDir dir;
  ui::Screen screen{25, 80};
  ui::Palette palette;
  auto c = LineStore::Create(dir / "swap", 64 * 1024);
  ViewState view;
  config::CurrentBbs bbs;
  FileEntry entry;
  Viewer v{screen, palette, *c.store, view, bbs, entry};
  bool found = false;
  std::string text, name;
  struct Case {
    std::string file;
    const char* message;
  };
  // A directory can be opened but not read, which is why it gets the other message.
  for (const Case& k : {Case{dir / "missing.txt", "Error while trying to open file"},
                        Case{"/?", "Error while trying to open file"},
                        Case{dir.path().string(), "Error while trying to read file"}}) {
    SCOPED_TRACE(k.file);
    try {
      LoadFile(v, k.file, found, text, name);
      // Reached only when LoadFile returns instead of throwing.
      ADD_FAILURE() << "loaded";
    } catch (const base::FatalCondition& f) {
      EXPECT_EQ(f.message, k.message);
    }
  }
}

}  // namespace
}  // namespace viewer
