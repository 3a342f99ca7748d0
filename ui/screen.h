// The PC text screen in memory: cells of one byte and one attribute, a
// stack of framed windows with the current one on top, and the cursor.
// Everything the program draws goes here; a terminal only shows it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(Cell, Cell) = default;
};

// Corners, 1-based and inclusive.
struct Rect {
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The six frame bytes: ╒ ═ ╕ │ ╘ ╛.
inline constexpr std::uint8_t kFrame[6] = {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE};

struct WindowLayout {
  Rect frame;          // the window including its frame
  std::string header;  // centred in the top frame row
  std::uint8_t frameAttr = 0x30;
  std::uint8_t headerAttr = 0x30;
  std::uint8_t interiorAttr = 0x1B;
};

// What a window does at a new size of the screen.
struct Relayout {
  // Where it goes; without it the window keeps its place, moved up and
  // left only as far as it must.
  std::function<Rect(int rows, int columns)> place;
  // Draws the interior again; without it the window's cells are kept.
  std::function<void()> redraw;
};

class Screen {
 public:
  Screen(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const Cell& at(int col, int row) const { return cells_[Index(col, row)]; }
  Cell& at(int col, int row) { return cells_[Index(col, row)]; }
  bool Contains(int col, int row) const { return col >= 1 && col <= columns_ && row >= 1 && row <= rows_; }
  // The text of `count` cells from (col, row), for tests and messages.
  std::string TextAt(int col, int row, int count) const;

  // How the current window is laid out again at a new size.
  void OnResize(Relayout r);
  // Takes a new size: each window is laid out again in its order (see
  // Relayout), the cursor moved with the window it is in.
  void Resize(int rows, int columns);
  int resizes() const { return resizes_; }

  // Absolute write; cut at the screen's edge; the cursor does not move.
  void WriteAt(int col, int row, std::string_view text, std::uint8_t attr);

  // --- windows ---
  // Window-layer settings, valid for windows opened after them.
  bool shadows = true;
  std::uint8_t shadowAttr = 0x07;
  bool explode = true;
  // Called after each step of the opening and closing animation (the
  // terminal shows the screen and waits); none in tests.
  std::function<void(const Screen&)> animationStep;
  // The last step of a closing that has work to follow: shows the screen
  // and does the work in the step's pause. Without it the work follows the
  // step.
  std::function<void(const Screen&, const std::function<void()>& work)> busyStep;

  // Opens a window over what is on the screen, which is kept and put back
  // by CloseWindow. The new window becomes the current one; its interior
  // is cleared and the text cursor goes to its top left.
  // `steps` sets the animation's steps (0: by the window's height).
  void OpenWindow(const WindowLayout& layout, int steps = 0);
  void CloseWindow();
  // Closes the current window and then does `work`, which changes nothing
  // on the screen: in the pause of the closing's last step, if there is one.
  void CloseWindow(const std::function<void()>& work);
  int windowCount() const { return static_cast<int>(windows_.size()); }
  bool HasShadow(const Rect& frame) const;

  // The current window's interior (the whole screen with no window).
  Rect Interior() const;
  std::uint8_t InteriorAttr() const;

  // Writes relative to the interior of the current window, cut at its
  // right edge; the cursor does not move.
  void WriteInWindow(int col, int row, std::string_view text, std::uint8_t attr);
  void ClearWindow();  // blanks in the interior attribute
  void ScrollUp();     // interior one row up; the bottom row is blanked
  void ScrollDown();   // interior one row down; the top row is blanked

  // Console-style output at the text cursor of the current window: the
  // text in the interior attribute, then a new line (scrolling at the
  // bottom).
  void WriteLine(std::string_view text);

  // The hardware cursor, 1-based screen position.
  struct Cursor {
    int col = 1, row = 1;
    bool visible = false;
  };
  Cursor cursor;

 private:
  struct Window {
    WindowLayout layout;
    Rect saved;  // the cells kept: window plus shadow
    std::vector<Cell> beneath;
    int textCol = 1, textRow = 1;  // console cursor, relative to the interior
    int steps = 0;
    Relayout relayout;
  };

  std::size_t Index(int col, int row) const {
    return static_cast<std::size_t>(row - 1) * columns_ + (col - 1);
  }
  void DrawFrame(const Rect& r, const WindowLayout& layout, bool withHeader);
  void DrawShadow(const Rect& r);
  void Fill(const Rect& r, Cell c);
  std::vector<Cell> Save(const Rect& r) const;
  void Restore(const Rect& r, const std::vector<Cell>& cells);
  void Animate(const Window& w, bool opening);

  int rows_, columns_;
  int resizes_ = 0;
  std::vector<Cell> cells_;
  std::vector<Window> windows_;
  int baseTextCol_ = 1, baseTextRow_ = 1;  // console cursor with no window
};

}  // namespace ui
