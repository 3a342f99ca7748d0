// File lists inside archives made in the test: what is shown or said.
#include "viewer/reading/archive.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <clocale>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/stop.h"
#include "tests/support/archives.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "tests/support/viewer_parts.h"
#include "viewer/reading/archivelib.h"
#include "viewer/reading/loader.h"
#include "viewer/reading/members.h"
#include "viewer/reading/viewedfile.h"

namespace viewer {
namespace {

using testsupport::ArchiveBytes;
using testsupport::ArchiveKind;
using testsupport::kBinary;
using testsupport::kList;
using testsupport::Member;
using testsupport::OldTar;
using testsupport::TempDir;

// What kList has to load as, whatever it was packed in.
const std::vector<std::string> kListLines = {"Files of The Test BBS, 2:5020/1234",
                                             "FILE1.ZIP       12K  01-02-97  first",
                                             "FILE2.ZIP  34K  01-02-97  second"};

// The named file loaded as the program loads it.
struct Viewed : testsupport::ViewerParts {
  // The whole load runs inside the constructor, pick list included, so the keys and the limit have
  // to be in place before it. A FatalCondition is caught and its message kept, which lets a test
  // compare it like any other result.
  explicit Viewed(const std::string& file, std::vector<ui::Key> keys = {},
                  std::uint64_t limit = kMaxTextBytes) {
    for (ui::Key k : keys) terminal.Push(k);
    view.TextLimit = limit;
    Viewer v = viewer();
    try {
      shown = LoadViewedFile(v, terminal, file, addressFound, foundText, viewedName);
    } catch (const base::FatalCondition& f) {
      fatal = f.message;
    }
  }
  ui::ScriptedTerminal terminal;
  // shown stays false when the load throws, as the assignment is then not reached.
  bool addressFound = false, shown = false;
  std::string foundText, viewedName, fatal;
};

TEST(Archive, WhatIsShownOrSaid) {
  TempDir dir;
  const ui::Key enter = ui::Key::Char(ui::chr::Enter);
  struct Case {
    const char* what;
    // A function, so that each archive is built under the trace of its own row.
    std::function<std::string()> bytes;
    std::vector<ui::Key> keys;       // for a pick list
    std::vector<std::string> lines;  // shown, when `said` is empty
    std::string said;                // the fatal line after "NAME: "
  };
  const std::vector<Member> oneText = {{"FILES.TXT", kList}};
  const std::vector<Member> textAndBinary = {{"LOGO.GIF", kBinary}, {"FILES.TXT", kList}};
  // The largest text stands last. Enter alone takes it, and Home has to move the highlight to
  // reach the first one.
  const std::vector<Member> twoTexts = {
      {"FILE_ID.DIZ", "The Test BBS file list\r\n"}, {"LOGO.GIF", kBinary}, {"ALLFILES.LST", kList}};
  const Case cases[] = {
      {"zip, one text", [&] { return ArchiveBytes(ArchiveKind::Zip, oneText); }, {}, kListLines, ""},
      {"7z, a text beside a picture",
       [&] { return ArchiveBytes(ArchiveKind::SevenZip, textAndBinary); },
       {},
       kListLines,
       ""},
      {"tar.xz, the text in a directory",
       [&] {
         return ArchiveBytes(ArchiveKind::TarXz, {{"LISTS", "", true}, {"LISTS/FILES.TXT", kList}});
       },
       {},
       kListLines,
       ""},
      {"tar.gz, two texts: Enter takes the largest",
       [&] { return ArchiveBytes(ArchiveKind::TarGz, twoTexts); },
       {enter},
       kListLines,
       ""},
      {"zip, two texts: the first picked",
       [&] { return ArchiveBytes(ArchiveKind::Zip, twoTexts); },
       {ui::Key::Ext(ui::scan::Home), enter},
       {"The Test BBS file list"},
       ""},
      {"zip, only a picture: it is shown as a file is",
       [&] {
         return ArchiveBytes(ArchiveKind::Zip, {{"LOGO.GIF", kBinary}});
       },
       {},
       {std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)},
       ""},
      {"tar.xz, only a picture: read again from the archive",
       [&] {
         return ArchiveBytes(ArchiveKind::TarXz, {{"LOGO.GIF", kBinary}});
       },
       {},
       {std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)},
       ""},
      {"tar.bz2 of bzip2 -1",
       [&] { return ArchiveBytes(ArchiveKind::TarBz2Fast, oneText); },
       {},
       kListLines,
       ""},
      {"one gzipped text", [&] { return ArchiveBytes(ArchiveKind::Gzip, oneText); }, {}, kListLines, ""},
      {"lzh, stored", [&] { return testsupport::LzhBytes(textAndBinary); }, {}, kListLines, ""},
      {"lzh, cut short in a packed file",
       [&] {
         // The last 40 bytes are dropped, so that the packed data ends too early.
         const std::string whole = testsupport::LzhBytes(oneText, "-lh1-");
         return whole.substr(0, whole.size() - 40);
       },
       {},
       {},
       "the archive is damaged"},
      {"zip without files",
       [&] { return ArchiveBytes(ArchiveKind::Zip, {}); },
       {},
       {},
       "the archive holds no file"},
      {"zip of a directory",
       [&] {
         return ArchiveBytes(ArchiveKind::Zip, {{"EMPTY", "", true}});
       },
       {},
       {},
       "the archive holds no file"},
      {"zip, encrypted",
       [&] { return ArchiveBytes(ArchiveKind::EncryptedZip, oneText); },
       {},
       {},
       "FILES.TXT is encrypted"},
      {"arj", [] { return testsupport::ArjBytes(); }, {}, {}, "ARJ archives cannot be read"},
      {"zip, packed by a method not read",
       [&] {
         // WavPack (97) as the method, in the local and the central header.
         std::string z = ArchiveBytes(ArchiveKind::StoredZip, oneText);
         // The method is a two-byte little-endian field, at offset 8 of the local header and at
         // offset 10 of the central one, which has one more version field ahead of it. A stored
         // file has method 0, so changing the low byte is enough.
         z[8] = 97;
         z[z.find("PK\x01\x02") + 10] = 97;
         return z;
       },
       {},
       {},
       "FILES.TXT cannot be read (Unsupported ZIP compression method ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = testsupport::WriteBytes(dir / "FILES.ARC", c.bytes());
    Viewed v(file, c.keys);
    if (c.said.empty()) {
      EXPECT_EQ(v.fatal, "");
      EXPECT_TRUE(v.shown);
      EXPECT_EQ(v.Lines(), c.lines);
    } else {
      // What libarchive says after "(" is its own and only begins as given.
      const std::string said = file + ": " + c.said;
      // A message given up to its "(" is compared only that far, the others to their end.
      EXPECT_EQ(c.said.back() == '(' ? v.fatal.substr(0, said.size()) : v.fatal, said);
      EXPECT_EQ(v.view.LineCount, 0);
    }
    // A key left over would mean that the pick list did not open or closed too early.
    EXPECT_EQ(v.terminal.pendingKeys(), 0u);
  }
}

TEST(Archive, DamageIsSaidOnceNamingTheArchive) {
  TempDir dir;
  std::string many;
  // Many lines, so that even the packed archive is long and half of it breaks off inside the data.
  for (int i = 0; i < 2000; ++i) many += "FILE" + std::to_string(i) + ".ZIP  1K  a file\r\n";
  const std::vector<Member> members = {{"FILES.TXT", many}, {"FILE_ID.DIZ", "x\r\n"}};
  // The file is called FILES.ZIP for all four kinds, so the kind has to come from the bytes and
  // not from the name.
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarXz, ArchiveKind::TarGz}) {
    SCOPED_TRACE(testsupport::KindName(kind));
    const std::string whole = ArchiveBytes(kind, members);
    for (std::size_t keep : {whole.size() / 2, std::size_t{40}}) {
      SCOPED_TRACE(keep);
      const std::string file = testsupport::WriteBytes(dir / "FILES.ZIP", whole.substr(0, keep));
      // There are two texts here but no keys are given: the damage has to be found before anything
      // is asked.
      Viewed v(file);
      EXPECT_EQ(v.fatal, file + ": the archive is damaged");
    }
  }
}

