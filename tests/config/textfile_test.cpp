/*
 * Runs the text-file routines on real files and checks the bytes on disk, the error number in
 * `result` and the lines handed to the message sink. A name is bound to a NamedTextFile first,
 * then the file is opened, created or appended to, and after that read or written; CloseText or
 * the destructor ends the sequence. Failures come in two kinds: an open that fails sets `result`
 * and sends one line, while reading or writing through a handle not open for it throws
 * base::IoErrorStop. Write errors may surface as late as CloseText, because output is buffered.
 */
#include "config/textfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>

#include "base/stop.h"
#include "tests/config/temp_dir.h"

namespace config {
namespace {

using testing::DosLines;
using testing::Messages;
using testing::TempDir;

// Reads a whole file through the routines under test, unlike TempDir::Read, which gives the raw
// bytes. It returns a value, so ASSERT cannot be used here: a failed open is recorded and the
// reading is still tried.
std::vector<std::string> ReadAll(const std::string& name) {
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  OpenText(file, messages.sink());
  EXPECT_EQ(file.result, 0);
  std::vector<std::string> lines;
  std::string line;
  while (ReadText(file, line)) lines.push_back(line);
  CloseText(file);
  return lines;
}

TEST(OpenTextTest, MissingFileWritesItsLineAndSetsResult) {
  TempDir tmp;
  const std::string name = tmp.path("Zembrik.CFG");
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  OpenText(file, messages.sink());
  EXPECT_EQ(file.result, ENOENT);
  EXPECT_EQ(file.fd, -1);
  ASSERT_EQ(messages.lines.size(), 1u);
  // The hex escape ends at the space, so the message begins with the single byte 4.
  EXPECT_EQ(messages.lines[0], "\x04 Not open " + name);
  // Closing after a failed open must do nothing, so callers may close without looking at `result`.
  EXPECT_NO_THROW(CloseText(file));
}

// Linux lets open(2) succeed on a directory opened for reading and fails at the first read. The
// error is expected from OpenText already, before any ReadText.
TEST(OpenTextTest, DirectoryIsNotOpenedAsText) {
  TempDir tmp;
  NamedTextFile file;
  BindText(tmp.dir(), file);
  Messages messages;
  OpenText(file, messages.sink());
  EXPECT_EQ(file.result, EISDIR);
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(messages.lines[0], "\x04 Not open " + tmp.dir());
}

TEST(OpenTextTest, NameWithNulByteDoesNotOpenAnotherFile) {
  TempDir tmp;
  // This is the file a name cut at its NUL byte would reach; it exists, so such a cut would show
  // as a successful open.
  tmp.Write("list", "entry\r\n");
  NamedTextFile file;
  // The NUL is added as a std::string of length 1, since a literal "\0" would append nothing.
  BindText(tmp.path("list") + std::string(1, '\0') + ".bak", file);
  Messages messages;
  OpenText(file, messages.sink());
  EXPECT_NE(file.result, 0);
  EXPECT_EQ(messages.lines.size(), 1u);
}

// A CR takes a directly following LF with it, and a CR or LF by itself also ends a line. In
// "one\r\n\ntwo" the first LF belongs to the CR and the second ends an empty line. Of 10000 x's
// 255 are kept and the rest is dropped up to the line end, so "next" follows at once.
TEST(ReadTextTest, FollowsTheDosLineRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"LF alone, as Linux editors write", "one\ntwo\n", {"one", "two"}},
      {"CR LF LF: one empty line", "one\r\n\ntwo\r\n", {"one", "", "two"}},
      {"last line without end", "one\r\ntwo", {"one", "two"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"Ctrl-Z ends the text", "one\r\n\x1Atwo\r\n", {"one"}},
      {"Ctrl-Z inside a line", "one\x1Atwo\r\n", {"one"}},
      {"NUL and 0xFF kept", std::string("a\0b\xFF", 4) + "\r\n", {std::string("a\0b\xFF", 4)}},
      {"long line cut at 255", std::string(10000, 'x') + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    EXPECT_EQ(ReadAll(tmp.Write("f.txt", c.bytes)), c.lines);
  }
}

TEST(ReadTextTest, BinaryFileReadsWithoutFault) {
  TempDir tmp;
  const std::string bytes = testing::BinaryNoise(200000);
  std::vector<std::string> lines = ReadAll(tmp.Write("noise.bin", bytes));
  // These two hold whatever the bytes are: 255 is the cut, and a CR ends a line instead of being
  // part of it.
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 255u);
    EXPECT_EQ(l.find('\r'), std::string::npos);
  }
}

TEST(ReadTextTest, FileNotOpenStopsWithBadHandle) {
  NamedTextFile file;
  BindText("never-opened.txt", file);
  std::string line;
  try {
    ReadText(file, line);
    // FAIL returns from the test without throwing, so the catch below sees nothing but the stop of
    // ReadText.
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& stop) {
    EXPECT_EQ(stop.file, "never-opened.txt");
    EXPECT_EQ(stop.error, EBADF);
  }
}

TEST(CreateTextTest, MissingDirectoryWritesItsLine) {
  TempDir tmp;
  const std::string name = tmp.path("no/such/dir/flag.now");
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  CreateText(file, messages.sink());
  EXPECT_EQ(file.result, ENOENT);
  ASSERT_EQ(messages.lines.size(), 1u);
  // This text is compared as spelled and has no leading byte 4, unlike the message of OpenText.
  EXPECT_EQ(messages.lines[0], "Not greate " + name);
  EXPECT_NO_THROW(CloseText(file));
}

