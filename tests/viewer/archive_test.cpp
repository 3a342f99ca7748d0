// File lists inside archives made in the test: what is shown or said.
#include "viewer/archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/stop.h"
#include "tests/support/archives.h"
#include "tests/support/tempdir.h"
#include "ui/scripted_terminal.h"
#include "viewer/loader.h"
#include "viewer/members.h"

namespace viewer {
namespace {

using testsupport::ArchiveBytes;
using testsupport::ArchiveKind;
using testsupport::Member;
using testsupport::TempDir;

// The literal is split after \x1A because the "af" of "after" would otherwise be read as more hex
// digits. That byte ends the text, so what follows it is missing from kListLines.
const std::string kList =
    "Files of The Test BBS, 2:5020/1234\r\n"
    "FILE1.ZIP\t12K  01-02-97  first\r\n"
    "FILE2.ZIP  34K  01-02-97  second\r\n"
    "\x1A" "after the end\r\n";
// Line ends are dropped and tabs expanded to stops of eight: FILE1.ZIP fills 9 columns, so its tab
// becomes 7 spaces and 12K starts after column 16.
const std::vector<std::string> kListLines = {"Files of The Test BBS, 2:5020/1234",
                                             "FILE1.ZIP       12K  01-02-97  first",
                                             "FILE2.ZIP  34K  01-02-97  second"};
// The length is given because the zero bytes would otherwise end the string early. Those same
// bytes keep LooksLikeText from taking it for a text.
const std::string kBinary("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);

// A store, a screen and a view; the named file loaded as the program loads it.
struct Viewed {
  // Keys are queued before the load, since a pick list reads them while LoadViewedFile runs. A
  // fatal condition is caught and kept in `fatal`, so a test can compare its message; `shown` then
  // stays false.
  explicit Viewed(const std::string& file, std::vector<ui::Key> keys = {}) {
    auto c = LineStore::Create(dir / "swap", 64 * 1024);
    store = std::move(c.store);
    for (ui::Key k : keys) terminal.Push(k);
    Viewer v{screen, palette, *store, view, bbs, entry};
    try {
      shown = LoadViewedFile(v, terminal, file, addressFound, foundText, viewedName);
    } catch (const base::FatalCondition& f) {
      fatal = f.message;
    }
  }
  // Stored lines are numbered from 1, so the loop includes LineCount itself.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (int n = 1; n <= view.LineCount; ++n) out.push_back(ReadStoredLine(*store, n));
    return out;
  }
  // Declared before the store so that it is destroyed after it: the swap file lies in this
  // directory.
  TempDir dir;
  ui::ScriptedTerminal terminal;
  ui::Screen screen{25, 80};
  ui::Palette palette;
  std::unique_ptr<LineStore> store;
  ViewState view;
  config::CurrentBbs bbs;
  FileEntry entry;
  bool addressFound = false, shown = false;
  std::string foundText, viewedName, fatal;
};

TEST(Archive, WhatIsShownOrSaid) {
  TempDir dir;
  const ui::Key enter = ui::Key::Char(ui::chr::Enter);
  struct Case {
    const char* what;
    // A function, so that an archive is built only when its case runs, under that case's trace.
    // The lambdas capture the member lists by reference, so those lists must outlive the table.
    std::function<std::string()> bytes;
    std::vector<ui::Key> keys;           // for a pick list
    std::vector<std::string> lines;      // shown, when `said` is empty
    std::string said;                    // the fatal line after "NAME: "
  };
  const std::vector<Member> oneText = {{"FILES.TXT", kList}};
  const std::vector<Member> textAndBinary = {{"LOGO.GIF", kBinary}, {"FILES.TXT", kList}};
  // The picture between the texts is no candidate for the highlight. ALLFILES.LST is the larger
  // text, so Enter alone takes it, while Home first moves to FILE_ID.DIZ.
  const std::vector<Member> twoTexts = {
      {"FILE_ID.DIZ", "The Test BBS file list\r\n"}, {"LOGO.GIF", kBinary}, {"ALLFILES.LST", kList}};
  const Case cases[] = {
      {"zip, one text", [&] { return ArchiveBytes(ArchiveKind::Zip, oneText); }, {}, kListLines, ""},
      {"7z, a text beside a picture", [&] { return ArchiveBytes(ArchiveKind::SevenZip, textAndBinary); },
       {}, kListLines, ""},
      {"tar.xz, the text in a directory",
       [&] {
         // The third field marks a directory. It does not count as a file, so the single text is
         // shown without a pick list and the case needs no keys.
         return ArchiveBytes(ArchiveKind::TarXz,
                             {{"LISTS", "", true}, {"LISTS/FILES.TXT", kList}});
       },
       {}, kListLines, ""},
      {"tar.gz, two texts: Enter takes the largest",
       [&] { return ArchiveBytes(ArchiveKind::TarGz, twoTexts); }, {enter}, kListLines, ""},
      {"zip, two texts: the first picked",
       [&] { return ArchiveBytes(ArchiveKind::Zip, twoTexts); },
       {ui::Key::Ext(ui::scan::Home), enter}, {"The Test BBS file list"}, ""},
      {"zip, only a picture: it is shown as a file is",
       [&] { return ArchiveBytes(ArchiveKind::Zip, {{"LOGO.GIF", kBinary}}); }, {},
       {std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14)}, ""},
      {"one gzipped text", [&] { return ArchiveBytes(ArchiveKind::Gzip, oneText); }, {}, kListLines, ""},
      {"lzh, stored", [&] { return testsupport::LzhBytes(textAndBinary); }, {}, kListLines, ""},
      {"lzh, cut short in a packed file",
       [&] {
         const std::string whole = testsupport::LzhBytes(oneText, "-lh1-");
         return whole.substr(0, whole.size() - 40);
       },
       {}, {}, "the archive is damaged"},
      {"zip without files", [&] { return ArchiveBytes(ArchiveKind::Zip, {}); }, {}, {},
       "the archive holds no file"},
      {"zip of a directory", [&] { return ArchiveBytes(ArchiveKind::Zip, {{"EMPTY", "", true}}); }, {},
       {}, "the archive holds no file"},
      {"zip, encrypted", [&] { return ArchiveBytes(ArchiveKind::EncryptedZip, oneText); }, {}, {},
       "FILES.TXT is encrypted"},
      {"arj", [] { return testsupport::ArjBytes(); }, {}, {}, "ARJ archives cannot be read"},
      {"zip, packed by a method not read",
       [&] {
         // WavPack (97) as the method, in the local and the central header.
         std::string z = ArchiveBytes(ArchiveKind::StoredZip, oneText);
         // The method is a 16-bit little-endian field, at offset 8 of a local header and offset 10
         // of a central one. A stored member has method 0, so setting the low byte is enough. The
         // first local header starts the file; the central one is found by its signature.
         z[8] = 97;
         z[z.find("PK\x01\x02") + 10] = 97;
         return z;
       },
       {}, {}, "FILES.TXT cannot be read (Unsupported ZIP compression method ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case uses the same file name, so the kind of archive has to be told from the bytes and
    // not from the extension.
    const std::string file = testsupport::WriteBytes(dir / "FILES.ARC", c.bytes());
    Viewed v(file, c.keys);
    if (c.said.empty()) {
      EXPECT_EQ(v.fatal, "");
      EXPECT_TRUE(v.shown);
      EXPECT_EQ(v.Lines(), c.lines);
    } else {
      // What libarchive says after "(" is its own and only begins as given.
      const std::string said = file + ": " + c.said;
      // A trailing "(" in `said` asks for a comparison of the beginning only. Calling back() is
      // allowed because the branch above has taken the empty strings, and substr simply gives the
      // whole message if it is shorter than expected.
      EXPECT_EQ(c.said.back() == '(' ? v.fatal.substr(0, said.size()) : v.fatal, said);
      EXPECT_EQ(v.view.LineCount, 0);
    }
    // A pick list that failed to appear would leave its Enter unread, so this also proves that the
    // list was shown where keys were given.
    EXPECT_EQ(v.terminal.pendingKeys(), 0u);
  }
}

TEST(Archive, DamageIsSaidOnceNamingTheArchive) {
  TempDir dir;
  std::string many;
  for (int i = 0; i < 2000; ++i) many += "FILE" + std::to_string(i) + ".ZIP  1K  a file\r\n";
  // Two texts would normally lead to a pick list, yet no keys are supplied: the damage has to be
  // reported instead of a choice being offered.
  const std::vector<Member> members = {{"FILES.TXT", many}, {"FILE_ID.DIZ", "x\r\n"}};
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarXz,
                           ArchiveKind::TarGz}) {
    SCOPED_TRACE(testsupport::KindName(kind));
    const std::string whole = ArchiveBytes(kind, members);
    // One cut falls halfway through the archive, the other leaves just its first 40 bytes. Both
    // must give the same message, and comparing the whole string rules out a repeated one.
    for (std::size_t keep : {whole.size() / 2, std::size_t{40}}) {
      SCOPED_TRACE(keep);
      const std::string file = testsupport::WriteBytes(dir / "FILES.ZIP", whole.substr(0, keep));
      Viewed v(file);
      EXPECT_EQ(v.fatal, file + ": the archive is damaged");
    }
  }
}