TEST(Archive, ReadsTheMemberByTheSameRulesAsAPlainFile) {
  TempDir dir;
  // Mixes the cases in which a line reader can go wrong: CR, LF and CR LF as line ends, an empty
  // line, a tab, a line of 300 characters, the \xFE marker and a NUL inside a line. Ctrl-Z at the
  // end hides the word after it.
  std::string text =
      "a\rb\r\n\r\nc\nd\tx\r\n" + std::string(300, 'y') + "\r\n" + std::string("\xFEgot\0it", 7) + "\r\nlast";
  for (int i = 0; i < 3000; ++i) text += "\r\nline " + std::to_string(i);
  text +=
      "\x1A"
      "gone";
  const std::string plain = testsupport::WriteBytes(dir / "FILES.TXT", text);
  // The plain file sets what is expected, so this test holds no line rules of its own.
  Viewed asText(plain);
  // Stops here on failure, or two loads that both failed would compare as equal.
  ASSERT_EQ(asText.fatal, "");
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarXz, ArchiveKind::Gzip}) {
    SCOPED_TRACE(testsupport::KindName(kind));
    Viewed packed(testsupport::WriteBytes(dir / "FILES.ZIP", ArchiveBytes(kind, {{"FILES.TXT", text}})));
    EXPECT_EQ(packed.fatal, "");
    EXPECT_EQ(packed.Lines(), asText.Lines());
    // The name kept is that of the archive, not that of the member inside.
    EXPECT_EQ(packed.viewedName, dir / "FILES.ZIP");
    // The first page is drawn, as for a file.
    EXPECT_EQ(packed.screen.TextAt(2, 2, 1), "a");
  }
}

