// A zipped file list in a real terminal: the pick list of its texts, a
// line marked and requested, the BBS known by the archive's name; a
// damaged archive's one line and exit code 1.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/archives.h"
#include "tests/support/tempdir.h"
#include "viewer/reading/archivelib.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadAll;

// The tests that start one session use this name; the tests with a table of cases give each case a
// session name of its own.
constexpr const char* kSession = "a";

// The names directly in a directory, not those below it. directory_iterator promises no order, so
// they are sorted to be compared with a literal list; the order is by bytes, capitals first:
// "FILES.ZIP", "netmail", "netmail.flg".
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The directory, configuration and archive bytes for one run of the program. SetUp does not write
// FILES.ZIP: each test writes it, whole or cut short, before it starts the program.
class ArchiveE2e : public testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(ZEMBRIK_BINARY, dir / "zembrik");
    fs::permissions(dir / "zembrik", fs::perms::owner_all);
    fs::create_directory(netMail);
    dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\nNetMail " + netMail +
                                 "\r\nBBSList " + dir / "zembrik.frq" + "\r\nFlag " + dir / "netmail.flg" +
                                 "\r\n");
    // The BBS is known by the archive's name as typed.
    dir.Write("zembrik.lst", "FILES.ZIP Name Olga Aka 2:463/77 Cps 1600\r\n");
    std::string list = "Files of The Test BBS\r\n";
    for (int i = 1; i <= 6; ++i)
      list += "FILE" + std::to_string(i) + ".ZIP  " + std::to_string(i) + "2K  01-02-97  file number " +
              std::to_string(i) + "\r\n";
    // Two texts in the archive, so that there is something to pick from; FILE_ID.DIZ has one line,
    // which tells it from FILES.TXT by the total.
    zip = testsupport::ArchiveBytes(testsupport::ArchiveKind::Zip,
                                    {{"FILE_ID.DIZ", "The Test BBS: all files\r\n"}, {"FILES.TXT", list}});
  }

  // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not the
  // test that called it.
  void Start() {
    ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), e2e::Wrapped("./zembrik FILES.ZIP")));
  }

  // EXPECT_TRUE, since a function that returns a value cannot use ASSERT. When the mark never
  // comes the result is empty, and the Has checks after it fail too.
  std::vector<std::string> AfterTheProgram() {
    auto lines = tmux.WaitForLine(kSession, "END-MARK");
    EXPECT_TRUE(lines.has_value()) << tmux.LastSeen();
    return lines.value_or(std::vector<std::string>{});
  }
  // The whole line must be equal: "EXIT=1" is not found in "EXIT=143".
  static bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The order of the members matters: netMail is made from dir, so dir comes first, and tmux,
  // declared last, is destroyed before the directory is.
  testsupport::TempDir dir;
  const std::string netMail = dir / "netmail";
  std::string zip;
  e2e::Tmux tmux;
};

TEST_F(ArchiveE2e, AZippedListIsPickedMarkedAndRequested) {
  dir.Write("FILES.ZIP", zip);
  Start();
  ASSERT_TRUE(tmux.WaitForText(kSession, " FILES.ZIP ( Show - Enter) ")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "FILE_ID.DIZ")) << tmux.LastSeen();
  // Enter without moving the cursor: the total of 7 awaited next shows that FILES.TXT was opened,
  // not the one-line FILE_ID.DIZ.
  tmux.Keys(kSession, {"Enter"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Total     7")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "To Olga")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "Address 2:463/77.0*")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Down", "Space"});
  ASSERT_TRUE(tmux.WaitForText(kSession, e2e::ColText(3))) << tmux.LastSeen();
  tmux.Keys(kSession, {"G"});
  // The flag file of the configuration is the sign that G was carried out; Escape is sent only
  // after it exists.
  ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(dir / "netmail.flg"); })) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  const std::vector<std::string> lines = AfterTheProgram();
  EXPECT_TRUE(Has(lines, "EXIT=0")) << tmux.LastSeen();
  EXPECT_TRUE(Has(lines, "MODES-KEPT"));

  // The first message in an empty directory gets number 2.
  EXPECT_EQ(Names(netMail), (std::vector<std::string>{"2.msg"}));
  const std::string msg = ReadAll(netMail + "/2.msg");
  // A stored FidoNet message begins with a header of 190 bytes, so a larger file has text as well.
  // The check also keeps substr within the string.
  ASSERT_GT(msg.size(), 190u);
  // The subject follows two names of 36 bytes each, at 72. Eleven bytes are compared: nine of the
  // name, a blank and the ending zero.
  EXPECT_EQ(msg.substr(72, 11), "FILE1.ZIP " + std::string(1, '\0'));
  EXPECT_EQ(ReadAll(dir / "zembrik.frq"), "FILE1.ZIP    [0000] file number 1\r\n");
  // Nothing was unpacked beside the archive.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"FILES.ZIP", "netmail", "netmail.flg", "zembrik",
                                                         "zembrik.cfg", "zembrik.frq", "zembrik.lst"}));
}

