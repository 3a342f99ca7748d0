/*
 * Checks how nodelists are read from disk, packed or plain, and how a set of configured names
 * turns into loaded lists. The tests build list text and archives in temporary directories, then
 * go through two entry points: ReadNodelistFile returns one file's text plus a problem string, and
 * LoadNodelists returns parsed lists plus the problems met on the way. State between reads lives
 * in the cache directory and in file modification times, so several tests depend on the order of
 * their writes, time stamps and reads.
 */
#include "viewer/reading/nodelistfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/archives.h"
#include "tests/support/lists.h"
#include "tests/support/tempdir.h"

namespace viewer {
namespace {

using testsupport::ArchiveBytes;
using testsupport::ArchiveKind;
using testsupport::Numbered;

// Builds a list of one comment line, a Zone line, a Host line and the given number of node lines,
// closed by the 0x1A end-of-file character. A parsed list therefore has nodes + 2 entries:
// ListText(3) gives 5. Different counts give different texts, which lets a test tell which file an
// answer came from.
std::string ListText(int nodes) {
  std::string s =
      ";A FidoNet Nodelist for Friday, December 25, 2026 -- Day number 359 : 1\r\n"
      "Zone,2,Europe,Europe,Coordinator,-Unpublished-,300,CM\r\n"
      "Host,5020,Moscow,Moscow,Host_5020,-Unpublished-,300,CM\r\n";
  for (int i = 1; i <= nodes; ++i)
    s.append(Numbered(",", i, ",Station_"))
        .append(Numbered("", i, ",Moscow,Sysop_"))
        .append(Numbered("", i, ",7-495-000-00-00,33600,CM,IBN\r\n"));
  return s + "\x1A";
}

// Sets both access and modification time to a fixed second, so that tests need not sleep to make
// one file newer than another. A failed ASSERT here leaves this helper but does not stop the
// calling test.
void SetWritten(const std::string& path, std::time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(NodelistFile, APackedListIsReadStraightFromItsArchive) {
  const std::string text = ListText(50);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each form is written under the same file name, the plain text too, so the kind has to be
  // recognised from the bytes and not from the extension. In the readme case the list is the
  // second member, so taking the first one would fail.
  const Case table[] = {
      {"plain", text},
      {"zip", ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", text}})},
      {"zip with a readme",
       ArchiveBytes(ArchiveKind::Zip, {{"README", "a few words"}, {"NODELIST.359", text}})},
      {"7z", ArchiveBytes(ArchiveKind::SevenZip, {{"NODELIST.359", text}})},
      {"tar.gz", ArchiveBytes(ArchiveKind::TarGz, {{"NODELIST.359", text}})},
      {"gz", testsupport::Gzipped(text)},
      {"lzh", testsupport::LzhBytes({{"NODELIST.359", text}})},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const NodelistText r = ReadNodelistFile(dir.Write("NODELIST.Z59", c.bytes), "");
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.text, text);
  }
}

TEST(NodelistFile, APackedListsTextIsCachedUntilTheArchiveChanges) {
  testsupport::TempDir dir;
  // Neither level of this path exists yet; the first read has to create both.
  const std::string cache = dir / "cache/zembrik";
  const std::string packed =
      dir.Write("NODELIST.Z59", ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", ListText(5)}}));
  SetWritten(packed, 1800000000);
  EXPECT_EQ(ReadNodelistFile(packed, cache).text, ListText(5));
  std::filesystem::path cached;
  for (const auto& e : std::filesystem::directory_iterator(cache)) cached = e.path();
  ASSERT_FALSE(cached.empty()) << "the cache is written";
  EXPECT_EQ(std::filesystem::status(cache).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  // What the cache holds is what a later start reads: replaced behind the
  // header, it is what comes back.
  std::string bytes = testsupport::ReadAll(cached.string());
  // The cache file starts with a header line. Keeping it and replacing what follows the first
  // newline leaves an entry that still matches the archive, while its text can no longer be
  // mistaken for freshly unpacked text.
  const std::size_t body = bytes.find('\n') + 1;
  bytes.replace(body, std::string::npos, "Zone,7,From_The_Cache\r\n");
  testsupport::WriteBytes(cached.string(), bytes);
  EXPECT_EQ(ReadNodelistFile(packed, cache).text, "Zone,7,From_The_Cache\r\n");

  // A new list under the same name is unpacked again.
  testsupport::WriteBytes(packed, ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", ListText(7)}}));
  // Puts back the very time the old archive had, so the change has to be noticed by something
  // other than the modification time.
  SetWritten(packed, 1800000000);
  EXPECT_EQ(ReadNodelistFile(packed, cache).text, ListText(7));
  EXPECT_EQ(ReadNodelistFile(packed, cache).text, ListText(7));
  // A plain list is read as it is, never cached.
  const std::string plain = dir.Write("NODELIST.359", ListText(3));
  EXPECT_EQ(ReadNodelistFile(plain, cache).text, ListText(3));
  // Still one file: the plain read neither added an entry nor displaced another.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), std::filesystem::directory_iterator()),
            1);
  // Next week's list takes this week's place in the cache.
  const std::string next =
      dir.Write("NODELIST.Z66", ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.366", ListText(9)}}));
  EXPECT_EQ(ReadNodelistFile(next, cache).text, ListText(9));
  EXPECT_EQ(ReadNodelistFile(next, cache).text, ListText(9));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), std::filesystem::directory_iterator()),
            1);
}

// A cache is believed only as the journal is: ours, and no one else may
// write it. Otherwise the list is unpacked again and the cache made anew.
TEST(NodelistFile, ACacheOthersCouldHaveWrittenIsBuiltAfresh) {
  struct Case {
    const char* name;
    mode_t mode;
    bool otherUser;
  };
  const Case cases[] = {
      {"writable by all", 0666, false},
      {"writable by the group", 0620, false},
      {"another user's", 0600, true},
  };
  // The planted text differs from the archive's, so getting ListText(5) back proves that the cache
  // was not believed. The other user's file has mode 0600, which leaves ownership as the sole
  // reason to refuse it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.otherUser && ::geteuid() != 0) continue;  // only root can give a file away
    testsupport::TempDir dir;
    const std::string cache = dir / "cache";
    const std::string packed =
        dir.Write("NODELIST.Z59", ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", ListText(5)}}));
    ASSERT_EQ(ReadNodelistFile(packed, cache).text, ListText(5));
    std::filesystem::path cached;
    for (const auto& e : std::filesystem::directory_iterator(cache)) cached = e.path();
    ASSERT_FALSE(cached.empty());
    std::string bytes = testsupport::ReadAll(cached.string());
    bytes.replace(bytes.find('\n') + 1, std::string::npos, "Zone,7,Planted\r\n");
    testsupport::WriteBytes(cached.string(), bytes);
    // An explicit chmod gives the exact mode whatever the umask is.
    ASSERT_EQ(::chmod(cached.c_str(), c.mode), 0);
    if (c.otherUser) {
      ASSERT_EQ(::chown(cached.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(ReadNodelistFile(packed, cache).text, ListText(5));
    // The rebuilt file must belong to the current user with mode 0600; rewriting the old file in
    // place would have kept its owner and mode.
    struct stat st {};
    ASSERT_EQ(::stat(cached.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadNodelistFile(packed, cache).text, ListText(5));
  }
}

TEST(NodelistFile, WhatCannotBeReadWholeIsSaidAndWhatCanIsKept) {
  testsupport::TempDir dir;
  // Long enough that half of its gzip stream still holds many complete lines.
  const std::string text = ListText(2000);
  const std::string gz = testsupport::Gzipped(text);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* problem;  // a part of it
  };
  // The FIFO and the device guard against hanging: opening a FIFO for reading normally blocks
  // until a writer comes, and /dev/zero never reaches an end. The zip keeps its first 100 bytes,
  // so it loses the central directory, which stands at the end of a zip.
  const Case table[] = {
      {"missing", dir / "nothing", "No such file"},
      {"directory", dir.path().string(), "Is a directory"},
      {"FIFO without a writer", dir / "fifo", "not a regular file"},
      {"endless device", "/dev/zero", "not a regular file"},
      {"truncated gzip", dir.Write("cut.gz", gz.substr(0, gz.size() / 2)), "damaged"},
      {"zip cut short",
       dir.Write("cut.zip", ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", text}}).substr(0, 100)),
       "damaged"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const NodelistText r = ReadNodelistFile(c.path, "");
    EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    // Passes when the text returned is a prefix of the original, the empty string included.
    EXPECT_EQ(text.compare(0, r.text.size(), r.text), 0) << "only what came before the damage";
  }
}

TEST(NodelistFile, AFilePastTheBoundIsRefusedUnread) {
  testsupport::TempDir dir;
  const std::string huge = dir.Write("NODELIST.359", ListText(1));
  // Extends the file to 1 GiB without filling disk blocks, so the test stays cheap.
  ASSERT_EQ(::truncate(huge.c_str(), off_t{1} << 30), 0);  // sparse
  const NodelistText r = ReadNodelistFile(huge, "");
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(r.problem, huge + " is larger than 64 MiB");
  // Shrinks the same file to exactly the bound, which is still accepted; the part after the list
  // reads as zero bytes.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(fido::Nodelist::kMaxBytes)), 0);
  EXPECT_EQ(ReadNodelistFile(huge, "").text.size(), fido::Nodelist::kMaxBytes) << "at the bound: read";
  // Packed: a bomb is unpacked no further than the bound.
  const std::string bomb = dir.Write("NODELIST.Z59", testsupport::TarGzBomb(65));
  const NodelistText b = ReadNodelistFile(bomb, dir / "cache");
  EXPECT_EQ(b.text, "");
  EXPECT_EQ(b.problem, bomb + ": FILES.TXT is larger than 64 MiB");
  EXPECT_FALSE(std::filesystem::exists(dir / "cache")) << "nothing cached";
}

TEST(NodelistFile, EverySettingGivesItsListTheNewestFirst) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "fido");
  std::filesystem::create_directory(dir / "other");
  SetWritten(dir.Write("fido/NODELIST.352", ListText(1)), 1797000000);
  SetWritten(dir.Write("fido/NODELIST.Z59", ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", ListText(2)}})),
             1797600000);
  SetWritten(dir.Write("other/othernet.txt", ListText(3)), 1797800000);
  // The first and last settings differ only in case and lead to the same file, NODELIST.Z59, which
  // is newer than NODELIST.352. The result does not follow the order of the settings: othernet.txt
  // is named third but has the latest time, so it comes first. The missing name yields a problem
  // without holding up the others.
  const Nodelists n = LoadNodelists(
      {dir / "fido/NODELIST", dir / "missing/NODELIST", dir / "other/othernet.txt", dir / "fido/nodelist"},
      "");
  ASSERT_EQ(n.lists.size(), 2u) << "a file named twice is read once";
  EXPECT_EQ(n.lists[0].name(), dir / "other/othernet.txt");
  EXPECT_EQ(n.lists[0].size(), 5u);
  EXPECT_EQ(n.lists[1].name(), dir / "fido/NODELIST.Z59");
  EXPECT_EQ(n.lists[1].size(), 4u);
  ASSERT_EQ(n.problems.size(), 1u);
  EXPECT_EQ(n.problems[0], dir / "missing/NODELIST" + ": no nodelist of that name");
}

TEST(NodelistFile, LinesThatAreNoEntryAreSaidWithTheirCount) {
  struct Case {
    std::string text;
    const char* said;  // after the name; empty: nothing
  };
  // The clean list shows that its comment line and closing 0x1A are not counted as bad. In the
  // last case the three rejected lines are the one with x for a number, the one without commas,
  // and 65536, one more than 16 bits hold. The two good lines between them still give a list.
  const Case table[] = {
      {ListText(3), ""},
      {"garbage\r\n" + ListText(3), ": skipped 1 line that is no entry"},
      {"Zone,2,Z\r\n,x,Bad\r\nHost,5020,H\r\nhello\r\n,65536,Big\r\n",
       ": skipped 3 lines that are no entries"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.said);
    testsupport::TempDir dir;
    const std::string name = dir.Write("NODELIST.359", c.text);
    const Nodelists n = LoadNodelists({name}, "");
    ASSERT_EQ(n.lists.size(), 1u);
    EXPECT_EQ(n.problems,
              *c.said == '\0' ? std::vector<std::string>{} : std::vector<std::string>{name + c.said});
  }
}

TEST(NodelistFile, ANewestListThatCannotBeReadGivesWayToTheOneBefore) {
  testsupport::TempDir dir;
  SetWritten(dir.Write("NODELIST.352", ListText(4)), 1797000000);
  const std::string zip = ArchiveBytes(ArchiveKind::Zip, {{"NODELIST.359", ListText(8)}});
  // Sixty bytes keep the start of the zip but not its directory, and the later time makes this the
  // file to be tried first.
  SetWritten(dir.Write("NODELIST.Z59", zip.substr(0, 60)), 1797600000);
  Nodelists n = LoadNodelists({dir / "NODELIST"}, "");
  ASSERT_EQ(n.lists.size(), 1u);
  EXPECT_EQ(n.lists[0].name(), dir / "NODELIST.352");
  ASSERT_EQ(n.problems.size(), 1u);
  // A match of rfind at position 0 means "starts with". The damage is reported even though an
  // older list was loaded in its place.
  EXPECT_EQ(n.problems[0].rfind(dir / "NODELIST.Z59: ", 0), 0u) << n.problems[0];
  // With no other list, the damage is what the dialog will say.
  std::filesystem::remove(dir / "NODELIST.352");
  n = LoadNodelists({dir / "NODELIST"}, "");
  EXPECT_TRUE(n.lists.empty());
  EXPECT_EQ(n.problems, std::vector<std::string>{dir / "NODELIST.Z59: the archive is damaged"});
}

}  // namespace
}  // namespace viewer
