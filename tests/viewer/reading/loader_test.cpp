#include "viewer/reading/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/signal.h"
#include "base/stop.h"
#include "tests/support/lists.h"
#include "tests/support/storedline.h"
#include "tests/support/tempdir.h"
#include "tests/support/viewer_parts.h"
#include "ui/screen.h"
#include "ui/terminal.h"
#include "viewer/status.h"
#include "viewer/toprow.h"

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
    if (c.found == nullptr) EXPECT_FALSE(got.has_value()) << *got;
    else EXPECT_EQ(got.value_or("<none>"), c.found);
  }
}

// The reference the loader's fuzz target holds the loader to.
TEST(StoredLineOf, ExpandsTabsEveryEightAndCutsToALinesLength) {
  using testsupport::StoredLineOf;
  constexpr std::size_t kMax = LineStore::kMaxText;
  EXPECT_EQ(StoredLineOf("ab\tc"), "ab      c");
  EXPECT_EQ(StoredLineOf("\tx"), std::string(8, ' ') + "x");
  EXPECT_EQ(StoredLineOf(std::string(100, 'y')), std::string(100, 'y'));
  EXPECT_EQ(StoredLineOf(std::string(kMax + 1, 'y')), std::string(kMax, 'y'));
  EXPECT_EQ(StoredLineOf(std::string(40, '\t')), std::string(320, ' '));
  EXPECT_EQ(StoredLineOf(std::string(kMax - 2, 'a') + "\tb"), std::string(kMax - 2, 'a') + "  ");
  EXPECT_EQ(StoredLineOf(std::string(600, '\t')), std::string(kMax, ' '));
  EXPECT_EQ(StoredLineOf(""), "");
}

// A list loaded from a file.
struct Loaded : testsupport::ViewerParts {
  explicit Loaded(const std::string& bytes, bool fromList = false, int lineCap = LineStore::kMaxLines) {
    bbs.FromList = fromList;
    view.LineCap = lineCap;
    const std::string file = dir.Write("list.txt", bytes);
    Viewer v = viewer();
    LoadFile(v, file, addressFound, foundText, viewedName);
  }
  bool addressFound = false;
  std::string foundText, viewedName;
};

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