TEST(Archive, TheAddressIsLookedForInTheMember) {
  TempDir dir;
  const std::string file =
      testsupport::WriteBytes(dir / "FILES.ZIP", ArchiveBytes(ArchiveKind::Zip, {{"FILES.TXT", kList}}));
  Viewed v(file);
  EXPECT_TRUE(v.addressFound);
  EXPECT_EQ(v.foundText, "2:5020/1234");
}

// Open answers nullptr for a file that is no archive and throws for an archive it has to refuse.
// An exception in any of these rows would fail the test.
TEST(Archive, AnyOtherFileIsNoArchive) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The stray end record is 22 bytes, the length of a real one without a comment: 4 for the
  // signature, 8 for the disk numbers and the two counts, and 10 zeros for the size, the offset
  // and the comment length.
  const Case cases[] = {
      {"a file list", kList},
      {"empty", ""},
      {"a picture", kBinary},
      {"begins like a zip", "PK but no more than a text\r\n"},
      {"an executable", "MZ" + std::string(3000, 'x')},
      {"zeros, as an empty tar is", std::string(10240, '\0')},
      // Read as a tar, since the record counts one file on this disk and
      // none in all.
      {"zeros, then a stray end record of a zip",
       std::string(10240, '\0') + "PK\5\6" + std::string("\0\0\0\0\1\0\0\0", 8) + std::string(10, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ArchiveFile::Open(testsupport::WriteBytes(dir / "FILES.ZIP", c.bytes), ui::CodePage::Cp437),
              nullptr);
  }
  // A path that is missing or is a directory also gives nullptr, without an exception.
  EXPECT_EQ(ArchiveFile::Open(dir / "missing", ui::CodePage::Cp437), nullptr);
  EXPECT_EQ(ArchiveFile::Open(dir.path().string(), ui::CodePage::Cp437), nullptr);
}

TEST(Archive, AnOldTarWithoutUstarIsRead) {
  TempDir dir;
  Viewed v(testsupport::WriteBytes(dir / "FILES.TAR", OldTar(kList)));
  EXPECT_EQ(v.fatal, "");
  EXPECT_EQ(v.Lines(), kListLines);
}

TEST(Archive, LibarchiveIsLoadedOnlyForAnArchive) {
  TempDir dir;
  bool asked = false;
  // Plays a system without libarchive: it notes that it was asked for, gives the library's name as
  // the reason and returns nothing.
  const ArchiveLibLoader missing = [&](std::string& why) -> const ArchiveLib* {
    asked = true;
    why = kArchiveLibName;
    return nullptr;
  };
  // These are ruled out from their own bytes, so that viewing them does not need the library.
  for (const std::string& bytes :
       {kList, kBinary, std::string("PK but no more than a text\r\n"), std::string(10240, '\0')}) {
    // Reset for each file, so that one request cannot be taken for another's.
    asked = false;
    EXPECT_EQ(
        ArchiveFile::Open(testsupport::WriteBytes(dir / "FILES.TXT", bytes), ui::CodePage::Cp437, missing),
        nullptr);
    EXPECT_FALSE(asked) << bytes.substr(0, 20);
  }
  // A program that may carry one is then shown as a file.
  EXPECT_EQ(ArchiveFile::Open(testsupport::WriteBytes(dir / "FILES.EXE", "MZ" + std::string(3000, 'x')),
                              ui::CodePage::Cp437, missing),
            nullptr);
  // The library was asked for, and its absence was no error here, unlike for the certain archives
  // further down.
  EXPECT_TRUE(asked);
  // An ARJ archive is refused without it.
  asked = false;
  const std::string arj = testsupport::WriteBytes(dir / "FILES.ARJ", testsupport::ArjBytes());
  try {
    ArchiveFile::Open(arj, ui::CodePage::Cp437, missing);
    ADD_FAILURE() << "no refusal";
  } catch (const base::FatalCondition& f) {
    EXPECT_EQ(f.message, arj + ": ARJ archives cannot be read");
  }
  // ARJ is recognised and refused before the loader is called, so the message is the same with and
  // without the library.
  EXPECT_FALSE(asked);
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarXz, ArchiveKind::Gzip}) {
    SCOPED_TRACE(testsupport::KindName(kind));
    const std::string file =
        testsupport::WriteBytes(dir / "FILES.ZIP", ArchiveBytes(kind, {{"FILES.TXT", kList}}));
    try {
      ArchiveFile::Open(file, ui::CodePage::Cp437, missing);
      ADD_FAILURE() << "no refusal";
    } catch (const base::FatalCondition& f) {
      // The text in brackets is what the loader put into why.
      EXPECT_EQ(f.message, file + ": libarchive is missing (libarchive.so.13)");
    }
  }
  // Here it is installed: the program's own loader finds it.
  std::string why;
  // This check needs libarchive on the machine that runs the test.
  EXPECT_NE(LoadArchiveLib(&why), nullptr) << why;
}

