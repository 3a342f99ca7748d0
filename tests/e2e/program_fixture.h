// What the end-to-end tests of the built program start from: a directory
// of the test's own holding a copy of the program (so the configuration
// beside it is the one the test writes), a private tmux server, and the
// waits for the first screen, a line indicator and the shell's last word.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/tempdir.h"

namespace e2e {

// The swap files in a place shared with others (/tmp, $XDG_RUNTIME_DIR):
// each run names its own, `TmpView.??????.$$$`.
inline std::vector<std::filesystem::path> SwapFilesIn(const std::filesystem::path& place) {
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(place)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() == 18 && name.rfind("TmpView.", 0) == 0 &&
        name.compare(14, 4, ".$$$") == 0)
      found.push_back(e.path());
  }
  return found;
}

class ProgramTest : public testing::Test {
 protected:
  // `session` is the name the test's tmux session goes by; `tmuxConfig`
  // is added to the server's configuration.
  explicit ProgramTest(std::string session, const std::string& tmuxConfig = "")
      : tmux(tmuxConfig), session_(std::move(session)) {}

  void SetUp() override {
    std::filesystem::copy_file(ZEMBRIK_BINARY, dir / "zembrik");
    std::filesystem::permissions(dir / "zembrik", std::filesystem::perms::owner_all);
  }

  // Starts the script and waits for the program's first screen.
  std::vector<std::string> StartOn(const std::string& script) {
    EXPECT_TRUE(tmux.Start(session_, dir.path().string(), script));
    auto rows = tmux.WaitForScreen(session_, [](const std::vector<std::string>& r) {
      // The bottom row is drawn last: a screen caught half drawn does not count.
      return Row(r, 1).find("Total") != std::string::npos && r.size() >= 25 && !Row(r, 25).empty();
    });
    EXPECT_TRUE(rows.has_value()) << tmux.LastSeen();
    return rows.value_or(std::vector<std::string>{});
  }

  // The screen once the line indicator shows `col`.
  std::vector<std::string> AtLine(int col) {
    auto rows = tmux.WaitForScreen(session_, [&](const std::vector<std::string>& r) {
      return Columns(Row(r, 1), 60, 9) == ColText(col);
    });
    EXPECT_TRUE(rows.has_value()) << "waiting for " << ColText(col) << "\n" << tmux.LastSeen();
    return rows.value_or(std::vector<std::string>{});
  }

  // The normal screen once the wrapping shell has had its say, without
  // its last line.
  std::vector<std::string> WaitForExitLine() { return WaitForExitLine(session_); }
  std::vector<std::string> WaitForExitLine(const std::string& session) {
    auto lines = tmux.WaitForLine(session, "END-MARK");
    EXPECT_TRUE(lines.has_value()) << tmux.LastSeen();
    if (!lines || lines->back() != "END-MARK") return lines.value_or(std::vector<std::string>{});
    lines->pop_back();
    return *lines;
  }

  testsupport::TempDir dir;
  Tmux tmux;

 private:
  std::string session_;
};

}  // namespace e2e
