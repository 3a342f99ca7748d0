// The request dialog: the request line and the BBS's address, name and
// line speed in one form; Done with a request line creates the request.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "config/settings.h"
#include "fido/nodelist.h"
#include "ui/key.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/terminal.h"
#include "viewer/reading/nodelistfile.h"

namespace request {

struct DialogContext {
  ui::Screen& screen;
  ui::Terminal& terminal;
  const ui::Palette& palette;
  const config::Settings& settings;
  config::CurrentBbs& bbs;
  std::string& requestLine;
  std::function<void()> createRequest;
  // Done with a blank request line: says that nothing was requested.
  std::function<void()> nothingTyped = {};
  // With nodelists: a line saying what the nodelist knows of the address,
  // and kFindKey to look a BBS up by part of its name.
  const viewer::Nodelists* nodelists = nullptr;
  fido::ByteFold fold{};  // case folding of the code page in force
  // Marked files we have already, asked only if the BBS's copy is newer;
  // with any, a line says so and kInFullKey turns `*askInFull` over.
  std::size_t updates = 0;
  bool* askInFull = nullptr;
};

inline constexpr std::uint8_t kInFullKey = ui::scan::F3;
// The dialog's line for `count` files we have.
std::string UpdateLine(std::size_t count, bool inFull);

inline constexpr std::uint8_t kFindKey = ui::scan::F2;
// What the nodelist says of an address, for the dialog's line.
std::string NodelistLine(const viewer::Nodelists& n, const fido::FidoAddress& a);

void RequestDialog(DialogContext& d);

}  // namespace request
