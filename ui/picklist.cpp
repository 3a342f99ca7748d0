#include "ui/picklist.h"

#include <algorithm>

#include "ui/key.h"

namespace ui {

namespace {

// The scroll hint on the bottom border; the bars become arrows.
constexpr std::string_view kHint = " || for more ";
constexpr std::uint8_t kArrowUp = 0x18, kArrowDown = 0x19;

enum class Move { None, Up, Down, PageUp, PageDown, First, Last, Select, Quit };

Move Decode(Key k) {
  if (k.extended()) {
    switch (k.scan) {
      case scan::Up: return Move::Up;
      case scan::Down: return Move::Down;
      case scan::PgUp: return Move::PageUp;
      case scan::PgDn: return Move::PageDown;
      case scan::Home: return Move::First;
      case scan::End: return Move::Last;
      default: return Move::None;
    }
  }
  switch (k.ch) {
    case chr::CtrlE:
    case chr::CtrlW: return Move::Up;
    case chr::CtrlX:
    case chr::CtrlZ: return Move::Down;
    case chr::CtrlR: return Move::PageUp;
    case chr::CtrlC: return Move::PageDown;
    case chr::Enter: return Move::Select;
    case chr::Esc: return Move::Quit;
    default: return Move::None;
  }
}

// The list's position: the highlighted item and the item on the top row.
struct View {
  int count, rows;
  int current, top = 1;

