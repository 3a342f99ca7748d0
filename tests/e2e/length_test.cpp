// A list of a million lines in the built program, in tmux: the end and a
// search reach its last line, and memory stays bounded. A plain list is read
// where it lies, with no swap file; a packed one goes into a swap file of
// its text's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/tmux.h"

namespace {

namespace fs = std::filesystem;
using e2e::Columns;
using e2e::Row;
using e2e::Wrapped;

constexpr const char* kSession = "m";
constexpr int kLines = 1'000'000;
// The sanitizers' shadow memory, quarantine and per-thread caches come on
// top, more on a machine of more cores (58-66 MB seen on 15): under them
// the bound only catches runaway growth; the plain build holds the 16 MB.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kPeakBoundKb = 96 * 1024;
#else
constexpr int kPeakBoundKb = 16 * 1024;
#endif

int PeakMemoryKb(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::atoi(line.c_str() + 6);
  return -1;
}

class LongListE2e : public e2e::ProgramTest, public testing::WithParamInterface<bool> {
 protected:
  LongListE2e() : ProgramTest(kSession) {}
};

TEST_P(LongListE2e, AMillionLinesAreReachedWithinSixteenMegabytes) {
  const bool packed = GetParam();
  const fs::path tool = ZEMBRIK_MAKE_FILELIST;
  if (!fs::exists(tool)) GTEST_SKIP() << "no " << tool;
  const e2e::ProgramResult made =
      e2e::RunProgram({"python3", tool.string(), "--lines", std::to_string(kLines), "-o", dir / "list.txt"});
  ASSERT_EQ(made.status, 0) << made.out;
  const auto text = fs::file_size(dir / "list.txt");
  std::string viewed = "list.txt";
  if (packed) {
    ASSERT_EQ(e2e::RunProgram({"gzip", dir / "list.txt"}).status, 0);
    viewed = "list.txt.gz";
  }
  dir.Write("zembrik.cfg", "Name Test Operator\r\nAddress 2:5020/9999.1\r\n");
  dir.Write("zembrik.lst", "");

  ASSERT_TRUE(tmux.Start(kSession, dir.path().string(), Wrapped("./zembrik " + viewed)));
  // The total is eight cells wide, its fields at the row's right end.
  auto rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 1), 56, 25) == "Col       1 Total 1000000";
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  const int pid = e2e::ProgramPid(tmux, kSession);
  ASSERT_GT(pid, 0) << "the program did not start";

  tmux.Keys(kSession, {"End"});
  rows = tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 1), 56, 11) == "Col 1000000" && Columns(Row(r, 24), 2, 11) == "End of list";
  });
  ASSERT_TRUE(rows.has_value()) << tmux.LastSeen();
  // From the top, a search reads every line back.
  tmux.Keys(kSession, {"Home"});
  ASSERT_TRUE(tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 1), 56, 11) == "Col       1";
  })) << tmux.LastSeen();
  tmux.Keys(kSession, {"F7"});
  ASSERT_TRUE(tmux.WaitForText(kSession, " Find String ")) << tmux.LastSeen();
  tmux.Keys(kSession, {"E", "n", "d", "Space", "o", "f", "Space", "l", "i", "s", "t", "Enter"});
  ASSERT_TRUE(tmux.WaitForScreen(kSession, [](const std::vector<std::string>& r) {
    return Columns(Row(r, 1), 56, 11) == "Col 1000000";
  })) << tmux.LastSeen();

  const int peakKb = PeakMemoryKb(pid);
  std::cout << "1,000,000 lines: peak memory " << peakKb << " kB\n";
  EXPECT_GT(peakKb, 0);
  EXPECT_LE(peakKb, kPeakBoundKb);
  if (packed) {
    const auto swap = fs::file_size(dir / "TmpView.$$$");
    std::cout << "1,000,000 lines: swap file " << swap << " bytes of a text of " << text << "\n";
    EXPECT_LE(static_cast<double>(swap), 1.05 * static_cast<double>(text));
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "TmpView.$$$")));
  }

  tmux.Keys(kSession, {"Escape"});
  const auto lines = tmux.WaitForLine(kSession, "END-MARK");
  ASSERT_TRUE(lines.has_value()) << tmux.LastSeen();
  EXPECT_NE(std::find(lines->begin(), lines->end(), "EXIT=0"), lines->end()) << tmux.LastSeen();
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "TmpView.$$$")));
}

INSTANTIATE_TEST_SUITE_P(Lists, LongListE2e, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Packed" : "Plain"; });

}  // namespace