TEST_F(ArchiveE2e, EscInThePickListEndsTheRun) {
  dir.Write("FILES.ZIP", zip);
  Start();
  ASSERT_TRUE(tmux.WaitForText(kSession, "FILE_ID.DIZ")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Escape"});
  const std::vector<std::string> lines = AfterTheProgram();
  EXPECT_TRUE(Has(lines, "EXIT=0")) << tmux.LastSeen();
  EXPECT_TRUE(Has(lines, "MODES-KEPT"));
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  EXPECT_FALSE(fs::exists(dir / "TmpView.$$$"));
}

TEST_F(ArchiveE2e, AStopSignalInThePickListEndsTheRunInOrder) {
  dir.Write("FILES.ZIP", zip);
  Start();
  ASSERT_TRUE(tmux.WaitForText(kSession, "FILE_ID.DIZ")) << tmux.LastSeen();
  const int pid = e2e::ChildProcess(tmux.PanePid(kSession), "zembrik");
  // Checked before kill, for which 0 means the test's own process group and -1 every process it
  // may signal.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  const std::vector<std::string> lines = AfterTheProgram();
  // 128 plus the signal's number: SIGTERM is 15, so 143.
  EXPECT_TRUE(Has(lines, "EXIT=143")) << tmux.LastSeen();
  EXPECT_TRUE(Has(lines, "MODES-KEPT"));
  EXPECT_EQ(tmux.Query(kSession, "#{alternate_on}"), "0");
  EXPECT_FALSE(fs::exists(dir / "TmpView.$$$"));
}

// A plain list does not pay for archives: libarchive is mapped only once
// an archive is viewed.
TEST_F(ArchiveE2e, LibarchiveIsLoadedOnlyForAnArchive) {
  dir.Write("FILES.TXT", "Files of The Test BBS\r\nFILE1.ZIP  12K  01-02-97  first\r\n");
  struct Case {
    const char* session;
    const char* file;
    // Text seen only once the file is open; the maps are read after it, when libarchive would
    // already be loaded.
    const char* awaited;
    bool mapped;
  };
  dir.Write("FILES.ZIP", zip);
  for (const Case& c : {Case{"plain", "FILES.TXT", " Total     2", false},
                        Case{"zipped", "FILES.ZIP", "FILE_ID.DIZ", true}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(tmux.Start(c.session, dir.path().string(), e2e::Wrapped(std::string("./zembrik ") + c.file)));
    ASSERT_TRUE(tmux.WaitForText(c.session, c.awaited)) << tmux.LastSeen();
    const int pid = e2e::ChildProcess(tmux.PanePid(c.session), "zembrik");
    ASSERT_GT(pid, 0);
    const std::string maps = ReadAll("/proc/" + std::to_string(pid) + "/maps");
    // The program's own name must be there, or an empty or unreadable maps file would pass for
    // "not mapped".
    ASSERT_NE(maps.find("zembrik"), std::string::npos);
    EXPECT_EQ(maps.find("libarchive.so") != std::string::npos, c.mapped);
    tmux.Keys(c.session, {"Escape"});
    const auto lines = tmux.WaitForLine(c.session, "END-MARK");
    ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
    EXPECT_TRUE(Has(*lines, "EXIT=0")) << tmux.LastSeen();
  }
}

TEST_F(ArchiveE2e, ADamagedArchiveSaysSoInOneLineAndEndsWithExitCode1) {
  // The first 70 bytes keep the start of the ZIP but lose the central directory, which lies at its
  // end.
  dir.Write("FILES.ZIP", zip.substr(0, 70));
  Start();
  ASSERT_TRUE(tmux.WaitForText(kSession, "FILES.ZIP: the archive is damaged")) << tmux.LastSeen();
  ASSERT_TRUE(tmux.WaitForText(kSession, "Press any key to return to DOS.")) << tmux.LastSeen();
  tmux.Keys(kSession, {"Space"});
  const std::vector<std::string> lines = AfterTheProgram();
  EXPECT_TRUE(Has(lines, "EXIT=1")) << tmux.LastSeen();
  EXPECT_TRUE(Has(lines, "MODES-KEPT"));
  // A refused archive leaves no message, and below no request list, flag or swap file either.
  EXPECT_TRUE(Names(netMail).empty());
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"FILES.ZIP", "netmail", "zembrik", "zembrik.cfg", "zembrik.lst"}));
}