TEST(Archive, ReadsTheMemberByTheSameRulesAsAPlainFile) {
  TempDir dir;
  // Mixes lone CR, CR LF, lone LF, an empty line, a tab, a line of 300 characters and a zero byte
  // inside a line. The explicit 7 keeps the bytes after that zero.
  std::string text = "a\rb\r\n\r\nc\nd\tx\r\n" + std::string(300, 'y') + "\r\n" +
                     std::string("\xFEgot\0it", 7) + "\r\nlast";
  for (int i = 0; i < 3000; ++i) text += "\r\nline " + std::to_string(i);
  text += "\x1A" "gone";
  const std::string plain = testsupport::WriteBytes(dir / "FILES.TXT", text);
  Viewed asText(plain);
  // The plain file is the reference for every archive below, so the test stops here if it did not
  // load; two failed loads could otherwise compare equal.
  ASSERT_EQ(asText.fatal, "");
  for (ArchiveKind kind : {ArchiveKind::Zip, ArchiveKind::SevenZip, ArchiveKind::TarXz,
                           ArchiveKind::Gzip}) {
    SCOPED_TRACE(testsupport::KindName(kind));
    Viewed packed(testsupport::WriteBytes(dir / "FILES.ZIP", ArchiveBytes(kind, {{"FILES.TXT", text}})));
    EXPECT_EQ(packed.fatal, "");
    EXPECT_EQ(packed.Lines(), asText.Lines());
    // The name kept is that of the archive on disk, not of the member inside it.
    EXPECT_EQ(packed.viewedName, dir / "FILES.ZIP");
    // The first page is drawn, as for a file.
    EXPECT_EQ(packed.screen.TextAt(2, 2, 1), "a");
  }
}

