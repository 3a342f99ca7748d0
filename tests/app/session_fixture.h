// The session the tests of the program's commands start from: a scripted
// terminal, a temporary directory for the list and the swap file, the
// viewer started on a list, and real keys run through its loop. A
// `RequestSession` is also ready to write requests: settings, a NetMail
// directory, a fixed clock, the text-file messages collected.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "base/signal.h"
#include "fido/address.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/tempdir.h"
#include "ui/key.h"
#include "viewer/keyloop.h"

namespace app {

// Starts the viewer on `list`, which a stop signal noted on the way must
// end: the signal it ended by, 0 when it started. The stop is cleared again.
inline int SignalThatEndsTheStart(Session& x, const std::string& list) {
  int signal = 0;
  std::string error;
  try {
    StartViewer(x, list, error);
  } catch (const base::Interrupted& i) {
    signal = i.signal;
  }
  base::NoteStopSignal(0);
  return signal;
}

// The question about marked lines not yet requested, answered with Esc
// once the keys of a test have run out (they end with Esc).
inline std::optional<ui::Key> EscToTheMarksQuestion(const ui::Screen& screen) {
  for (int row = 1; row <= screen.rows(); ++row)
    if (screen.TextAt(1, row, screen.columns()).find("not requested:") != std::string::npos)
      return ui::Key::Char(ui::chr::Esc);
  return std::nullopt;
}

class SessionTest : public testing::Test {
 protected:
  SessionTest() {
    s.swapName = dir / "TmpView.$$$";
    term.whenOut = EscToTheMarksQuestion;
  }
  ~SessionTest() override {
    if (!outside_.empty()) std::filesystem::current_path(outside_);
  }

  // File entries F1.ZIP .. Fn.ZIP with a counter and a description.
  static std::string Entries(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
      // Appended piece by piece: a concatenation here draws a false overlap warning in optimised builds.
      s += 'F';
      s += std::to_string(i);
      s += ".ZIP ";
      s += std::to_string(i * 100);
      s += " [0] d";
      s += std::to_string(i);
      s += "\r\n";
    }
    return s;
  }

  // From here on the test runs inside the directory, and a list is opened
  // by its name as typed.
  void EnterDir() {
    outside_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
  }
  // Writes `bytes` as `name` in the directory and starts the viewer on it.
  void Start(const std::string& bytes, const std::string& name = "list.txt") {
    const std::string path = dir.Write(name, bytes);
    std::string error;
    ASSERT_TRUE(StartViewer(s, outside_.empty() ? path : name, error)) << error;
  }
  // The keys, then Esc, through the loop; every key is read.
  void Run(const std::vector<ui::Key>& keys) {
    for (ui::Key k : keys) term.Push(k);
    term.Push(ui::Key::Char(ui::chr::Esc));
    viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
    ASSERT_EQ(term.pendingKeys(), 0u);
  }

  testsupport::TempDir dir;
  ui::ScriptedTerminal term;
  Session s{term};

 private:
  std::filesystem::path outside_;
};

// A session of its own for each case of a table: a directory, a scripted
// terminal of 80 x 25, the viewer started on a list, keys through its loop.
struct CaseSession {
  CaseSession() {
    s.swapName = dir / "TmpView.$$$";
    term.whenOut = EscToTheMarksQuestion;
  }
  // Writes `bytes` as `name` and starts the viewer on it; its error, or
  // empty.
  std::string Start(const std::string& bytes, const std::string& name = "list.txt") {
    std::string error;
    if (!StartViewer(s, dir.Write(name, bytes), error) && error.empty()) error = "not started";
    return error;
  }
  // The keys, then Esc, through the loop.
  void Run(const std::vector<ui::Key>& keys) {
    for (ui::Key k : keys) term.Push(k);
    term.Push(ui::Key::Char(ui::chr::Esc));
    viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
  }

  testsupport::TempDir dir;
  ui::ScriptedTerminal term{25, 80};
  Session s{term};
};

class RequestSession : public SessionTest {
 protected:
  void SetUp() override {
    s.settings.Name = "Ivan Petrov";
    s.settings.Address = "2:5020/9999.1";
    s.settings.OwnAddress = fido::ParseAddress(s.settings.Address);
    s.settings.NetMail = netMail;
    std::filesystem::create_directory(netMail);
    s.settings.Attrib = "Pvt Loc FReq";
    s.settings.Picture = "{{F {{D";
    s.settings.BBSList = dir / "zembrik.frq";
    s.settings.Flag = dir / "netmail.flg";
    s.bbs.ToName = "Sysop Name";
    s.bbs.BbsAddressText = "2:5020/1234";
    s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
    s.clock = [] { return base::DateTime{2024, 3, 5, 14, 5, 9, 42}; };
    s.messages = [this](std::string_view l) { shown.emplace_back(l); };
  }
  std::vector<std::string> MessageFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(netMail))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The subject field of message `number`.
  std::string Subject(int number) const {
    const std::string f = testsupport::ReadAll(netMail + std::to_string(number) + ".msg").substr(72, 72);
    return f.substr(0, f.find('\0'));
  }

  const std::string netMail = dir / "netmail/";
  std::vector<std::string> shown;
};

}  // namespace app
