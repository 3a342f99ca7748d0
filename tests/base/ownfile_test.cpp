/*
 * Makes real files, links, a FIFO and device names, reads them through ReadOwnFile and compares
 * the status, errno value and text that come back in OwnFile. The cases run in one loop over a
 * table. The wording of refusals is checked apart, on an OwnFile filled by hand, so no read has to
 * fail for it.
 */
#include "base/fileio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/tempdir.h"

namespace base {
namespace {

namespace fs = std::filesystem;

// Every kind of name a configuration may turn out to be: only a regular
// file within the bound is read, and nothing waits or fills the memory.
TEST(ReadOwnFileTest, ReadsOnlyRegularFilesWithinTheBound) {
  // Small enough for a 16-byte and a 17-byte file to show both sides of the bound; the default
  // bound has its own test.
  constexpr std::size_t kLimit = 16;
  struct Case {
    const char* what;
    std::function<std::string(const testsupport::TempDir&)> make;  // the name to read
    OwnFile::Status status;
    int error;
    std::string text;
  };
  const Case cases[] = {
      {"a small file", [](auto& d) { return d.Write("a.cfg", "Name X\r\n"); }, OwnFile::Status::Read, 0,
       "Name X\r\n"},
      {"empty", [](auto& d) { return d.Write("a.cfg", ""); }, OwnFile::Status::Read, 0, ""},
      {"exactly the bound", [](auto& d) { return d.Write("a.cfg", std::string(kLimit, 'x')); },
       OwnFile::Status::Read, 0, std::string(kLimit, 'x')},
      {"one byte past the bound", [](auto& d) { return d.Write("a.cfg", std::string(kLimit + 1, 'x')); },
       OwnFile::Status::TooLarge, EFBIG, ""},
      // What fstat says is no bound: a file grown since, or one of /proc's.
      {"holding more than its size says", [](auto&) { return std::string("/proc/self/status"); },
       OwnFile::Status::TooLarge, EFBIG, ""},
      {"a sparse terabyte",
       [](auto& d) {
         const std::string n = d.Write("a.cfg", "");
         // 2 to the 40th bytes by size with no data written. A reader that set aside memory by the
         // size alone would fail here.
         fs::resize_file(n, 1ull << 40);
         return n;
       },
       OwnFile::Status::TooLarge, EFBIG, ""},
      {"a FIFO nobody writes",
       [](auto& d) {
         const std::string n = d / "a.cfg";
         // Opening a FIFO for reading waits for a writer unless the open is non-blocking, so a
         // fault here shows as a hanging test, not as a failed check.
         EXPECT_EQ(::mkfifo(n.c_str(), 0600), 0);
         return n;
       },
       OwnFile::Status::NotRegular, 0, ""},
      {"an endless device", [](auto&) { return std::string("/dev/zero"); }, OwnFile::Status::NotRegular, 0,
       ""},
      {"a link to an endless device",
       [](auto& d) {
         fs::create_symlink("/dev/zero", d / "a.lst");
         return d / "a.lst";
       },
       OwnFile::Status::NotRegular, 0, ""},
      {"missing", [](auto& d) { return d / "none.cfg"; }, OwnFile::Status::NotOpen, ENOENT, ""},
      {"a directory", [](auto& d) { return d.path().string(); }, OwnFile::Status::NotOpen, EISDIR, ""},
      {"a name holding a NUL", [](auto& d) { return d.Write("a.cfg", "x") + std::string(1, '\0'); },
       OwnFile::Status::NotOpen, EINVAL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case lets them reuse the name a.cfg; mkfifo would fail on a name
    // already there.
    testsupport::TempDir d;
    const OwnFile f = ReadOwnFile(c.make(d), kLimit);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(f.error, c.error);
    EXPECT_EQ(f.text, c.text);
  }
}

TEST(ReadOwnFileTest, TheRefusalNamesTheFileAndTheBound) {
  OwnFile f;
  f.status = OwnFile::Status::TooLarge;
  EXPECT_EQ(OwnFileProblem("/x/zembrik.cfg", f), "/x/zembrik.cfg is larger than 1 MiB");
  f.status = OwnFile::Status::NotRegular;
  EXPECT_EQ(OwnFileProblem("/x/zembrik.lst", f), "/x/zembrik.lst is not a regular file");
  f.status = OwnFile::Status::ReadError;
  // ReadError is worded from the error number, so it has to be set; the two statuses above carry
  // their own words.
  f.error = EIO;
  EXPECT_EQ(OwnFileProblem("/x/zembrik.lst", f), "/x/zembrik.lst: Input/output error");
}

TEST(ReadOwnFileTest, TheDefaultBoundIsOneMebibyte) {
  testsupport::TempDir d;
  // 1048576 bytes pass and 1048577 do not, the same bound that the refusal text calls 1 MiB.
  EXPECT_EQ(ReadOwnFile(d.Write("a.cfg", std::string(1024 * 1024, ';'))).status, OwnFile::Status::Read);
  EXPECT_EQ(ReadOwnFile(d.Write("a.cfg", std::string(1024 * 1024 + 1, ';'))).status,
            OwnFile::Status::TooLarge);
}

}  // namespace
}  // namespace base
