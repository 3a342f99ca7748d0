/*
 * Turns pointer events into the same line steps the arrow keys make, so the limits of LineUp and
 * LineDown hold for the mouse too. Space must be bound before BindMouse runs, since its command is
 * looked up just once.
 */
#include "app/mouse.h"

#include "viewer/layout.h"
#include "viewer/view.h"

namespace app {

void BindMouse(viewer::KeyTable& t, Session& s) {
  const viewer::Command* space = t.Find(ui::Key::Char(ui::chr::Space));
  // Copied, so the handler keeps no pointer into the table. It is empty if Space is unbound, and a
  // double click then only moves the cursor.
  const viewer::Command mark = space ? *space : viewer::Command();
  t.BindMouse([&s, mark](const ui::Pointer& p) {
    using Act = ui::Pointer::Act;
    viewer::Viewer v = s.viewer();
    if (p.act == Act::WheelUp || p.act == Act::WheelDown) {
      for (int i = 0; i < 3; ++i) (p.act == Act::WheelUp ? viewer::LineUp : viewer::LineDown)(v);
      return viewer::After::Continue;
    }
    const int row = viewer::MainLayoutOf(s.screen).TextRowAt(p.col, p.row);
    if (p.act != Act::Press || row < 1 || row > s.view.PageRows ||
        s.view.TopLine + row - 1 > s.view.LineCount)
      return viewer::After::Continue;
    while (s.view.CursorRow != row) {
      const int before = s.view.CurrentLine();
      (s.view.CursorRow < row ? viewer::LineDown : viewer::LineUp)(v);
      // A step that changes nothing would repeat without end.
      if (s.view.CurrentLine() == before) break;
    }
    if (p.clicks == 2 && mark) return mark();
    return viewer::After::Continue;
  });
}

}  // namespace app