// A text too large for the listing to keep is loaded while it is
// unpacked, and shown as it came; a second text after it brings the pick
// list back, and the text picked there gives the address.
// The same bytes read where they lie (a plain file), through a FIFO and
// out of an archive (the swap file): the same lines, at the old bound of 78
// characters and far past it.
TEST(ViewedText, APlainFileAFifoAndAnArchiveGiveTheSameLines) {
  const std::size_t kMax = LineStore::kMaxText;
  // Each run of letters has its own length against kMax: exactly kMax is kept whole, while one
  // more is cut, as are the 70000. The b line ends in a CR alone, the c line in an LF alone. The
  // tab after kMax - 3 letters has room for three blanks and pushes the g out. Ctrl-Z ends the
  // last line.
  const std::string bytes = std::string(78, 'a') + "\r\n" + std::string(79, 'b') + "\r" +
                            std::string(kMax, 'c') + "\n" + std::string(kMax + 1, 'd') + "\r\n" +
                            std::string(70000, 'e') + "\n" + "\tT\tx\r\n" + std::string(kMax - 3, 'f') +
                            "\tg\r\n\n\r\nlast\x1A"
                            "after\r\n";
  const std::vector<std::string> lines = {std::string(78, 'a'),
                                          std::string(79, 'b'),
                                          std::string(kMax, 'c'),
                                          std::string(kMax, 'd'),
                                          std::string(kMax, 'e'),
                                          "        T       x",
                                          std::string(kMax - 3, 'f') + "   ",
                                          "",
                                          "",
                                          "last"};
  // Says for each line whether text was lost. The line of f counts as cut because of its g, though
  // what is stored is exactly kMax long.
  const std::vector<bool> cut = {false, false, false, true, true, false, true, false, false, false};
  TempDir dir;
  const std::string plain = testsupport::WriteBytes(dir / "list.txt", bytes);
  const std::string packed =
      testsupport::WriteBytes(dir / "list.tgz", ArchiveBytes(ArchiveKind::TarGz, {{"FILES.TXT", bytes}}));
  const std::string fifo = dir / "list.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {plain, fifo, packed}) {
    SCOPED_TRACE(file);
    std::thread writer;
    // Opening a FIFO waits for the other end, so writer and reader need a thread each. With a
    // single thread the open would wait forever.
    if (file == fifo) {
      writer = std::thread([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        for (std::size_t at = 0; at < bytes.size();) {
          // Written in pieces of at most 4000 bytes, so the long lines are spread over several
          // writes. A write may also take less than it was given, and at moves on by what was
          // really taken.
          const ssize_t n = ::write(fd, bytes.data() + at, std::min<std::size_t>(4000, bytes.size() - at));
          if (n <= 0) break;
          at += static_cast<std::size_t>(n);
        }
        ::close(fd);
      });
    }
    Viewed v(file);
    // Joined before the first ASSERT. A failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    if (writer.joinable()) writer.join();
    ASSERT_EQ(v.fatal, "");
    // Only the plain file is read where it lies. The other two have been copied to the swap file.
    EXPECT_EQ(v.store->readsFile(), file == plain);
    const std::vector<std::string> got = v.Lines();
    // Must stop here when the counts differ, since the loop below indexes got by the expected
    // count.
    ASSERT_EQ(got.size(), lines.size());
    // Compared inside EXPECT_TRUE, so that a failure prints the line's number and length instead
    // of thousands of characters.
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(got[i] == lines[i]) << i << ": " << got[i].size();
    // Cut counts lines from 1, the vector from 0.
    for (std::size_t i = 0; i < cut.size(); ++i)
      EXPECT_EQ(v.store->Cut(static_cast<int>(i) + 1), cut[i]) << i;
  }
}

