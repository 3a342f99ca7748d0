// A session ready to write requests: settings, a NetMail directory, a
// fixed clock, the text-file messages collected.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/session.h"
#include "app/startup.h"
#include "fido/address.h"
#include "tests/support/tempdir.h"
#include "ui/scripted_terminal.h"
#include "viewer/keyloop.h"

namespace app {

// File entries F1.ZIP .. Fn.ZIP with a counter and a description.
inline std::string Entries(int n) {
  std::string s;
  // With n = 2 this gives "F1.ZIP 100 [0] d1" and "F2.ZIP 200 [0] d2", each ended by CR LF; n = 0
  // gives an empty list.
  for (int i = 1; i <= n; ++i) s += "F" + std::to_string(i) + ".ZIP " + std::to_string(i * 100) + " [0] d" + std::to_string(i) + "\r\n";
  return s;
}

class RequestSession : public testing::Test {
 protected:
  void SetUp() override {
    s.swapName = dir / "TmpView.$$$";
    s.settings.Name = "Ivan Petrov";
    s.settings.Address = "2:5020/9999.1";
    s.settings.OwnAddress = fido::ParseAddress(s.settings.Address);
    s.settings.NetMail = netMail;
    // MessageFiles() iterates over this directory and would throw if it did not exist, even when a
    // test expects no messages.
    std::filesystem::create_directory(netMail);
    s.settings.Attrib = "Pvt Loc FReq";
    s.settings.Picture = "{{F {{D";
    s.settings.BBSList = dir / "zembrik.frq";
    s.settings.Flag = dir / "netmail.flg";
    s.bbs.ToName = "Sysop Name";
    s.bbs.BbsAddressText = "2:5020/1234";
    s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
    // Each reading is the same moment, 14:05:09 on 5 March 2024, so output that holds the time can
    // be compared exactly.
    s.clock = [] { return base::DateTime{2024, 3, 5, 14, 5, 9, 42}; };
    s.messages = [this](std::string_view l) { shown.emplace_back(l); };
  }
  void Start(const std::string& bytes) {
    std::string error;
    // A failed ASSERT leaves only Start(), not the test that called it.
    ASSERT_TRUE(StartViewer(s, dir.Write("list.txt", bytes), error)) << error;
  }
  // The keys, then Esc, through the loop.
  void Run(const std::vector<ui::Key>& keys) {
    for (ui::Key k : keys) term.Push(k);
    term.Push(ui::Key::Char(0x1B));
    viewer::KeyLoop(term, s.screen, BuildKeyTable(s));
    // A key left over means the loop ended before it reached the closing Esc.
    ASSERT_EQ(term.pendingKeys(), 0u);
  }
  std::vector<std::string> MessageFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(netMail)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; the sort is by text, so "10.msg" comes before "2.msg".
    std::sort(names.begin(), names.end());
    return names;
  }
  // The subject field of message `number`.
  std::string Subject(int number) const {
    // The subject follows two 36-byte name fields, hence offset 72; a file shorter than that makes
    // substr throw.
    const std::string f = testsupport::ReadAll(netMail + std::to_string(number) + ".msg").substr(72, 72);
    return f.substr(0, f.find('\0'));
  }

  testsupport::TempDir dir;
  const std::string netMail = dir / "netmail/";
  ui::ScriptedTerminal term;
  // Declared after `term`, whose reference it takes.
  Session s{term};
  std::vector<std::string> shown;
};

}  // namespace app
