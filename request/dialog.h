// The request dialog: the request line and the BBS's address, name and
// line speed in one form; Done with a request line creates the request.
#pragma once
#include <functional>
#include <string>

#include "config/settings.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace request {

struct DialogContext {
  ui::Screen& screen;
  ui::Terminal& terminal;
  const ui::Palette& palette;
  const config::Settings& settings;
  config::CurrentBbs& bbs;
  std::string& requestLine;
  std::function<void()> createRequest;
};

void RequestDialog(DialogContext& d);

}  // namespace request