  int LastTop() const { return std::max(1, count - rows + 1); }
  // Scrolls no more than needed to show the highlight.
  void Follow() {
    if (current < top) top = current;
    if (current > top + rows - 1) top = current - rows + 1;
    top = std::clamp(top, 1, LastTop());
  }
  void Apply(Move m) {
    switch (m) {
      case Move::Up: current = std::max(1, current - 1); break;
      case Move::Down: current = std::min(count, current + 1); break;
      // A page move takes the view and the highlight a page on together,
      // each stopping at its end, so the highlight mostly keeps its row.
      case Move::PageUp:
        current = std::max(1, current - rows);
        top = std::max(1, top - rows);
        break;
      case Move::PageDown:
        current = std::min(count, current + rows);
        top = std::min(LastTop(), top + rows);
        break;
      case Move::First: current = 1; break;
      case Move::Last: current = count; break;
      default: break;
    }
    Follow();
  }
};

// Closes the window on every way out, a key script's end or a signal too.
struct WindowGuard {
  Screen& screen;
  ~WindowGuard() { screen.CloseWindow(); }
};

// Opens the window for `rows` items; the window's corners.
Rect OpenPick(Screen& screen, const PickList& list, int rows) {
  Rect win = list.frame;
  win.y2 = list.frame.y1 + rows + 1;
  WindowLayout shape;
  shape.frame = win;
  if (list.framed) shape.header = std::string(list.header);
  shape.frameAttr = list.colours.frame;
  shape.headerAttr = list.colours.header;
  shape.interiorAttr = list.colours.window;
  screen.OpenWindow(shape);
  if (!list.framed) {
    // No frame: its ring stays blank in the window colour.
    const std::string blanks(static_cast<std::size_t>(win.width()), ' ');
    screen.WriteAt(win.x1, win.y1, blanks, list.colours.window);
    screen.WriteAt(win.x1, win.y2, blanks, list.colours.window);
    for (int y = win.y1 + 1; y < win.y2; ++y) {
      screen.WriteAt(win.x1, y, " ", list.colours.window);
      screen.WriteAt(win.x2, y, " ", list.colours.window);
    }
  }
  return win;
}

// The items on view, and on a frame the hint of more above and below.
void Draw(Screen& screen, const PickList& list, const View& view, Rect win) {
  const int width = std::max(0, win.x2 - win.x1 - 1);
  for (int r = 0; r < view.rows; ++r) {
    const int item = view.top + r;
    std::string text = list.itemText(item);
    text.resize(static_cast<std::size_t>(width), ' ');
    screen.WriteAt(win.x1 + 1, win.y1 + 1 + r, text,
                   item == view.current ? list.colours.highlight : list.colours.window);
  }
  if (!list.framed || view.count <= view.rows) return;
  std::string hint(kHint);
  hint[1] = view.top > 1 ? static_cast<char>(kArrowUp) : ' ';
  hint[2] = view.top + view.rows - 1 < view.count ? static_cast<char>(kArrowDown) : ' ';
  // Ends two columns left of the corner; never over the left corner.
  int start = win.x2 - 1 - static_cast<int>(hint.size());
  if (start <= win.x1) {
    hint.erase(0, static_cast<std::size_t>(win.x1 + 1 - start));
    start = win.x1 + 1;
  }
  screen.WriteAt(start, win.y2, hint, list.colours.frame);
}

// The wheel scrolls three items; a click on an item picks it, a click
// beside the window closes it, one on the frame does nothing.
Move PointerMove(const Pointer& p, View& view, Rect win) {
  if (p.act == Pointer::Act::WheelUp || p.act == Pointer::Act::WheelDown) {
    for (int i = 0; i < 3; ++i) view.Apply(p.act == Pointer::Act::WheelUp ? Move::Up : Move::Down);
    return Move::None;
  }
  const int row = p.row - (win.y1 + 1);
  if (p.col > win.x1 && p.col < win.x2 && row >= 0 && row < view.rows) {
    view.current = view.top + row;
    return Move::Select;
  }
  if (p.col >= win.x1 && p.col <= win.x2 && p.row >= win.y1 && p.row <= win.y2) return Move::None;
  return Move::Quit;
}

// What `key` does; `afterCtrlQ` holds the Ctrl-Q prefix from one key to
// the next.
Move KeyMove(Key key, bool& afterCtrlQ, View& view, Rect win) {
  if (afterCtrlQ) {
    // Only Ctrl-Q Ctrl-R and Ctrl-Q Ctrl-C mean something; any other
    // second key is dropped with the prefix.
    afterCtrlQ = false;
    if (key == Key::Char(chr::CtrlR)) return Move::First;
    if (key == Key::Char(chr::CtrlC)) return Move::Last;
    return Move::None;
  }
  if (key == Key::Char(chr::CtrlQ)) {
    afterCtrlQ = true;
    return Move::None;
  }
  if (key.mouse()) return PointerMove(key.pointer, view, win);
  return Decode(key);
}

}  // namespace

PickCommand PickWindow(Screen& screen, Terminal& terminal, const PickList& list, int& choice) {
  if (list.count <= 0) return PickCommand::Quit;
  if (choice < 1 || choice > list.count) choice = 1;
  View view{list.count, std::clamp(list.frame.y2 - list.frame.y1 - 1, 1, list.count), choice};
  view.Follow();
  Rect win = OpenPick(screen, list, view.rows);
  WindowGuard guard{screen};
  if (list.place)
    screen.OnResize({[&](int rows, int columns) {
                       Rect f = list.place(rows, columns);
                       view.rows = std::clamp(f.y2 - f.y1 - 1, 1, list.count);
                       f.y2 = f.y1 + view.rows + 1;
                       return f;
                     },
                     [&] {
                       const Rect in = screen.Interior();
                       win = Rect{in.x1 - 1, in.y1 - 1, in.x2 + 1, in.y2 + 1};
                       view.Follow();
                       Draw(screen, list, view, win);
                     }});
  bool afterCtrlQ = false;
  for (;;) {
    Draw(screen, list, view, win);
    const Key key = terminal.ReadKey(screen);
    if (list.deletes && !afterCtrlQ && key == Key::Ext(scan::Del)) {
      choice = view.current;
      return PickCommand::Delete;
    }
    const Move m = KeyMove(key, afterCtrlQ, view, win);
    if (m == Move::Select || m == Move::Quit) {
      choice = view.current;
      return m == Move::Select ? PickCommand::Select : PickCommand::Quit;
    }
    view.Apply(m);
  }
}

Rect ListFrame(int count) {
  Rect frame{3, 2, 77, 24};
  if (count <= 20) {
    frame.y1 = 11 - count / 2;
    frame.y2 = 13 + count / 2;
  }
  return frame;
}

PickColours ListColours(const Palette& p) {
  return PickColours{p.TextAttr, p.FrameAttr, p.HeaderAttr, p.HeaderAttr};
}

}  // namespace ui