TEST(Archive, TheAddressIsLookedForInTheMember) {
  TempDir dir;
  const std::string file = testsupport::WriteBytes(
      dir / "FILES.ZIP", ArchiveBytes(ArchiveKind::Zip, {{"FILES.TXT", kList}}));
  Viewed v(file);
  EXPECT_TRUE(v.addressFound);
  EXPECT_EQ(v.foundText, "2:5020/1234");
}

TEST(Archive, AnyOtherFileIsNoArchive) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a file list", kList},
      {"empty", ""},
      {"a picture", kBinary},
      {"begins like a zip", "PK but no more than a text\r\n"},
      {"an executable", "MZ" + std::string(3000, 'x')},
      {"zeros, as an empty tar is", std::string(10240, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Null is the answer for a file that is no archive; a fatal condition thrown here would fail
    // the test. The same holds for a missing file and a directory below.
    EXPECT_EQ(ArchiveFile::Open(testsupport::WriteBytes(dir / "FILES.ZIP", c.bytes)), nullptr);
  }
  EXPECT_EQ(ArchiveFile::Open(dir / "missing"), nullptr);
  EXPECT_EQ(ArchiveFile::Open(dir.path().string()), nullptr);
}

TEST(Archive, ABombStopsAtTheLineCap) {
  TempDir dir;
  // 256 MiB of lines in about half a megabyte.
  const std::string file = testsupport::WriteBytes(dir / "FILES.TGZ", testsupport::TarGzBomb(256));
  Viewed v(file);
  EXPECT_EQ(v.fatal, "");
  // Reaching the cap is no error: loading ends with the store full and no fatal message.
  EXPECT_EQ(v.view.LineCount, LineStore::kRecords);
  // Its lines repeat every 64.
  const std::string last = testsupport::BombLines(63999 % 64, 1);
  EXPECT_EQ(ReadStoredLine(*v.store, 64000), last.substr(0, last.size() - 2));
}