// A list of bare line feeds: the swap file holds a byte a line.
TEST(ViewedText, TheSwapFileOfLineFeedsIsTheSizeOfTheText) {
  TempDir dir;
  // About a million empty lines, the worst case for any fixed cost per line.
  const std::string bytes(1 << 20, '\n');
  const std::string packed = testsupport::WriteBytes(dir / "list.gz", testsupport::Gzipped(bytes));
  Viewed v(packed);
  ASSERT_EQ(v.fatal, "");
  EXPECT_EQ(v.view.LineCount, 1 << 20);
  EXPECT_EQ(ReadStoredLine(*v.store, 1 << 20), "");
  // Allows 5 percent on top of the 1048576 bytes of text, about 52000 bytes. Even one more byte
  // per line would double the file and fail.
  EXPECT_LE(static_cast<double>(std::filesystem::file_size(v.dir / "swap")),
            1.05 * static_cast<double>(bytes.size()));
}

TEST(Archive, ATextTooLargeToKeepIsLoadedWhileItIsListed) {
  TempDir dir;
  // Each text names another address, so the one found tells which text was searched.
  std::string big = "Files of BIG, 2:5020/1111\r\n";
  int lines = 1;
  // Goes well past kKeptBytes, so that the listing cannot keep this text in memory.
  while (big.size() <= kKeptBytes + 4096) {
    big += "F" + std::to_string(++lines) + ".ZIP 100 a file\r\n";
  }
  const std::string small = "Files of SMALL, 2:5020/2222\r\nS.ZIP 1 s\r\n";
  const ui::Key enter = ui::Key::Char(ui::chr::Enter);
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::vector<ui::Key> keys;
    int lineCount;
    std::string last, address;
  };
  // Enter alone picks BIG.TXT, the larger one. Down and Enter picks SMALL.TXT after BIG.TXT was
  // already loaded, so its 2 lines and its address have to replace all that the first load left.
  const Case cases[] = {
      {"beside a picture",
       {{"BIG.TXT", big}, {"LOGO.GIF", kBinary}},
       {},
       lines,
       "F" + std::to_string(lines) + ".ZIP 100 a file",
       "2:5020/1111"},
      {"a second text, the first picked",
       {{"BIG.TXT", big}, {"SMALL.TXT", small}},
       {enter},
       lines,
       "F" + std::to_string(lines) + ".ZIP 100 a file",
       "2:5020/1111"},
      {"a second text, the second picked",
       {{"BIG.TXT", big}, {"SMALL.TXT", small}},
       {ui::Key::Ext(ui::scan::Down), enter},
       2,
       "S.ZIP 1 s",
       "2:5020/2222"},
  };
  for (const ArchiveKind kind : {ArchiveKind::TarGz, ArchiveKind::TarXz}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(KindName(kind)) + ", " + c.what);
      const std::string file = testsupport::WriteBytes(dir / "FILES.ARC", ArchiveBytes(kind, c.members));
      Viewed v(file, c.keys);
      ASSERT_EQ(v.fatal, "");
      EXPECT_TRUE(v.shown);
      EXPECT_EQ(v.terminal.pendingKeys(), 0u);
      EXPECT_EQ(v.view.LineCount, c.lineCount);
      // Being too large for the listing to keep is no reason to cut the text.
      EXPECT_FALSE(v.view.TextCut);
      EXPECT_EQ(ReadStoredLine(*v.store, c.lineCount), c.last);
      EXPECT_EQ(v.foundText, c.address);
    }
  }
}

TEST(Archive, ABombStopsAtTheByteCap) {
  TempDir dir;
  // 3 MiB of lines in a few kilobytes, read up to a cap of 2 MiB: kept
  // from the listing; and 24 MiB, past what the listing keeps, loaded
  // while it is listed.
  for (int mib : {3, 24}) {
    SCOPED_TRACE(mib);
    const std::string file = testsupport::WriteBytes(dir / "FILES.TGZ", testsupport::TarGzBomb(mib));
    // The cap is 2097152 bytes. That is 63550 lines of 33 bytes, 2097150 in all, and 2 bytes of
    // the next line, which counts as a line of its own.
    Viewed v(file, {}, std::uint64_t{2} << 20);
    EXPECT_EQ(v.fatal, "");
    // Lines of 33 bytes; the last one ends where the reading stopped.
    EXPECT_EQ(v.view.LineCount, (2 << 20) / 33 + 1);
    EXPECT_TRUE(v.view.TextCut);
    // Its lines repeat every 64.
    const std::string last = testsupport::BombLines(((2 << 20) / 33 - 1) % 64, 1);
    EXPECT_EQ(ReadStoredLine(*v.store, (2 << 20) / 33), last.substr(0, last.size() - 2));
  }
}

