/*
 * Checks the text a request leaves in the log and in the flag file. A picture is expanded with a
 * file entry, an address and a time in two steps over one line: {{ macros come first and replace,
 * shifting what follows, then [[ macros write over what follows. The file tests use names in a
 * temporary directory, and a failure to create a file reaches the message sink instead of being
 * thrown.
 */
#include "request/requestlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

namespace request {
namespace {

using testsupport::ReadAll;
using testsupport::TempDir;

const std::string kDefaultPicture = "[[F" + std::string(10, ' ') + "[0000] [[D";

struct PictureCase {
  std::string picture;
  std::string fileName;
  std::string description;
  std::string expected;
};

TEST(ExpandPictureTest, MacrosReplaceAndOverwrite) {
  const std::string a100(100, 'a');
  // In <[[Fxyz> the five characters of A.ZIP cover the macro's three and then x and y, so z is
  // left. An underscore of the picture becomes a blank, but one in the description stays: d_{{D
  // with a_b gives d a_b.
  const PictureCase cases[] = {
      {kDefaultPicture, "FILE.ZIP", "Some text", "FILE.ZIP     [0000] Some text"},
      {kDefaultPicture, "ABC", "", "ABC          [0000] "},
      {kDefaultPicture, "ABCDEFGHIJ.ZIP", "x", "ABCDEFGHIJ.ZIP0000] x"},  // 14 characters
      {"{{F_{{X_[[D", "A.ZIP", "x", "A.ZIP  x"},
      {"{{N.{{E|", "README.TXT", "", "README.TXT     |"},
      {"{{n.{{e", "A", "", "A  .        "},
      {"<{{E>", "NODOT", "", "<        >"},
      {"<{{N>", "LONGNAME.Z", "", "<LONGNAME>"},
      {"a{{|b", "A.ZIP", "", "a\r\nb"},
      {"a[[|bcd", "A.ZIP", "", "a\r\n bcd"},
      {"<{{D>", "A.ZIP", "", "<>"},
      {"<[[D>", "A.ZIP", "", "<>"},
      {"<[[Dxyz>", "A.ZIP", "12", "<12xyz>"},
      {"<[[Fxyz>", "A.ZIP", "", "<A.ZIPz>"},
      {"{{f {{d", "a.zip", "desc", "a.zip desc"},
      {"{{A [[a", "", "", "2:5020/1234.0 2:5020/1234.0"},
      {"{{Q{{?[[ [[1x", "", "", "x"},
      {"x{{", "", "", "x"},
      {"x[[", "", "", "x"},
      {"{{F[[", "A.ZIP", "", "A.ZIP"},
      {"{{{F", "A.ZIP", "", "F"},
      {"", "A.ZIP", "d", ""},
      {"d_{{D", "A.ZIP", "a_b", "d a_b"},
      // Inserted text is not searched again by its own step.
      {"{{D", "A.ZIP", "{{D", "{{D"},
      {"[[D", "A.ZIP", "[[D", "[[D"},
      {"{{D{F", "A.ZIP", "x{", "x{{F"},
      {"[[D", "A.ZIP", "{{F", "{{F"},
      // The overwriting step takes the line as the replacing step left it.
      {"{{D", "A.ZIP", "[[F", "A.ZIP"},
      // but a line break spelt by the list is blanks: the list chooses no line.
      {"{{D", "A.ZIP", "[[|", "   "},
      {"{{D|x", "A.ZIP", "a[[", "a   x"},
      {"{{F|", "A[[", "", "A   "},
      {"[[|{{D", "A.ZIP", "d", "\r\n d"},
      // At most 255 characters.
      {"{{D{{D{{D", "A.ZIP", a100, std::string(255, 'a')},
      {"{{D" + std::string(200, '.'), "A.ZIP", a100, a100 + std::string(155, '.')},
      {"[[D[[D[[D", "A.ZIP", a100, a100},  // the text overwrites the rest
      {"{{D>", "A.ZIP", std::string(255, 'a'), std::string(255, 'a')},
  };
  const base::DateTime now{2024, 3, 5, 7, 8, 9, 42};
  for (const PictureCase& c : cases) {
    viewer::FileEntry e;
    e.FileName = c.fileName;
    e.Description = c.description;
    EXPECT_EQ(ExpandPicture(c.picture, e, "2:5020/1234.0", now), c.expected) << c.picture;
  }
}

TEST(ExpandPictureTest, TimeAndDateTellTheCase) {
  viewer::FileEntry e;
  // Case matters for this letter, unlike {{f and {{d in the table above: T gives hour and minute,
  // t the date as day, month and two-digit year.
  EXPECT_EQ(ExpandPicture("{{T", e, "", {2005, 3, 7, 9, 5, 30, 0}), "09:05");
  EXPECT_EQ(ExpandPicture("{{t", e, "", {2005, 3, 7, 9, 5, 30, 0}), "07.03.05");
  EXPECT_EQ(ExpandPicture("{{T|[[t", e, "", {1999, 12, 31, 23, 59, 0, 0}), "23:59|31.12.99");
}

TEST(ExpandPictureTest, ThePictureItselfIsCutAt255) {
  viewer::FileEntry e;
  // The picture holds no macro, so the limit applies even where nothing is inserted: 300
  // characters come out as 255.
  EXPECT_EQ(ExpandPicture(std::string(300, 'p'), e, "", {}), std::string(255, 'p'));
}

TEST(ClockTextTest, TwoDigitsEach) {
  const base::DateTime t{2024, 1, 2, 3, 4, 5, 0};
  EXPECT_EQ(ClockTime(t), "03:04");
  EXPECT_EQ(ClockTimeWithSeconds(t), "03:04:05");
  EXPECT_EQ(ClockDate(t), "02.01.24");
}

struct Sink {
  std::vector<std::string> lines;
  // The function holds a pointer to this object, so a copied Sink would still add to the lines of
  // the first one.
  config::MessageSink sink = [this](std::string_view l) { lines.emplace_back(l); };
};

TEST(AppendLogLineTest, CreatesThenAppendsWithCrLf) {
  TempDir dir;
  Sink s;
  config::NamedTextFile log;
  config::BindText(dir / "zembrik.frq", log);
  AppendLogLine(log, "first", s.sink);
  // An empty text still makes a line of its own, a bare CR LF.
  AppendLogLine(log, "", s.sink);
  AppendLogLine(log, "third", s.sink);
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "first\r\n\r\nthird\r\n");
  EXPECT_TRUE(s.lines.empty());
  EXPECT_LT(log.fd, 0);  // closed after every line
}

TEST(AppendLogLineTest, KeepsWhatTheLogHeld) {
  TempDir dir;
  Sink s;
  dir.Write("log", "old line\r\n");
  config::NamedTextFile log;
  config::BindText(dir / "log", log);
  AppendLogLine(log, "new", s.sink);
  EXPECT_EQ(ReadAll(dir / "log"), "old line\r\nnew\r\n");
}

TEST(AppendLogLineTest, ALogThatCannotBeCreatedIsShownAndSkipped) {
  TempDir dir;
  Sink s;
  config::NamedTextFile log;
  config::BindText(dir / "missing/log", log);
  EXPECT_NO_THROW(AppendLogLine(log, "line", s.sink));
  // The second call shows that a failure is not remembered: the log is tried again, and the
  // message comes twice.
  EXPECT_NO_THROW(AppendLogLine(log, "line", s.sink));
  EXPECT_EQ(s.lines, std::vector<std::string>(2, "Not greate " + dir / "missing/log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(WriteFlagFileTest, TimeAndVersionWithoutLineEnd) {
  TempDir dir;
  Sink s;
  dir.Write("flag", "an older and longer flag text");
  // The flag file's old text is replaced, where the log keeps what it held. The 51 characters
  // expected below leave no room for a line end.
  WriteFlagFile(dir / "flag", "1.08/Test", {2024, 3, 5, 14, 5, 9, 42}, s.sink);
  const std::string text = ReadAll(dir / "flag");
  EXPECT_EQ(text, "14:05:09 - Ruvud NetMail - create Zembrik 1.08/Test");
  EXPECT_EQ(text.size(), 51u);
  EXPECT_TRUE(s.lines.empty());
}

TEST(WriteFlagFileTest, OneThatCannotBeCreatedIsShownOnly) {
  TempDir dir;
  Sink s;
  EXPECT_NO_THROW(WriteFlagFile(dir / "missing/flag", "1.08/Test", {}, s.sink));
  EXPECT_EQ(s.lines, std::vector<std::string>{"Not greate " + dir / "missing/flag"});
}

}  // namespace
}  // namespace request
