// What a request is made from, for the tests of the transports: the
// viewed lines in a store, the BBS, the settings, the queue, the request
// log, the lines shown and a clock that stands still.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "config/settings.h"
#include "config/textfile.h"
#include "fido/address.h"
#include "fido/message.h"
#include "request/run.h"
#include "tests/support/viewer_parts.h"
#include "viewer/reading/linestore.h"

namespace request {

inline const std::string kQueued(1, '\xFF'), kRequested(1, '\xFE');

class RequestTest : public testing::Test, protected testsupport::ViewerParts {
 protected:
  // The settings every request needs; the rest is for each test's own SetUp.
  void SetUp() override {
    ASSERT_NE(store, nullptr);
    settings.Name = "Test Operator";
    settings.Attrib = "Pvt Loc FReq";
  }

  // The lines of the viewed file.
  void Lines(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      viewer::WriteStoredLine(*store, static_cast<int>(i + 1), lines[i]);
    view.LineCount = static_cast<int>(lines.size());
  }
  // Lines queued as marking leaves them, in this order.
  void Queue(const std::vector<int>& numbers) {
    for (int n : numbers) {
      viewer::WriteStoredLine(*store, n, kQueued + Stored(n));
      list.Append(static_cast<std::uint16_t>(n));
    }
  }
  std::string Stored(int n) { return viewer::ReadStoredLine(*store, n); }

  void Create() {
    RequestContext c{settings, viewer(),    list,     requestLine, log,     sink,
                     clock,    "1.08/Test", &serials, terminal,    busyWait};
    c.journalPath = journalPath;
    c.ourCopy = ourCopy;
    CreateRequest(c);
  }

  config::Settings settings;
  RequestList list;
  std::string requestLine;
  config::NamedTextFile log;
  std::vector<std::string> shown;
  config::MessageSink sink = [this](std::string_view l) { shown.emplace_back(l); };
  base::DateTime now{2024, 3, 5, 7, 8, 9, 42};
  base::Clock clock = [this] { return now; };
  fido::SerialCounter serials;  // the run's
  ui::Terminal* terminal = nullptr;
  std::chrono::milliseconds busyWait = std::chrono::seconds(5);
  std::string journalPath;                                // empty: none kept
  std::function<std::int64_t(std::string_view)> ourCopy;  // null: all in full
};

}  // namespace request