// Where an xz stream's CRC-64 lies: before its index, whose size the
// footer gives.
std::size_t XzCheckAt(const std::string& xz) {
  // The footer is the last 12 bytes, and the index size lies 8 bytes before the end. It is read as
  // unsigned bytes, or values from 0x80 up would turn negative and spoil the sum.
  const auto* f = reinterpret_cast<const unsigned char*>(xz.data() + xz.size() - 8);
  // The footer holds the size in units of four bytes, less one. A stored 1 means an index of 8
  // bytes.
  const std::size_t index =
      (std::size_t{f[0]} | std::size_t{f[1]} << 8 | std::size_t{f[2]} << 16 | std::size_t{f[3]} << 24) * 4 +
      4;
  // Steps back over the footer, the index and the 8 bytes of the check. With an index of 8 bytes
  // the check starts 28 bytes before the end.
  return xz.size() - 12 - index - 8;
}

TEST(Archive, EveryFormatsOwnCheckIsMade) {
  TempDir dir;
  std::string text;
  // Long enough that FILE100.ZIP occurs in it, which the row for the stored zip searches for.
  for (int i = 0; i < 3000; ++i) text += "FILE" + std::to_string(i) + ".ZIP  1K  a file of the list\r\n";
  const std::vector<Member> one = {{"FILES.TXT", text}};
  // A tar padded to 256 KB, as tar pads its blocks: its compression ends
  // well after the tar's own end.
  const int pad = 256 * 1024;
  const std::string gz = ArchiveBytes(ArchiveKind::Gzip, one);
  const std::string first = testsupport::Gzipped(text.substr(0, 1000));
  // Two gzip members in a row unpack to one text. The first one's check then lies in the middle of
  // the file, where a reader that looks only at the end would miss it.
  const std::string twoMembers = first + testsupport::Gzipped(text.substr(1000));
  const std::string tar = ArchiveBytes(ArchiveKind::Tar, one, pad);
  using testsupport::Compressed;
  using testsupport::Compressor;
  const std::string tgz = Compressed(Compressor::Gzip, tar);
  const std::string txz = Compressed(Compressor::Xz, tar);
  const std::string tbz = Compressed(Compressor::Bzip2, tar);
  const std::string tzst = Compressed(Compressor::Zstd, tar);
  const std::string tlz4 = Compressed(Compressor::Lz4, tar);
  // Stored and not packed, so that the text can be found and changed in the archive's bytes.
  const std::string zip = ArchiveBytes(ArchiveKind::StoredZip, one);
  const std::string xz = Compressed(Compressor::Xz, text);
  const std::string bz = Compressed(Compressor::Bzip2, text);
  const std::string lz4 = Compressed(Compressor::Lz4, text);
  struct Case {
    const char* what;
    // A reference to one of the strings above, which have to outlive the table.
    const std::string& bytes;
    std::size_t changed;  // the byte that is changed
  };
  // A gzip ends in its CRC-32 and then the length, four bytes each. The zst and lz4 checksums are
  // the last four bytes. A bzip2 stream may end in up to seven bits of padding after its CRC, so
  // the third byte from the end is taken, which belongs to the CRC in any case.
  const Case cases[] = {
      {"gzip: the CRC-32", gz, gz.size() - 8},
      {"gzip: the length", gz, gz.size() - 4},
      {"gzip: a byte of the text", gz, gz.size() / 2},
      {"the first of two gzip members: its CRC-32", twoMembers, first.size() - 8},
      {"tar.gz: the CRC-32 after the tar's end", tgz, tgz.size() - 8},
      {"tar.xz: the CRC-64 after the tar's end", txz, XzCheckAt(txz)},
      {"tar.bz2: the stream's CRC after the tar's end", tbz, tbz.size() - 3},
      {"tar.zst: the checksum after the tar's end", tzst, tzst.size() - 2},
      {"tar.lz4: the checksum after the tar's end", tlz4, tlz4.size() - 2},
      {"zip: a byte of the stored text", zip, zip.find("FILE100.ZIP")},
      {"a lone xz text: its CRC-64", xz, XzCheckAt(xz)},
      {"a lone bzip2 text: its stream's CRC", bz, bz.size() - 3},
      {"a lone lz4 text: its checksum", lz4, lz4.size() - 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string good = testsupport::WriteBytes(dir / "GOOD.ARC", c.bytes);
    // The unchanged bytes have to load first. Without this, a row whose archive was bad from the
    // start would pass below for the wrong reason.
    Viewed intact(good);
    EXPECT_EQ(intact.fatal, "");
    EXPECT_EQ(intact.view.LineCount, 3000);
    std::string bytes = c.bytes;
    // Flips one bit. In the stored zip this turns the F of FILE100.ZIP into a V, which is still
    // good text, so only the CRC can tell.
    bytes[c.changed] = static_cast<char>(bytes[c.changed] ^ 0x10);
    const std::string file = testsupport::WriteBytes(dir / "FILES.ARC", bytes);
    Viewed v(file);
    EXPECT_EQ(v.fatal, file + ": the archive is damaged");
  }
}

// A text too large to be kept from the listing, read again from the
// archive with more after it: the gzip's check is still made to its end.
TEST(Archive, ATextReadAgainIsCheckedToTheEndOfItsGzip) {
  TempDir dir;
  std::string text;
  // Runs until the text is larger than kListingBudget.
  for (int i = 0; text.size() <= kListingBudget; ++i)
    text += "FILE" + std::to_string(i) + ".ZIP  1K  a file\r\n";
  std::string noise(2 << 20, '\0');
  std::uint32_t x = 1;
  // Numbers from a simple generator hardly compress, so a good deal of gzip data still follows the
  // text. The top byte is taken because the low bits of such a generator repeat quickly. The
  // unsigned product wraps round, which is well defined.
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  std::string tgz =
      testsupport::Compressed(testsupport::Compressor::Gzip,
                              ArchiveBytes(ArchiveKind::Tar, {{"FILES.TXT", text}, {"NOISE.BIN", noise}}));
  tgz[tgz.size() - 8] = static_cast<char>(tgz[tgz.size() - 8] ^ 0x10);  // its CRC-32
  const std::string file = testsupport::WriteBytes(dir / "FILES.TGZ", tgz);
  Viewed v(file);
  EXPECT_EQ(v.fatal, file + ": the archive is damaged");
}

// A tar whose first header fails its sum is no text to show: the tar
// reader refuses it, and what is left must not read it as one.
TEST(Archive, ATarWhoseHeaderSumFailsIsDamaged) {
  TempDir dir;
  using testsupport::Compressed;
  using testsupport::Compressor;
  std::string tar = ArchiveBytes(ArchiveKind::Tar, {{"FILES.TXT", kList}});
  // The list itself stays whole. Only the sum in the header shows that something is wrong.
  tar[100] = static_cast<char>(tar[100] ^ 0x01);  // a byte of the mode
  const struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"tar", tar},
      {"tar.gz", Compressed(Compressor::Gzip, tar)},
      {"tar.xz", Compressed(Compressor::Xz, tar)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = testsupport::WriteBytes(dir / "FILES.ARC", c.bytes);
    Viewed v(file);
    EXPECT_EQ(v.fatal, file + ": the archive is damaged");
  }
}

