/*
 * Runs single lines of a file list through ParseEntry and DescribeEntry and checks the FileEntry
 * fields they leave behind. Both functions write into an entry that the caller owns, so the tests
 * plant a marker value first to tell a field that was written from one that was left alone.
 * ParseEntry judges the name and reads the size, and DescribeEntry picks the description out of
 * the same kind of line.
 */
#include "viewer/filelist.h"

#include <gtest/gtest.h>

#include <limits>

namespace viewer {
namespace {

TEST(ParseEntry, NameAndSize) {
  struct Case {
    const char* line;
    bool valid;
    long long size;  // -99 when it must stay as it was
  };
  // The size is stored even when the name is refused (README 100), but a size that cannot be read
  // leaves the field alone and makes the entry invalid. K, M and G multiply by powers of 1024 and
  // the fraction is cut towards zero: 0.3K is 307.2, stored as 307. Values out of range stop at
  // plus or minus the largest long long.
  const Case cases[] = {
      {"FILE.ZIP 1234 01-01-97 Text", true, 1234},
      {"FILE.ZIP 12K 01-01-97 Text", true, 12288},
      {"FILE.ZIP 1.5k", true, 1536},
      {"FILE.ZIP 0.3K", true, 307},
      {"README 100", false, 100},
      {"ABC 100", true, 100},
      {"AB 100", false, 100},
      {"NAME. 100", true, 100},
      {".PROFILE 1", false, 1},
      {"VERYLONGNAME.ZIP 1", false, 1},
      {"EIGHTCHR.ZIP 1", true, 1},
      {"A.B.C 5", true, 5},
      {"NAME.HTML 5", false, 5},
      {"FILE,1.ZIP 5", false, 5},
      {"FILE?.ZIP 5", false, 5},
      {"FILE.ZIP 12,345", false, -99},
      {"FILE.ZIP 1e3", true, 1000},
      {"FILE.ZIP 1E+2K", true, 102400},
      {"FILE.ZIP 1e", false, -99},
      {"FILE.ZIP -5", true, -5},
      {"FILE.ZIP +7", true, 7},
      {"FILE.ZIP .", true, 0},
      {"FILE.ZIP .5K", true, 512},
      {"FILE.ZIP 5.", true, 5},
      {"FILE.ZIP -2.9", true, -2},
      {"FILE.ZIP K", false, -99},
      {"FILE.ZIP", false, -99},
      {"   FILE.ZIP     77   ", true, 77},
      {"FILE.ZIP 1e-999", true, 0},
      {"FILE.ZIP 4700000000", true, 4700000000LL},
      {"FILE.ZIP 1e999", true, std::numeric_limits<long long>::max()},
      {"FILE.ZIP -1e999", true, -std::numeric_limits<long long>::max()},
      {"FILE.ZIP 1.5M", true, 1572864},
      {"FILE.ZIP 2G", true, 2147483648LL},
      {"FILE.ZIP 0.5m", true, 524288},
      {"FILE.ZIP 3g", true, 3221225472LL},
      {"FILE.ZIP 1.5MB", false, -99},
      {"FILE.ZIP 12KB", false, -99},
      {"FILE.ZIP M", false, -99},
      {"FILE.ZIP 1e9999G", true, std::numeric_limits<long long>::max()},
      {"FILE.ZIP 9000000000G", true, std::numeric_limits<long long>::max()},
      {"FILE.ZIP -2G", true, -2147483648LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FileEntry e;
    e.SizeBytes = -99;
    ParseEntry(c.line, e);
    EXPECT_EQ(e.Valid, c.valid);
    EXPECT_EQ(e.SizeBytes, c.size);
  }
  // Only the first kEntryText characters count.
  FileEntry e;
  // Only the X falls inside the first kEntryText characters. The size is cut off, which makes the
  // entry invalid, while the name is still stored.
  ParseEntry(std::string(kEntryText - 1, ' ') + "X 5", e);
  EXPECT_EQ(e.FileName, "X");
  EXPECT_FALSE(e.Valid);
}

TEST(ParseEntry, ANameWithAControlByteIsNoFileName) {
  for (const char c : {'\0', '\x01', '\n', '\r', '\x1B', '\x1F'}) {
    // Traced as a number, since these bytes would not show in a failure message.
    SCOPED_TRACE(static_cast<int>(c));
    std::string line = "FILE.ZIP 100 [0] text";
    // Replaces the L, inside the eight characters of the name.
    line[2] = c;
    FileEntry e;
    ParseEntry(line, e);
    EXPECT_FALSE(e.Valid);
    EXPECT_FALSE(IsFileName(line.substr(0, 8)));
  }
  FileEntry e;
  ParseEntry(
      "FI\x7F"
      "E.ZIP 100",
      e);  // DEL is a glyph like any other
  EXPECT_TRUE(e.Valid);
}

TEST(DescribeEntry, TakesTheTextAfterTheDateCounterOrBracket) {
  struct Case {
    const char* line;
    const char* description;
  };
  // Blanks at the end go and those inside stay. A lone word straight after the date gives back the
  // whole line, while the same word after a bracket is taken by itself.
  const Case cases[] = {
      {"NAME.ZIP 100 01-01-97 12 Hello world", "Hello world"},
      {"NAME.ZIP 100 01-01-97 [12] Hello", "Hello"},
      {"NAME.ZIP 100 01-01-97 Hello", "NAME.ZIP 100 01-01-97 Hello"},
      {"NAME.ZIP 100 01-01-97 Text of it", "Text of it"},
      {"NAME.ZIP 100 01-01-97 $1F Hex counter", "Hex counter"},
      {"A.ZIP 1", "A.ZIP 1"},
      {"X.ZIP 1 d] ", ""},
      {"NAME.ZIP   100   01-01-97   Spaced   out  ", "Spaced   out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    FileEntry e;
    // Even an empty description must replace this old text.
    e.Description = "old";
    DescribeEntry(c.line, e);
    EXPECT_EQ(e.Description, c.description);
  }
}

}  // namespace
}  // namespace viewer