TEST(ChooseMember, TheOneTextElseTheOnlyFileElseAPick) {
  // Sets just the two fields on which the choice depends.
  auto m = [](bool text, std::int64_t size) {
    ArchiveMember a;
    a.text = text;
    a.size = size;
    return a;
  };
  struct Case {
    const char* what;
    std::vector<ArchiveMember> members;
    // `shown` is -1 when the user must pick. `highlighted` is the largest text, or 0 when there is
    // none: pictures of 9 and 99 bytes give 0, and a picture of 500 loses to a text of 20. An
    // unknown size, -1, loses to a known one.
    int shown, highlighted;
  };
  const Case cases[] = {
      {"one text", {m(true, 10)}, 0, 0},
      {"one text among pictures", {m(false, 99), m(true, 10), m(false, 5)}, 1, 1},
      {"only a picture", {m(false, 99)}, 0, 0},
      {"two pictures", {m(false, 9), m(false, 99)}, -1, 0},
      {"two texts, the second larger", {m(true, 10), m(false, 500), m(true, 20)}, -1, 2},
      {"two texts, the first larger", {m(true, 30), m(true, 20)}, -1, 0},
      {"a size unknown", {m(true, -1), m(true, 20)}, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MemberToShow(c.members), c.shown);
    EXPECT_EQ(LargestText(c.members), c.highlighted);
  }
}

TEST(MemberRow, NameSizeAndDate) {
  ArchiveMember a;
  a.name = "FILES.TXT";
  a.size = 123456;
  a.modified = testsupport::kMemberTime;
  a.dated = true;
  const std::string row = MemberRow(a, 73);
  EXPECT_EQ(row.size(), 73u);
  EXPECT_EQ(row.substr(0, 11), " FILES.TXT ");
  // Twenty characters are asked for but 19 expected, which proves that the row ends right after
  // the blank behind the date.
  EXPECT_EQ(row.substr(row.find("123456"), 20), "123456  15.06.1997 ");
  ArchiveMember unknown;
  unknown.name = std::string(100, 'n');
  const std::string long_ = MemberRow(unknown, 73);
  EXPECT_EQ(long_.size(), 73u);
  EXPECT_EQ(long_.substr(0, 2), " n");
  // With size and date left unset their columns are blank. One leading blank and 25 trailing ones
  // leave 73 - 26 = 47 columns, to which the name of 100 is cut.
  EXPECT_EQ(long_.substr(long_.find_last_of('n') + 1), std::string(25, ' '));
}

TEST(LooksLikeText, NoNulBeforeTheEndOfTheText) {
  EXPECT_TRUE(LooksLikeText("abc\r\n", 5));
  EXPECT_TRUE(LooksLikeText("\x10\x11 arrows \xC4\xCD\x1B[1m", 16));
  // Zero bytes count against a text only before the 0x1A that ends it, so padding after it does no
  // harm. The length is passed because such bytes would end a C string.
  EXPECT_TRUE(LooksLikeText("abc\x1A\0\0\0", 7));
  EXPECT_FALSE(LooksLikeText("ab\0c", 4));
  EXPECT_FALSE(LooksLikeText("", 0));
}

}  // namespace
}  // namespace viewer