TEST(Archive, ZerosReadTheSamePackedOrNot) {
  TempDir dir;
  // Zeros can pass for the end blocks of an empty tar, yet the plain file is shown as text.
  // Packing it must not turn it into an archive without files.
  const std::string zeros(20000, '\0');
  Viewed plain(testsupport::WriteBytes(dir / "ZEROS", zeros));
  ASSERT_EQ(plain.fatal, "");
  // Makes sure that there are lines to compare, since two empty results would be equal too.
  ASSERT_GT(plain.view.LineCount, 0);
  for (testsupport::Compressor c : {testsupport::Compressor::Gzip, testsupport::Compressor::Bzip2}) {
    SCOPED_TRACE(static_cast<int>(c));
    Viewed packed(testsupport::WriteBytes(dir / "ZEROS.GZ", testsupport::Compressed(c, zeros)));
    EXPECT_EQ(packed.fatal, "");
    EXPECT_EQ(packed.Lines(), plain.Lines());
  }
}

TEST(Archive, ATextThatBeginsAsAZipIsDamagedNotEncrypted) {
  TempDir dir;
  for (const std::string& text : {std::string("PK\x03\x04 FILES.TXT  1K  a list\r\n"),
                                  std::string("PK\x03\x04\x14\x00\x01\x00") + std::string(40, 'x')}) {
    // Leaves out the four bytes of the signature, two of which are control bytes.
    SCOPED_TRACE(text.substr(4));
    const std::string file = testsupport::WriteBytes(dir / "FILES.TXT", text);
    Viewed v(file);
    EXPECT_EQ(v.fatal, file + ": the archive is damaged");
  }
}

TEST(Archive, TheTextShownIsUnpackedOnce) {
  TempDir dir;
  for (ArchiveKind kind : {ArchiveKind::TarXz, ArchiveKind::SevenZip}) {
    SCOPED_TRACE(testsupport::KindName(kind));
    const std::string file = testsupport::WriteBytes(
        dir / "FILES.ARC", ArchiveBytes(kind, {{"FILE_ID.DIZ", "The Test BBS\r\n"}, {"FILES.TXT", kList}}));
    const std::unique_ptr<ArchiveFile> archive = ArchiveFile::Open(file, ui::CodePage::Cp437);
    ASSERT_NE(archive, nullptr);
    // Load below takes the second member, so both have to be there.
    ASSERT_EQ(archive->members().size(), 2u);
    // What the listing unpacked is what is shown: the file is not read again.
    ASSERT_EQ(::truncate(file.c_str(), 0), 0);
    // The file is empty by now. A Load that opened it again would find nothing and could not give
    // the lines.
    testsupport::ViewerParts parts;
    Viewer v = parts.viewer();
    bool found = false;
    std::string address;
    archive->Load(v, archive->members()[1], found, address);
    EXPECT_EQ(parts.Lines(), kListLines);
  }
}

