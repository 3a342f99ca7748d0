#include "viewer/help.h"

#include "viewer/popup.h"

namespace viewer {

void ShowHelp(Viewer& v, ui::Terminal& terminal, std::string_view version,
              const std::vector<std::string>& rows) {
  std::string header = " Version ";
  header += version;
  header += " & only bug ";
  const ui::Palette& p = v.palette;
  OpenPopup(v.screen,
            ui::WindowLayout{ui::Rect{16, 3, 65, 23}, header, p.FrameAttr, p.HeaderAttr, p.TextAttr});
  for (std::size_t i = 0; i < rows.size() && i < 19; ++i)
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
