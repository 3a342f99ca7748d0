#include "ui/picklist.h"

#include <algorithm>

#include "ui/key.h"

namespace ui {

namespace {

// WordStar-style control keys of the list.
constexpr std::uint8_t kCtrlC = 0x03, kCtrlE = 0x05, kCtrlQ = 0x11, kCtrlR = 0x12,
                       kCtrlW = 0x17, kCtrlX = 0x18, kCtrlZ = 0x1A;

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
    case kCtrlE:
    case kCtrlW: return Move::Up;
    case kCtrlX:
    case kCtrlZ: return Move::Down;
    case kCtrlR: return Move::PageUp;
    case kCtrlC: return Move::PageDown;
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

}  // namespace

PickCommand PickWindow(Screen& screen, Terminal& terminal,
                       const std::function<std::string(int)>& itemText, int count, Rect frame,
                       bool framed, const PickColours& colours, std::string_view header,
                       int& choice, bool deletes) {
  if (count <= 0) return PickCommand::Quit;
  if (choice < 1 || choice > count) choice = 1;

  View view{count, std::clamp(frame.y2 - frame.y1 - 1, 1, count), choice};
  view.Follow();

  Rect win = frame;
  win.y2 = frame.y1 + view.rows + 1;
  const int width = std::max(0, win.x2 - win.x1 - 1);
  const bool scrolls = count > view.rows;

  WindowLayout shape;
  shape.frame = win;
  if (framed) shape.header = std::string(header);
  shape.frameAttr = colours.frame;
  shape.headerAttr = colours.header;
  shape.interiorAttr = colours.window;
  screen.OpenWindow(shape);
  WindowGuard guard{screen};
  if (!framed) {
    // No frame: its ring stays blank in the window colour.
    const std::string blanks(static_cast<std::size_t>(win.width()), ' ');
    screen.WriteAt(win.x1, win.y1, blanks, colours.window);
    screen.WriteAt(win.x1, win.y2, blanks, colours.window);
    for (int y = win.y1 + 1; y < win.y2; ++y) {
      screen.WriteAt(win.x1, y, " ", colours.window);
      screen.WriteAt(win.x2, y, " ", colours.window);
    }
  }

  auto draw = [&] {
    for (int r = 0; r < view.rows; ++r) {
      const int item = view.top + r;
      std::string text = itemText(item);
      text.resize(static_cast<std::size_t>(width), ' ');
      screen.WriteAt(win.x1 + 1, win.y1 + 1 + r, text,
                     item == view.current ? colours.highlight : colours.window);
    }
    if (framed && scrolls) {
      std::string hint(kHint);
      hint[1] = view.top > 1 ? static_cast<char>(kArrowUp) : ' ';
      hint[2] = view.top + view.rows - 1 < count ? static_cast<char>(kArrowDown) : ' ';
      // Ends two columns left of the corner; never over the left corner.
      int start = win.x2 - 1 - static_cast<int>(hint.size());
      if (start <= win.x1) {
        hint.erase(0, static_cast<std::size_t>(win.x1 + 1 - start));
        start = win.x1 + 1;
      }
      screen.WriteAt(start, win.y2, hint, colours.frame);
    }
  };

  PickCommand result = PickCommand::Quit;
  bool afterCtrlQ = false;
  for (;;) {
    draw();
    const Key key = terminal.ReadKey(screen);
    Move m;
    if (afterCtrlQ) {
      // Only Ctrl-Q Ctrl-R and Ctrl-Q Ctrl-C mean something; any other
      // second key is dropped with the prefix.
      afterCtrlQ = false;
      m = key == Key::Char(kCtrlR) ? Move::First
          : key == Key::Char(kCtrlC) ? Move::Last
                                     : Move::None;
    } else if (key == Key::Char(kCtrlQ)) {
      afterCtrlQ = true;
      continue;
    } else if (key.mouse()) {
      // The wheel scrolls three items; a click on an item picks it, a
      // click beside the window closes it.
      const Pointer& p = key.pointer;
      if (p.act == Pointer::Act::WheelUp || p.act == Pointer::Act::WheelDown) {
        for (int i = 0; i < 3; ++i) view.Apply(p.act == Pointer::Act::WheelUp ? Move::Up : Move::Down);
        continue;
      }
      const int row = p.row - (win.y1 + 1);
      if (p.col > win.x1 && p.col < win.x2 && row >= 0 && row < view.rows) {
        view.current = view.top + row;
        m = Move::Select;
      } else if (p.col >= win.x1 && p.col <= win.x2 && p.row >= win.y1 && p.row <= win.y2) {
        continue;  // on the frame
      } else {
        m = Move::Quit;
      }
    } else if (deletes && key == Key::Ext(scan::Del)) {
      result = PickCommand::Delete;
      break;
    } else {
      m = Decode(key);
    }
    if (m == Move::Select || m == Move::Quit) {
      result = m == Move::Select ? PickCommand::Select : PickCommand::Quit;
      break;
    }
    view.Apply(m);
  }
  choice = view.current;
  return result;
}

}  // namespace ui
