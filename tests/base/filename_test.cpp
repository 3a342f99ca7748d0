/*
 * Checks how file names are split and how a name is found on disk whatever its case. The splitting
 * tests are tables of plain strings, while the lookup tests create files in a temporary directory
 * and compare the spelling that comes back. Where nothing matches, the lookup must return the name
 * as asked. Two tests change the working directory of the whole process and go back before they
 * end.
 */
#include "base/filename.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "tests/support/tempdir.h"

namespace base {
namespace {

// A directory of its own, named with a trailing "/".
struct Dir : testsupport::TempDir {
  std::string dir() const { return path().string() + "/"; }
  // This overload hides the inherited path() that dir() calls, so the using-declaration below must
  // stay.
  std::string path(std::string_view name) const { return dir() + std::string(name); }
  using testsupport::TempDir::path;
};

TEST(FileNamePartsTest, BaseAndExtension) {
  struct Case {
    const char* name;
    const char* base;
    const char* ext;
  };
  // The base ends at the first dot; the extension runs from there to the next dot, at most three
  // characters: A.LONGEXT gives LON.
  const Case cases[] = {
      {"FILES.TXT", "FILES", "TXT"},
      {"ARCHIVE.TAR.GZ", "ARCHIVE", "TAR"},
      {"README", "README", ""},
      {"A.LONGEXT", "A", "LON"},
      {".profile", "", "pro"},
      {"name.", "name", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileBaseName(c.name), c.base);
    EXPECT_EQ(FileExtension(c.name), c.ext);
  }
}

TEST(FileNamePartsTest, DirectoryAndOwnName) {
  struct Case {
    const char* path;
    const char* dir;
    const char* own;
  };
  // The cut comes after the last slash, so directory and own name joined give the path again.
  const Case cases[] = {
      {"/var/spool/ftn/outb/01cf0005.req", "/var/spool/ftn/outb/", "01cf0005.req"},
      {"outb/x.req", "outb/", "x.req"},
      {"x.req", "", "x.req"},
      {"/x", "/", "x"},
      {"/var/log/", "/var/log/", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path), c.dir);
    EXPECT_EQ(OwnName(c.path), c.own);
  }
}

TEST(FindWithoutCaseTest, MatchesNamesAsDosWould) {
  Dir tmp;
  // Names differing only in case need a case-sensitive file system. The \x8E literal is split
  // because B and E would otherwise be read as further hex digits.
  for (const char* name : {"Zembrik.CFG", "zembrik.LST", "ZEMBRIK.lst", "files.txt", "FILES.TXT",
                           "\x8E"
                           "BER.TXT"}) {
    tmp.Write(name, "");
  }
  struct Case {
    const char* asked;
    std::string found;
  };
  // Capitals sort before small letters, so ZEMBRIK.lst precedes zembrik.LST. The name zembrik.cf
  // shows that a mere prefix is no match.
  const Case cases[] = {
      {"zembrik.cfg", "Zembrik.CFG"},
      {"ZEMBRIK.CFG", "Zembrik.CFG"},
      {"Zembrik.CFG", "Zembrik.CFG"},
      {"Zembrik.Lst", "ZEMBRIK.lst"},  // the first of two in sorted order
      {"FILES.TXT", "FILES.TXT"},      // an exact name before a folded one
      {"files.txt", "files.txt"},
      {"Files.Txt", "FILES.TXT"},
      {"\x84"
       "ber.txt",
       "\x8E"
       "BER.TXT"},  // code page capitals fold too
      {"zembrik.cf", "zembrik.cf"},
      {"missing.frq", "missing.frq"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(FindWithoutCase(tmp.dir(), c.asked), tmp.dir() + c.found);
  }
}

TEST(FindWithoutCaseTest, EmptyDirectoryMeansTheCurrentOne) {
  Dir tmp;
  tmp.Write("Zembrik.CFG", "");
  // With a null buffer getcwd allocates the result, hence the free below.
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  ASSERT_EQ(::chdir(tmp.dir().c_str()), 0);
  const std::string found = FindWithoutCase("", "zembrik.cfg");
  const std::string missing = FindWithoutCase("", "zembrik.lst");
  EXPECT_EQ(::chdir(cwd), 0);
  ::free(cwd);
  EXPECT_EQ(found, "Zembrik.CFG");
  EXPECT_EQ(missing, "zembrik.lst");
}

// A path's last part is looked for in the directory before it; a path
// without "/" in the current directory.
TEST(FindWithoutCaseTest, APathByItsLastPart) {
  Dir tmp;
  tmp.Write("139C04D2.REQ", "");
  EXPECT_EQ(FindWithoutCase(tmp.path("139c04d2.req")), tmp.path("139C04D2.REQ"));
  EXPECT_EQ(FindWithoutCase(tmp.path("139c04d2.flo")), tmp.path("139c04d2.flo"));
  // The part after the final slash is empty, so the path comes back unchanged.
  EXPECT_EQ(FindWithoutCase(tmp.dir()), tmp.dir());
  char* cwd = ::getcwd(nullptr, 0);
  ASSERT_NE(cwd, nullptr);
  ASSERT_EQ(::chdir(tmp.dir().c_str()), 0);
  const std::string found = FindWithoutCase("139c04d2.Req");
  EXPECT_EQ(::chdir(cwd), 0);
  ::free(cwd);
  EXPECT_EQ(found, "139C04D2.REQ");
}

TEST(FindWithoutCaseTest, UnreadableDirectoryGivesTheNameAsAsked) {
  Dir tmp;
  const std::string dir = tmp.path("gone/");
  EXPECT_EQ(FindWithoutCase(dir, "Zembrik.cfg"), dir + "Zembrik.cfg");
  // The explicit length keeps the NUL inside the string; without it the name would end after "a".
  const std::string odd = std::string("a\0b/", 4);
  EXPECT_EQ(FindWithoutCase(odd, "x"), odd + "x");
}

}  // namespace
}  // namespace base
