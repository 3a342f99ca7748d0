// The window of this BBS's requests and their states: Enter on a received
// one says where its file is, Del on a waiting one takes it back.
#pragma once
#include <chrono>
#include <optional>
#include <string>

#include "base/clock.h"
#include "config/settings.h"
#include "request/history.h"
#include "ui/terminal.h"
#include "viewer/view.h"

namespace request {

struct RequestsWindow {
  viewer::Viewer v;
  ui::Terminal& terminal;
  History& history;
  const std::string& journalPath;
  const config::Settings& settings;
  const base::Clock& clock;
  std::chrono::milliseconds busyWait;
  std::optional<std::chrono::seconds> staleAfter;  // binkd's kill-old-bsy
};

// One row: the date of the request, the name, the state and its date.
std::string RequestRow(const TrackedRequest& t);

void ShowRequests(RequestsWindow& w);

}  // namespace request