// Without a usable libarchive an archive is refused in one line naming
// what is missing, and the run ends with exit code 1.
TEST_F(ArchiveE2e, WithoutLibarchiveAnArchiveIsRefused) {
  dir.Write("FILES.ZIP", zip);
  struct Case {
    const char* session;
    std::string instead;  // the library opened in its place; none when empty
    std::string said;
  };
  // The partial library has archive_read_new and archive_read_free only:
  // the first function of the program's list past those is the one named.
  std::vector<std::string> wanted;
// Turns each symbol of the program's own list into a string, in the list's order, so the expected
// name follows when that list changes.
#define ZEMBRIK_NAME(field, symbol) wanted.push_back(#symbol);
  ZEMBRIK_ARCHIVE_SYMBOLS(ZEMBRIK_NAME)
#undef ZEMBRIK_NAME
  const auto firstMissing = std::find_if(wanted.begin(), wanted.end(), [](const std::string& n) {
    return n != "archive_read_new" && n != "archive_read_free";
  });
  // Must come before the iterator is dereferenced; it also proves the list is not empty for
  // back().
  ASSERT_NE(firstMissing, wanted.end());
  // Otherwise naming the first missing function could not be told from naming the last.
  ASSERT_NE(*firstMissing, wanted.back());  // more than one missing
  const Case cases[] = {
      {"none", "", "FILES.ZIP: libarchive is missing (libarchive.so.13)"},
      {"partial", PARTIAL_LIBARCHIVE,
       "FILES.ZIP: libarchive is missing (no " + *firstMissing + " in libarchive.so.13)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    // The sanitizers' runtime need not come first for the shim.
    const std::string run = std::string("env LD_PRELOAD=") + DLOPEN_SHIM +
                            " DLOPEN_SHIM_ARCHIVE=" + c.instead +
                            " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ./zembrik FILES.ZIP";
    // The variables are set by env inside the session, so the shim is loaded for that command and
    // not into tmux or the test.
    ASSERT_TRUE(tmux.Start(c.session, dir.path().string(), e2e::Wrapped(run)));
    // The line, wrapped inside the main window's frame, and nothing else.
    const std::string line = c.said + ". Press any key to return to DOS.";
    ASSERT_TRUE(tmux.WaitForScreen(c.session, [&](const std::vector<std::string>& rows) {
      std::string text;
      // Columns 2 to 79 of each row are joined, which undoes the wrapping: the "none" line has 84
      // characters, 78 on row 2 and 6 on row 3. Since the whole must equal the line, any other
      // text in the window fails the match.
      for (int r = 2; r <= 24; ++r) text += e2e::Columns(e2e::Row(rows, r), 2, 78);
      return e2e::TrimRight(text) == line;
    })) << tmux.LastSeen();
    tmux.Keys(c.session, {"Space"});
    const auto lines = tmux.WaitForLine(c.session, "END-MARK");
    ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
    EXPECT_TRUE(Has(*lines, "EXIT=1")) << tmux.LastSeen();
    EXPECT_TRUE(Has(*lines, "MODES-KEPT"));
  }
}

}  // namespace