std::vector<LineCase> LineRuleCases() {
  return {

      {"empty file", "", {}},
      {"starts with Ctrl-Z",
       "\x1A"
       "abc\r\n",
       {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"no line end at the end", "one\r\ntwo", {"one", "two"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      // Lists passed through Linux tools end their lines in LF alone.
      {"a lone LF ends a line", "a\nb\nc\n", {"a", "b", "c"}},
      {"LF only, long",
       std::string(5000, 'x') + "\n" + std::string(10, 'y'),
       {std::string(LineStore::kMaxText, 'x'), std::string(10, 'y')}},
      {"CR LF then a lone LF is an empty line", "a\r\n\nb\n\rc", {"a", "", "b", "", "c"}},
      {"Ctrl-Z ends the current line", "one\r\ntw\x1Ao\r\nthree", {"one", "tw"}},
      {"tab", "ab\tc\r\n", {"ab      c"}},
      // Lines at the old bound of 78 and at the line's length are whole.
      {"lines of 78 and 79",
       std::string(78, 'z') + "\r\n" + std::string(79, 'z') + "\r\n",
       {std::string(78, 'z'), std::string(79, 'z')}},
      {"a line of the line's length",
       std::string(LineStore::kMaxText, 'w') + "\r\nx",
       {std::string(LineStore::kMaxText, 'w'), "x"}},
      {"a line past it is cut",
       std::string(LineStore::kMaxText + 1, 'v') + "\r\nx",
       {std::string(LineStore::kMaxText, 'v'), "x"}},
      {"control bytes kept", std::string("\0\x1B\xFF", 3) + "\r\n", {std::string("\0\x1B\xFF", 3)}},
      {"CR LF split over blocks", "one\r\ntwo\r\n\r\nthree\r", {"one", "two", "", "three"}},
      {"CR at the end, LF first of the next", std::string(7, 'a') + "\r\nb", {std::string(7, 'a'), "b"}},
      {"Ctrl-Z after a CR",
       "one\r\x1A"
       "two",
       {"one"}},
      {"a tab at the cut fills it",
       std::string(LineStore::kMaxText - 2, 'a') + "\tb\r\n",
       {std::string(LineStore::kMaxText - 2, 'a') + "  "}},
      {"tabs", "\t\tx\t\r\n", {std::string(16, ' ') + "x" + std::string(7, ' ')}},
      {"long line over blocks", std::string(600, 'q') + "\r\nnext", {std::string(600, 'q'), "next"}},
      {"very long line over blocks",
       std::string(70000, 'q') + "\rnext",
       {std::string(LineStore::kMaxText, 'q'), "next"}},
  };
}

TEST(LoadFile, FollowsTheTextLineRules) {
  for (const LineCase& c : LineRuleCases()) {
    SCOPED_TRACE(c.what);
    Loaded l(c.bytes);
    EXPECT_EQ(l.view.LineCount, static_cast<int>(c.lines.size()));
    EXPECT_EQ(l.Lines(), c.lines);
    EXPECT_EQ(l.view.TopLine, 1);
    EXPECT_EQ(l.view.LeftColumn, 1);
  }
}

// A store and a screen to load into through LoadText.
struct Target : testsupport::ViewerParts {
  void Load(const ReadBlock& read) {
    Viewer v = viewer();
    LoadText(v, read, addressFound, foundText);
  }
  bool addressFound = false;
  std::string foundText;
};

// Serves `bytes` at most `chunk` at a time, with an interrupted read (a
// signal that is no stop signal) before each chunk when `interrupted`.
ReadBlock Chunks(const std::string& bytes, std::size_t chunk, bool interrupted) {
  return [&bytes, chunk, interrupted, at = std::size_t{0}, again = true](char* buf,
                                                                         std::size_t cap) mutable -> long {
    if (interrupted && (again = !again)) {
      errno = EINTR;
      return -1;
    }
    const std::size_t n = std::min({cap, chunk, bytes.size() - at});
    std::memcpy(buf, bytes.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
}

// Line ends, CR LF pairs and Ctrl-Z split between blocks anywhere.
TEST(LoadText, FollowsTheTextLineRulesWhereverTheBlocksEnd) {
  for (const LineCase& c : LineRuleCases())
    for (std::size_t chunk : {1, 2, 3, 7, 64})
      for (bool interrupted : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(chunk) +
                     (interrupted ? ", interrupted reads" : ""));
        Target t;
        t.Load(Chunks(c.bytes, chunk, interrupted));
        EXPECT_EQ(t.Lines(), c.lines);
      }
}

// A source that never ends: filled blocks for ever, counted.
struct Endless {
  explicit Endless(std::string p) : pattern(std::move(p)) {}
  std::string pattern;
  std::uint64_t served = 0;
  std::size_t largestCap = 0;
  int calls = 0;
  std::function<void(int call)> onCall;
  ReadBlock read() {
    return [this](char* buf, std::size_t cap) -> long {
      ++calls;
      if (onCall) onCall(calls);
      largestCap = std::max(largestCap, cap);
      std::size_t at = static_cast<std::size_t>(served % pattern.size());
      for (std::size_t done = 0; done < cap;) {
        const std::size_t n = std::min(cap - done, pattern.size() - at);
        std::memcpy(buf + done, pattern.data() + at, n);
        done += n;
        at = 0;
      }
      served += cap;
      return static_cast<long>(cap);
    };
  }
};

// /dev/zero, a huge sparse file, an archive bomb: one line with no end is
// read up to the byte cap and then ends as a file would.
TEST(LoadText, AnEndlessLineEndsAtTheByteCap) {
  Target t;
  Endless zero(std::string(4096, '\0'));
  t.Load(zero.read());
  // One byte past the 256 MiB the README promises tells that the text
  // went on past the cap.
  EXPECT_EQ(zero.served, std::uint64_t{256} * 1024 * 1024 + 1);
  EXPECT_TRUE(t.view.TextCut);
  EXPECT_EQ(t.Lines(), std::vector<std::string>{std::string(LineStore::kMaxText, '\0')});
}

// Endless lines stop at the byte cap too, and the cut is noted: a list
// that goes on past the cap is not taken for the whole list.
TEST(LoadText, EndlessLinesStopAtTheByteCapAndTheCutIsNoted) {
  Target t;
  t.view.TextLimit = 4 * 100000;
  Endless lines("ab\r\n");
  t.Load(lines.read());
  EXPECT_EQ(t.view.LineCount, 100000);
  EXPECT_EQ(ReadStoredLine(*t.store, 100000), "ab");
  EXPECT_TRUE(t.view.TextCut);
  EXPECT_LE(lines.served, std::uint64_t{4} * 100000 + 2);
}

// The cap is a cut only when text follows it: a list that ends at the cap
// (with or without a Ctrl-Z or the LF of its last line) is whole.
TEST(LoadText, ACutIsNotedOnlyWhenTextFollowsTheCap) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint64_t limit;
    int lines;
    bool cut;
  };
  const Case cases[] = {
      {"ends at the cap", "one\r\ntwo\r\n", 10, 2, false},
      {"Ctrl-Z after the cap", "one\r\ntwo\r\n\x1A", 10, 2, false},
      {"LF of the last line after the cap", "one\r\ntwo\r\n", 9, 2, false},
      {"LF and Ctrl-Z after the cap", "one\r\ntwo\r\n\x1A", 9, 2, false},
      {"a line after the cap", "one\r\ntwo\r\nthree\r\n", 10, 2, true},
      {"a line after the LF after the cap", "one\r\ntwo\r\nthree\r\n", 9, 2, true},
      {"cut in a line", "one\r\ntwo\r\nthree\r\n", 13, 3, true},
      {"under the cap", "one\r\ntwo\r\n", 1000, 2, false},
  };
  for (const Case& c : cases)
    for (std::size_t chunk : {1, 3, 64}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(chunk));
      Target t;
      t.view.TextLimit = c.limit;
      t.Load(Chunks(c.bytes, chunk, false));
      EXPECT_EQ(t.view.LineCount, c.lines);
      EXPECT_EQ(t.view.TextCut, c.cut);
    }
}

// The stop flag is looked at before every block, so a stop signal ends a
// load that never waits (reads of a regular file are never interrupted).
TEST(LoadText, AStopSignalEndsTheLoadBeforeTheNextBlock) {
  struct Reset {
    ~Reset() { base::NoteStopSignal(0); }
  } reset;
  Target t;
  Endless source("Files of the BBS\r\n");
  source.onCall = [](int call) {
    if (call == 3) base::NoteStopSignal(SIGTERM);
  };
  try {
    t.Load(source.read());
    ADD_FAILURE() << "loaded";
  } catch (const base::Interrupted& i) {
    EXPECT_EQ(i.signal, SIGTERM);
  }
  EXPECT_EQ(source.calls, 3);
}

TEST(LoadText, AReadErrorIsFatalAndAStopSignalInABlockedReadEndsInOrder) {
  struct Reset {
    ~Reset() { base::NoteStopSignal(0); }
  } reset;
  {
    Target t;
    try {
      t.Load([](char*, std::size_t) -> long {
        errno = EIO;
        return -1;
      });
      ADD_FAILURE() << "loaded";
    } catch (const base::FatalCondition& f) {
      EXPECT_EQ(f.message, "Error while trying to read file");
    }
  }
  Target t;
  try {
    t.Load([](char*, std::size_t) -> long {
      // The first of two is the one the run ends with.
      base::NoteStopSignal(SIGHUP);
      base::NoteStopSignal(SIGTERM);
      errno = EINTR;
      return -1;
    });
    ADD_FAILURE() << "loaded";
  } catch (const base::Interrupted& i) {
    EXPECT_EQ(i.signal, SIGHUP);
  }
}

// No line count cuts a list: at the old boundary of 64000 lines and far
// past it every line is loaded and read back.
TEST(LoadFile, LoadsEveryLineOfALongList) {
  for (int count : {63999, 64000, 64001, 300000}) {
    SCOPED_TRACE(count);
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += std::to_string(i) + "\r\n";
    Loaded l(bytes);
    EXPECT_EQ(l.view.LineCount, count);
    EXPECT_FALSE(l.view.TextCut);
    for (int n : {1, 63999, 64000, 64001, count - 1, count}) {
      if (n > count) continue;
      EXPECT_EQ(ReadStoredLine(*l.store, n), std::to_string(n));
    }
  }
}

// Five million lines, more than the default cap of 256 MiB holds at the
// length of a real list's lines, with the cap raised as the setting does.
TEST(LoadText, FiveMillionLinesWithTheCapRaised) {
  Target t;
  const std::string line = std::string(70, 'x') + "\r\n";
  constexpr int kCount = 5'000'000;
  t.view.TextLimit = std::uint64_t{kCount} * line.size();
  ASSERT_GT(t.view.TextLimit, kMaxTextBytes);
  Endless lines(line);
  t.Load(lines.read());
  EXPECT_EQ(t.view.LineCount, kCount);
  EXPECT_TRUE(t.view.TextCut);
  EXPECT_EQ(ReadStoredLine(*t.store, kCount), std::string(70, 'x'));
  EXPECT_LE(static_cast<double>(std::filesystem::file_size(t.dir / "swap")),
            1.05 * static_cast<double>(t.view.TextLimit));
}

TEST(LoadFile, TakesOnlyTheFirstAddressAndNoneForAListedBbs) {
  const std::string text = "Date: 01/02/97\r\nCall 2:463/1234.5 now\r\nor 2:5020/1\r\n";
  Loaded l(text);
  EXPECT_TRUE(l.addressFound);
  EXPECT_EQ(l.foundText, "2:463/1234.5");
  Loaded listed(text, /*fromList=*/true);
  EXPECT_FALSE(listed.addressFound);
  EXPECT_EQ(listed.foundText, "");
  // Beyond a line's length nothing is searched; before it, all of the line.
  Loaded far(std::string(LineStore::kMaxText - 2, ' ') + "2:463/1234\r\n");
  EXPECT_FALSE(far.addressFound);
  Loaded wide(std::string(200, ' ') + "2:463/1234\r\n");
  EXPECT_EQ(wide.foundText, "2:463/1234");
}

// A list read where it lies that grows, is cut, is rewritten with its
// lines moved or is replaced while viewed: what can still be read is its
// own text, what cannot shows empty and is told once, never as another
// line's text.
TEST(LoadFile, AListChangedWhileViewedNeverShowsOneLineAsAnother) {
  constexpr int kCount = 3000;
  const auto lineOf = [](int n) {
    std::string l = testsupport::Numbered("L", n);
    l.resize(12, ' ');
    return l + "some text";
  };
  std::string bytes;
  for (int n = 1; n <= kCount; ++n) bytes += lineOf(n) + "\r\n";
  enum class Change { Grown, Cut, Moved, Replaced };
  struct Case {
    const char* what;
    Change change;
    int lastReadable;  // lines past it read empty
    bool told;
  };
  const Case cases[] = {
      {"grown", Change::Grown, kCount, false},
      {"cut", Change::Cut, (kCount / 2) / LineStore::kLinesPerPage * LineStore::kLinesPerPage, true},
      {"lines moved", Change::Moved, 0, true},
      {"replaced", Change::Replaced, kCount, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l(bytes);
    ASSERT_EQ(l.view.LineCount, kCount);
    const std::string file = l.dir / "list.txt";
    switch (c.change) {
      case Change::Grown: l.dir.Write("list.txt", bytes + bytes); break;
      case Change::Cut: std::filesystem::resize_file(file, bytes.size() / 2); break;
      case Change::Moved: l.dir.Write("list.txt", "X" + bytes); break;
      case Change::Replaced: {
        l.dir.Write("new.txt", "other\r\n");
        std::filesystem::rename(l.dir / "new.txt", file);
        break;
      }
    }
    // From the end, so that the page drawn first is read again too.
    for (int n = kCount; n >= 1; --n) {
      const std::string text = ReadStoredLine(*l.store, n);
      if (n <= c.lastReadable) EXPECT_EQ(text, lineOf(n)) << n;
      else EXPECT_EQ(text, "") << n;
    }
    EXPECT_EQ(l.store->TakeChanged(), c.told);
    EXPECT_FALSE(l.store->TakeChanged());
    // A search past what can be read finds nothing there.
    bool ok = false;
    const int hit = l.store->Scan(
        1, kCount, [&](int, std::string_view t) { return t == lineOf(kCount); }, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(hit, c.lastReadable == kCount ? kCount : 0);
  }
}

// The top row tells, once, that the list changed on disk.
TEST(LoadFile, AChangedListIsToldOnTheTopRow) {
  std::string bytes;
  for (int n = 1; n <= 1000; ++n) bytes += testsupport::Numbered("F", n, ".ZIP 100 a file\r\n");
  Loaded l(bytes);
  std::filesystem::resize_file(l.dir / "list.txt", 100);
  Viewer v = l.viewer();
  l.view.TopLine = 900;
  ShowStatus(v);
  EXPECT_EQ(l.screen.TextAt(1, 1, 40), "The list changed on disk: what moved sho");
  ShowStatus(v);
  EXPECT_EQ(l.screen.TextAt(1, 1, 40), std::string(40, ' '));
}

// At the line cap the list ends, and is told as cut only when text
// follows: in the block, or after it.
TEST(LoadFile, TheLineCapCutsTheListExactlyThere) {
  struct Case {
    const char* what;
    std::string bytes;
    int lines;
    bool cut;
  };
  const Case cases[] = {
      {"one line fewer", "1\r\n2\r\n3\r\n4\r\n", 4, false},
      {"as many lines", "1\r\n2\r\n3\r\n4\r\n5\r\n", 5, false},
      {"as many, the last without its end", "1\r\n2\r\n3\r\n4\r\n5", 5, false},
      {"as many, then Ctrl-Z",
       "1\r\n2\r\n3\r\n4\r\n5\r\n\x1A"
       "6\r\n",
       5, false},
      {"one line more", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", 5, true},
      {"one line more, lone LFs", "1\n2\n3\n4\n5\n6", 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded l(c.bytes, false, 5);
    EXPECT_EQ(l.view.LineCount, c.lines);
    EXPECT_EQ(l.view.TextCut, c.cut);
    Viewer v = l.viewer();
    ShowCutNotice(v);
    EXPECT_EQ(l.screen.TextAt(1, 1, 34), c.cut ? "Only the first 5 lines are shown  " : std::string(34, ' '));
  }
}

// Where each page of lines begins by the line rules, read byte by byte.
std::vector<std::uint64_t> PageStartsOf(const std::string& b, int cap) {
  std::vector<std::uint64_t> starts;
  std::size_t i = 0;
  for (int line = 0; i < b.size() && b[i] != 0x1A && line < cap; ++line) {
    if (line % LineStore::kLinesPerPage == 0) starts.push_back(i);
    while (i < b.size() && b[i] != '\r' && b[i] != '\n' && b[i] != 0x1A) ++i;
    if (i < b.size() && b[i] == '\r' && ++i < b.size() && b[i] == '\n') ++i;
    else if (i < b.size() && b[i] == '\n') ++i;
  }
  return starts;
}

// A list of `size` bytes of short lines, the last without its end, with
// `text` and its `end` placed so that the end begins at `endAt`: line
// 8192, the last of a page.
std::string ListWith(std::size_t size, std::size_t endAt, const std::string& text, const std::string& end) {
  constexpr std::size_t kBefore = 8191;
  const std::size_t pad = endAt - text.size() - 3 * kBefore;
  std::string b;
  for (std::size_t n = 0; n < kBefore; ++n)
    b += std::string(pad / kBefore + (n == 0 ? pad % kBefore : 0), 'x') + "x\r\n";
  b += text + end;
  while (b.size() + 3 < size) b += "x\r\n";
  b.append(size - b.size(), 'y');
  return b;
}

// A large list is counted by several threads at once, begun as the file is
// opened: the same lines, pages, address and cut as when it is read a
// block at a time, wherever a line's end falls against where the count
// begins (the first MiB is read in blocks) and where its parts meet (two
// parts for a list of 18 MiB).
TEST(LoadFile, ALargeListCountedInPartsGivesTheSameLines) {
  std::mt19937 random(7);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto randomLines = [&](std::vector<std::string> ends, int longEvery) {
    std::string bytes;
    while (bytes.size() < (std::size_t{17} << 20)) {
      const bool longOne = longEvery > 0 && pick(1, longEvery) == 1;
      std::string line(static_cast<std::size_t>(longOne ? pick(200, 9000) : pick(0, 60)), 'a');
      for (char& c : line) c = pick(0, 20) == 0 ? '\t' : static_cast<char>('a' + pick(0, 25));
      bytes += line + ends[static_cast<std::size_t>(pick(0, static_cast<int>(ends.size()) - 1))];
    }
    return bytes;
  };
  const std::string bytes = randomLines({"\r\n", "\r", "\n"}, 0);
  struct Case {
    const char* what;
    std::string bytes;
    int lineCap;
  };
  const std::string address = "Call 2:5020/77 now";
  constexpr std::size_t kSize = std::size_t{18} << 20, kCountFrom = std::size_t{1} << 20;
  constexpr std::size_t kEdge = kCountFrom + (kSize - kCountFrom) / 2 + 1;
  const std::string across = std::string(600, 'p') + " " + address;
  const Case cases[] = {
      {"a CR LF across where the count begins", ListWith(kSize, kCountFrom - 1, "h", "\r\n"),
       LineStore::kMaxLines},
      {"a CR LF across the parts' edge", ListWith(kSize, kEdge - 1, "h", "\r\n"), LineStore::kMaxLines},
      {"a CR LF just after the parts' edge", ListWith(kSize, kEdge, "h", "\r\n"), LineStore::kMaxLines},
      {"a CR alone at the parts' edge", ListWith(kSize, kEdge - 1, "h", "\r"), LineStore::kMaxLines},
      {"an LF at the parts' edge", ListWith(kSize, kEdge - 1, "h", "\n"), LineStore::kMaxLines},
      {"an address in the line open where the count begins", ListWith(kSize, kCountFrom + 20, across, "\r\n"),
       LineStore::kMaxLines},
      {"an address in the line across the parts' edge", ListWith(kSize, kEdge + 20, across, "\r\n"),
       LineStore::kMaxLines},
      {"an address near the end", bytes + address + "\r\nlast", LineStore::kMaxLines},
      {"no address, a last line without its end", bytes + "last", LineStore::kMaxLines},
      {"a Ctrl-Z inside", bytes.substr(0, bytes.size() / 2) + "\x1A" + address + "\r\n" + bytes,
       LineStore::kMaxLines},
      {"lone LFs", randomLines({"\n"}, 0), LineStore::kMaxLines},
      {"CRs alone", randomLines({"\r"}, 0), LineStore::kMaxLines},
      {"lines of 4096 bytes and more among short ones", randomLines({"\r\n", "\n"}, 20),
       LineStore::kMaxLines},
      {"the line cap inside", bytes, 100000},
      // More lines than the count keeps notes of: its pages in a second pass.
      {"bare line feeds", std::string(kSize - 6, '\n') + "a\r\nb\r\n", LineStore::kMaxLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loaded file(c.bytes, false, c.lineCap);
    Target blocks;
    blocks.view.LineCap = c.lineCap;
    std::size_t at = 0;
    blocks.Load([&](char* buf, std::size_t cap) -> long {
      const std::size_t n = std::min(cap, c.bytes.size() - at);
      std::memcpy(buf, c.bytes.data() + at, n);
      at += n;
      return static_cast<long>(n);
    });
    ASSERT_TRUE(file.store->readsFile());
    EXPECT_EQ(file.view.LineCount, blocks.view.LineCount);
    EXPECT_EQ(file.view.TextCut, blocks.view.TextCut);
    EXPECT_EQ(file.foundText, blocks.foundText);
    const std::vector<std::uint64_t> pages = PageStartsOf(c.bytes, c.lineCap);
    ASSERT_EQ((file.view.LineCount + LineStore::kLinesPerPage - 1) / LineStore::kLinesPerPage,
              static_cast<int>(pages.size()));
    for (std::size_t p = 0; p < pages.size(); ++p)
      ASSERT_EQ(file.store->PageStart(static_cast<int>(p)), pages[p]) << "page " << p;
    const auto digest = [](LineStore& store, int count) {
      std::uint64_t h = 1469598103934665603u;
      bool ok = false;
      store.Scan(
          1, count,
          [&](int n, std::string_view t) {
            for (const char ch : t) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211u;
            h = (h ^ static_cast<std::uint64_t>(n)) * 1099511628211u;
            return false;
          },
          ok);
      EXPECT_TRUE(ok);
      return h;
    };
    EXPECT_EQ(digest(*file.store, file.view.LineCount), digest(*blocks.store, blocks.view.LineCount));
    EXPECT_EQ(ReadStoredLine(*file.store, file.view.LineCount),
              ReadStoredLine(*blocks.store, blocks.view.LineCount));
    EXPECT_FALSE(file.store->TakeChanged());
    if (std::strstr(c.what, "an address in the line") != nullptr) {
      EXPECT_EQ(file.foundText, "2:5020/77");
    }
  }
}

// The count runs while the file is cut or grows: a grown file is counted as
// it was when opened; a cut one is never read as another's lines, and a
// stop signal or a load given up ends the count in order.
TEST(LoadFile, AListChangedOrStoppedWhileCountedEndsInOrder) {
  struct Reset {
    ~Reset() { base::NoteStopSignal(0); }
  } reset;
  constexpr int kCount = 400000;
  const auto lineOf = [](int n) {
    return testsupport::Numbered("L", n, " ........................................");
  };
  std::string bytes;
  for (int n = 1; n <= kCount; ++n) bytes += lineOf(n) + "\r\n";
  ASSERT_GT(bytes.size(), std::size_t{17} << 20);
  enum class Change { Grown, Cut, Stopped, GivenUp };
  for (const Change change : {Change::Grown, Change::Cut, Change::Stopped, Change::GivenUp}) {
    SCOPED_TRACE(static_cast<int>(change));
    testsupport::ViewerParts l;
    const std::string file = l.dir.Write("list.txt", bytes);
    bool found = false;
    std::string address, name;
    Viewer v = l.viewer();
    auto load = EarlyFileLoad::Begin(v, file, found, address, name);
    ASSERT_TRUE(load);
    switch (change) {
      case Change::Grown: std::ofstream(file, std::ios::binary | std::ios::app) << bytes; break;
      case Change::Cut: std::filesystem::resize_file(file, bytes.size() / 2); break;
      case Change::Stopped: base::NoteStopSignal(SIGINT); break;
      case Change::GivenUp: load.reset(); continue;
    }
    try {
      load->Finish();
    } catch (const base::Interrupted& i) {
      EXPECT_EQ(change, Change::Stopped);
      EXPECT_EQ(i.signal, SIGINT);
      continue;
    } catch (const base::FatalCondition& f) {
      ADD_FAILURE() << f.message;
      continue;
    }
    EXPECT_NE(change, Change::Stopped);
    if (change == Change::Grown) {
      EXPECT_EQ(l.view.LineCount, kCount);
    }
    EXPECT_LE(l.view.LineCount, kCount);
    for (int n = 1; n <= l.view.LineCount; n += 997) {
      const std::string text = ReadStoredLine(*l.store, n);
      if (!text.empty()) {
        EXPECT_EQ(text, lineOf(n)) << n;
      }
    }
  }
}

// The bytes this process has read so far, by any of its threads.
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// A list changed after the count read it and before its pages are found
// again: every line still has its page, and what no longer stands there
// shows as changed, never read from outside the index.
TEST(LoadFile, AListChangedBetweenTheCountsPassesKeepsAPageForEachLine) {
  constexpr std::size_t kSize = std::size_t{18} << 20, kCountFrom = std::size_t{1} << 20;
  // Bare line feeds: more lines than the count keeps notes of.
  const std::string bytes = std::string(kSize - 6, '\n') + "a\r\nb\r\n";
  testsupport::ViewerParts l;
  l.bbs.FromList = true;
  const std::string file = l.dir.Write("list.txt", bytes);
  bool found = false;
  std::string address, name;
  Viewer v = l.viewer();
  const std::uint64_t before = BytesRead();
  if (before == 0) GTEST_SKIP() << "no /proc/self/io to tell what was read";
  auto load = EarlyFileLoad::Begin(v, file, found, address, name);
  ASSERT_TRUE(load);
  // Once the count has read the rest, the rest is written over with one
  // long line.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (BytesRead() - before < kSize - kCountFrom && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_GE(BytesRead() - before, kSize - kCountFrom);
  {
    std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(kCountFrom) + 4096);
    const std::string over(kSize - kCountFrom - 4096, 'x');
    f.write(over.data(), static_cast<std::streamsize>(over.size()));
    ASSERT_TRUE(f.good());
  }
  load->Finish();
  const int pages = (l.view.LineCount + LineStore::kLinesPerPage - 1) / LineStore::kLinesPerPage;
  ASSERT_GT(pages, 1);
  // The last page's start is in the index, where the text has changed.
  EXPECT_EQ(ReadStoredLine(*l.store, l.view.LineCount), "");
  EXPECT_EQ(ReadStoredLine(*l.store, 1), "");
  EXPECT_LE(l.store->PageStart(pages - 1), bytes.size());
  EXPECT_TRUE(l.store->TakeChanged());
}

// A plain file's index is kept within MaxListSize: past the lines it can
// hold the list is cut, and the top row says so in lines.
TEST(LoadFile, MaxListSizeBoundsAPlainFilesIndex) {
  testsupport::ViewerParts l;
  l.view.TextLimit = 1024;
  const int cap = LineStore::IndexLineCap(l.view.TextLimit);
  ASSERT_EQ(cap, 8192);
  std::string bytes;
  for (int n = 1; n <= cap + 1; ++n) bytes += std::to_string(n) + "\r\n";
  const std::string file = l.dir.Write("list.txt", bytes);
  Viewer v = l.viewer();
  bool found = false;
  std::string address, name;
  LoadFile(v, file, found, address, name);
  EXPECT_EQ(l.view.LineCount, cap);
  EXPECT_TRUE(l.view.TextCut);
  EXPECT_LE(l.store->indexBytes(), l.view.TextLimit);
  EXPECT_EQ(ReadStoredLine(*l.store, cap), std::to_string(cap));
  ShowCutNotice(v);
  EXPECT_EQ(l.screen.TextAt(1, 1, 37), "Only the first 8192 lines are shown  ");
}

// A list that goes on in a terabyte of holes: its lines, and the holes as
// one line cut short, at once.
TEST(LoadFile, AListFollowedByHolesIsReadAtOnce) {
  std::string bytes;
  for (int n = 1; n <= 30; ++n) bytes += testsupport::Numbered("F", n, ".ZIP 100 a file\r\n");
  Loaded l("");
  const std::string file = l.dir.Write("holes.txt", bytes);
  std::filesystem::resize_file(file, std::uintmax_t{1} << 40);
  Viewer v = l.viewer();
  bool found = false;
  std::string address, name;
  LoadFile(v, file, found, address, name);
  EXPECT_EQ(l.view.LineCount, 31);
  EXPECT_FALSE(l.view.TextCut);
  EXPECT_EQ(ReadStoredLine(*l.store, 30), "F30.ZIP 100 a file");
  EXPECT_EQ(ReadStoredLine(*l.store, 31), std::string(LineStore::kMaxText, '\0'));
  EXPECT_TRUE(l.store->Cut(31));
}

TEST(LoadFile, DrawsTheFirstPage) {
  Loaded l("first\r\n\xFEgot it\r\n");
  EXPECT_EQ(l.screen.TextAt(2, 2, 6), "first ");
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
  for (const Case& k : {Case{dir / "missing.txt", "Error while trying to open file"},
                        Case{"/?", "Error while trying to open file"},
                        Case{dir.path().string(), "Error while trying to read file"}}) {
    SCOPED_TRACE(k.file);
    try {
      LoadFile(v, k.file, found, text, name);
      ADD_FAILURE() << "loaded";
    } catch (const base::FatalCondition& f) {
      EXPECT_EQ(f.message, k.message);
    }
  }
}

}  // namespace
}  // namespace viewer
