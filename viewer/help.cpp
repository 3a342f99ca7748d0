#include "viewer/help.h"

#include "base/text.h"
#include "viewer/popup.h"

namespace viewer {

namespace {

// Where the keys of a row begin: after the title, then every 12 columns
// but the third, which follows 10 after the second.
constexpr std::size_t kKeyColumns[] = {18, 30, 40};

// A Ctrl with a letter keeps its word, with a named key it is a caret.
std::string OneKey(std::string_view name) {
  std::string out;
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash + 1 == name.size()) return std::string(name);
  const std::string_view mod = name.substr(0, dash), rest = name.substr(dash + 1);
  out = mod == "Ctrl" && rest.size() > 1 ? "^" : std::string(mod);
  return out += rest;
}

}  // namespace

std::string HelpKeyName(std::string_view name) {
  const std::size_t blank = name.find(' ');
  std::string out(1, '<');
  out.append(OneKey(name.substr(0, blank))).push_back('>');
  if (blank != std::string_view::npos) out.append(name.substr(blank + 1));
  return out;
}

std::string HelpRow(std::string_view title, const std::vector<std::string>& keys, std::string_view tail) {
  std::string row(title);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A key wider than its column pushes the next one on, a blank between.
    const std::size_t column = i < std::size(kKeyColumns) ? kKeyColumns[i] : 0;
    row = base::PaddedTo(row, row.size() < column ? column : row.size() + 1);
    row += keys[i];
  }
  row += tail;
  return base::PaddedTo(row, static_cast<std::size_t>(kHelpWidth));
}

void ShowHelp(Viewer& v, ui::Terminal& terminal, std::string_view version,
              const std::vector<std::string>& rows) {
  std::string header = " Version ";
  header += version;
  header += " & only bug ";
  const ui::Palette& p = v.palette;
  // The frame around the rows, from column 16 and row 3.
  const ui::Rect frame{16, 3, 16 + kHelpWidth + 1, 3 + kHelpRows + 1};
  OpenPopup(v.screen, ui::WindowLayout{frame, header, p.FrameAttr, p.HeaderAttr, p.TextAttr});
  for (std::size_t i = 0; i < rows.size() && i < static_cast<std::size_t>(kHelpRows); ++i)
    v.screen.WriteInWindow(1, static_cast<int>(i) + 1, rows[i], p.TextAttr);
  // The key that closes the window is not a command.
  struct Closer {
    ui::Screen& s;
    ~Closer() { s.CloseWindow(); }
  } closer{v.screen};
  // Any key or a click closes it; the wheel does not.
  for (;;) {
    const ui::Key k = terminal.ReadKey(v.screen);
    if (!k.mouse() || k.pointer.act == ui::Pointer::Act::Press) break;
  }
}

}  // namespace viewer