TEST(CreateTextTest, EmptiesAnExistingFileAndWritesCrLf) {
  TempDir tmp;
  // The old text is 17 bytes and the new one 14, so without truncation "d\r\n" would remain at the
  // end.
  const std::string name = tmp.Write("flag.now", "old old old old\r\n");
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  CreateText(file, messages.sink());
  ASSERT_EQ(file.result, 0);
  // WriteText adds no line end, so "now" continues this line; the empty WriteTextLine leaves a
  // bare CR LF.
  WriteText(file, "Repack ");
  WriteTextLine(file, "now");
  WriteTextLine(file, "");
  CloseText(file);
  EXPECT_TRUE(messages.lines.empty());
  EXPECT_EQ(TempDir::Read(name), "Repack now\r\n\r\n");
}

TEST(CreateTextTest, NewFileTakesTheUmask) {
  TempDir tmp;
  // The umask belongs to the whole process, so it is put back right after CreateText, before an
  // ASSERT can leave the test.
  const mode_t old = ::umask(027);
  NamedTextFile file;
  BindText(tmp.path("new.txt"), file);
  Messages messages;
  CreateText(file, messages.sink());
  ::umask(old);
  CloseText(file);
  struct stat st;
  ASSERT_EQ(::stat(tmp.path("new.txt").c_str(), &st), 0);
  // 0666 without the bits of 027 is 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(CreateTextTest, LargeWritesAllReachTheFile) {
  TempDir tmp;
  const std::string name = tmp.path("big.txt");
  std::string expected;
  {
    NamedTextFile file;
    BindText(name, file);
    Messages messages;
    CreateText(file, messages.sink());
    // The 3000 lines come to 151890 bytes; a line lost, doubled or split while the buffer is
    // emptied would break the comparison.
    for (int i = 0; i < 3000; ++i) {
      std::string l = "line " + std::to_string(i) + std::string(40, '.');
      WriteTextLine(file, l);
      expected += l + "\r\n";
    }
    CloseText(file);
  }
  EXPECT_EQ(TempDir::Read(name), expected);
}

TEST(CreateTextTest, DestructorWritesOutWhatIsBuffered) {
  TempDir tmp;
  const std::string name = tmp.path("left.txt");
  {
    // There is no CloseText here: the end of this block runs the destructor, and the file is read
    // after it.
    NamedTextFile file;
    BindText(name, file);
    Messages messages;
    CreateText(file, messages.sink());
    WriteTextLine(file, "kept");
  }
  EXPECT_EQ(TempDir::Read(name), "kept\r\n");
}

TEST(AppendTextTest, CreatesAMissingFileThenAppends) {
  TempDir tmp;
  const std::string name = tmp.path("Zembrik.frq");
  Messages messages;
  // The first pass has to create the file, the second has to find it and write at its end.
  for (const char* text : {"first", "second"}) {
    NamedTextFile file;
    BindText(name, file);
    AppendText(file, messages.sink());
    ASSERT_EQ(file.result, 0);
    WriteTextLine(file, text);
    CloseText(file);
  }
  EXPECT_TRUE(messages.lines.empty());
  EXPECT_EQ(TempDir::Read(name), "first\r\nsecond\r\n");
}

TEST(AppendTextTest, KeepsWhatTheFileHolds) {
  TempDir tmp;
  const std::string name = tmp.Write("Zembrik.Lst", "old entry\r\n");
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  AppendText(file, messages.sink());
  ASSERT_EQ(file.result, 0);
  WriteTextLine(file, ";");
  WriteTextLine(file, "new entry");
  CloseText(file);
  EXPECT_EQ(TempDir::Read(name), DosLines({"old entry", ";", "new entry"}));
}

TEST(AppendTextTest, UncreatableFileReportsAndWritesStopWithBadHandle) {
  TempDir tmp;
  const std::string name = tmp.path("missing/Zembrik.frq");
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  AppendText(file, messages.sink());
  EXPECT_EQ(file.result, ENOENT);
  EXPECT_EQ(file.fd, -1);
  ASSERT_EQ(messages.lines.size(), 1u);
  // When the file can't be created, AppendText gives the message of CreateText, not that of
  // OpenText.
  EXPECT_EQ(messages.lines[0], "Not greate " + name);
  try {
    WriteTextLine(file, "lost");
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& stop) {
    EXPECT_EQ(stop.file, name);
    EXPECT_EQ(stop.error, EBADF);
  }
  EXPECT_NO_THROW(CloseText(file));
}

// The handle is valid here but open for reading, and the write must stop just as on a closed one.
TEST(WriteTextTest, FileOpenForReadingStopsWithBadHandle) {
  TempDir tmp;
  const std::string name = tmp.Write("in.txt", "x\r\n");
  NamedTextFile file;
  BindText(name, file);
  Messages messages;
  OpenText(file, messages.sink());
  ASSERT_EQ(file.result, 0);
  try {
    WriteText(file, "y");
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& stop) {
    EXPECT_EQ(stop.error, EBADF);
  }
  CloseText(file);
  // The refused "y" must not reach the file at the close either.
  EXPECT_EQ(TempDir::Read(name), "x\r\n");
}

// On Linux /dev/full opens normally and fails writes with ENOSPC. The short line stays in the
// buffer, so WriteTextLine passes and the error comes out of CloseText.
TEST(WriteTextTest, WriteErrorStopsWithItsNumber) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  NamedTextFile file;
  BindText("/dev/full", file);
  Messages messages;
  AppendText(file, messages.sink());
  ASSERT_EQ(file.result, 0);
  WriteTextLine(file, "nowhere");
  try {
    CloseText(file);
    FAIL() << "no stop";
  } catch (const base::IoErrorStop& stop) {
    EXPECT_EQ(stop.file, "/dev/full");
    EXPECT_EQ(stop.error, ENOSPC);
  }
  // A close that throws must still have given up the handle.
  EXPECT_EQ(file.fd, -1);
}

}  // namespace
}  // namespace config