// A UTF-8 thread locale for libarchive's writer, which takes names in the
// locale's character set.
struct Utf8Locale {
  // The members are set in the order they are declared, so utf8 has to stand before the member
  // that puts it to use. uselocale changes the calling thread only.
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  locale_t before = ::uselocale(utf8);
  // The old locale goes back first, as a locale must not be freed while a thread still uses it.
  ~Utf8Locale() {
    ::uselocale(before);
    ::freelocale(utf8);
  }
};

TEST(ArchiveNames, MarkedUtf8AsSuchOthersInTheCodePage) {
  TempDir dir;
  const std::string utf8 = "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B\xD0\xAB.TXT";  // ФАЙЛЫ.TXT
  // The same five letters as in utf8, here one byte each.
  const std::string cp866 = "\x94\x80\x89\x8B\x9B.TXT";
  // marked says whether the zip declares its names to be UTF-8. The bytes of the name are stored
  // as given in both cases.
  auto zip = [](const std::string& name, bool marked) {
    return testsupport::ZipOfNames({{name, kList}}, marked);
  };
  auto written = [&](ArchiveKind kind) {
    // Lives only while the archive is written. Reading then runs in the test's usual locale, so
    // the names have to come out right without a UTF-8 one.
    const Utf8Locale locale;
    return ArchiveBytes(kind, {{utf8, kList}});
  };
  using ui::CodePage;
  struct Case {
    const char* what;
    std::string bytes;
    CodePage cp;
    std::string shown;
  };
  // Marked names are translated into the code page, with one question mark for each missing
  // letter: five for ten bytes of UTF-8. DOS names keep their bytes whichever code page is shown.
  // The tar has no mark, and its UTF-8 name is translated all the same.
  const Case cases[] = {
      {"zip, marked UTF-8", zip(utf8, true), CodePage::Cp866, cp866},
      {"zip, marked UTF-8, letters code page 437 lacks", zip(utf8, true), CodePage::Cp437, "?????.TXT"},
      {"zip, marked UTF-8, in code page 437", zip("\xC3\x84\xC3\xA9.TXT", true), CodePage::Cp437,
       "\x8E\x82.TXT"},
      {"zip, marked UTF-8, letters of no code page", zip("\xE6\x96\x87\xE4\xBB\xB6.TXT", true),
       CodePage::Cp866, "??.TXT"},
      {"zip, a DOS name", zip(cp866, false), CodePage::Cp866, cp866},
      {"zip, a DOS name shown in code page 437", zip(cp866, false), CodePage::Cp437, cp866},
      {"tar with a DOS name", OldTar(kList, cp866), CodePage::Cp866, cp866},
      {"tar with a UTF-8 name", written(ArchiveKind::TarGz), CodePage::Cp866, cp866},
      {"7z", written(ArchiveKind::SevenZip), CodePage::Cp866, cp866},
      {"lzh with a DOS name", testsupport::LzhBytes({{cp866, kList}}), CodePage::Cp866, cp866},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto archive = ArchiveFile::Open(testsupport::WriteBytes(dir / "FILES.ARC", c.bytes), c.cp);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(archive->members()[0].name, c.shown);
  }
}

TEST(ArchiveNames, EachUnshowableCharacterItsOwnStandIn) {
  using ui::CodePage;
  struct Case {
    std::string utf8;
    CodePage cp;
    std::string shown;
  };
  // A character of several bytes that the code page lacks gives one question mark, and so does
  // each stray byte that is no UTF-8. The literal with the B is split because B is a hex digit and
  // would be read as part of the \xFE escape.
  const Case cases[] = {
      {"FILES.TXT", CodePage::Cp437, "FILES.TXT"},
      {"\xD0\xA4.TXT", CodePage::Cp866, "\x94.TXT"},
      {"\xD0\xA4.TXT", CodePage::Cp437, "?.TXT"},
      {"\xE2\x95\x94\xE2\x95\x97", CodePage::Cp437, "\xC9\xBB"},  // box corners
      {"A\xFF\xFE"
       "B",
       CodePage::Cp437, "A??B"},         // bytes of no UTF-8
      {"A\xD0", CodePage::Cp866, "A?"},  // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(NameInCodePage(c.utf8, c.cp), c.shown) << c.utf8;
}

}  // namespace
}  // namespace viewer
