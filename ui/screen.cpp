/*
 * Keeps a grid of character cells and a stack of windows drawn straight into it. Opening a window
 * saves the cells it will cover and closing puts them back, so windows close in the reverse order
 * of opening. Resize uses the same saved cells to take the whole stack down and build it up again
 * at the new size. Columns and rows count from 1, and text written to a window is placed within
 * the interior of the top one, or on the whole screen when none is open. The animation callbacks
 * receive the screen between steps.
 */
#include "ui/screen.h"

#include <algorithm>

namespace ui {

Screen::Screen(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows) * columns) {}

// Stops at the first cell off the screen, so the result can be shorter than `count`.
std::string Screen::TextAt(int col, int row, int count) const {
  std::string s;
  for (int c = col; c < col + count && Contains(c, row); ++c) s.push_back(static_cast<char>(at(c, row).ch));
  return s;
}

// Clips and never wraps: "abcd" at column -1 leaves "cd" from column 1.
void Screen::WriteAt(int col, int row, std::string_view text, std::uint8_t attr) {
  if (row < 1 || row > rows_) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > columns_) break;
    if (c < 1) continue;
    at(c, row) = Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

// A rectangle whose right edge is left of its left one, such as the interior of a frame two
// columns wide, fills nothing.
void Screen::Fill(const Rect& r, Cell cell) {
  for (int y = std::max(1, r.y1); y <= std::min(rows_, r.y2); ++y)
    for (int x = std::max(1, r.x1); x <= std::min(columns_, r.x2); ++x) at(x, y) = cell;
}

// Cells off the screen are stored as default ones, so the result has an entry for each cell of
// `r`, row by row, as Restore expects.
std::vector<Cell> Screen::Save(const Rect& r) const {
  std::vector<Cell> v;
  v.reserve(static_cast<std::size_t>(r.width()) * r.height());
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) v.push_back(Contains(x, y) ? at(x, y) : Cell{});
  return v;
}

// `i` advances over cells off the screen too, to stay in step with Save. `r` may lie elsewhere
// than the saved rectangle but must have its size.
void Screen::Restore(const Rect& r, const std::vector<Cell>& cells) {
  std::size_t i = 0;
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x, ++i)
      if (Contains(x, y)) at(x, y) = cells[i];
}

// All or nothing: on 80 columns a frame ending at column 78 can have a shadow, one ending at 79
// cannot.
bool Screen::HasShadow(const Rect& f) const { return shadows && f.x2 + 2 <= columns_ && f.y2 < rows_; }

namespace {
// What a window covers: its frame, and its shadow's two columns and row.
Rect WithShadow(Rect f, bool shadow) {
  if (shadow) {
    f.x2 += 2;
    f.y2 += 1;
  }
  return f;
}
}  // namespace

void Screen::DrawFrame(const Rect& r, const WindowLayout& layout, bool withHeader) {
  Fill(Rect{r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1}, Cell{' ', layout.interiorAttr});
  const std::uint8_t fa = layout.frameAttr;
  for (int x = r.x1 + 1; x < r.x2; ++x) {
    if (Contains(x, r.y1)) at(x, r.y1) = Cell{kFrame[1], fa};
    if (Contains(x, r.y2)) at(x, r.y2) = Cell{kFrame[1], fa};
  }
  for (int y = r.y1 + 1; y < r.y2; ++y) {
    if (Contains(r.x1, y)) at(r.x1, y) = Cell{kFrame[3], fa};
    if (Contains(r.x2, y)) at(r.x2, y) = Cell{kFrame[3], fa};
  }
  if (Contains(r.x1, r.y1)) at(r.x1, r.y1) = Cell{kFrame[0], fa};
  if (Contains(r.x2, r.y1)) at(r.x2, r.y1) = Cell{kFrame[2], fa};
  if (Contains(r.x1, r.y2)) at(r.x1, r.y2) = Cell{kFrame[4], fa};
  if (Contains(r.x2, r.y2)) at(r.x2, r.y2) = Cell{kFrame[5], fa};
  if (withHeader && !layout.header.empty()) {
    std::string h = layout.header;
    const int room = std::max(0, r.width() - 2);
    if (static_cast<int>(h.size()) > room) h.resize(room);
    // The header leaves both corners free. An odd cell goes to the right: 5 characters in a width
    // of 20 start 7 columns in, with 8 after them.
    const int start = r.x1 + (r.width() - static_cast<int>(h.size())) / 2;
    WriteAt(start, r.y1, h, layout.headerAttr);
  }
}

// Changes attributes only, so the characters beneath stay readable. It starts one row below the
// frame's top and two columns in from its left.
void Screen::DrawShadow(const Rect& r) {
  for (int y = r.y1 + 1; y <= r.y2; ++y)
    for (int x = r.x2 + 1; x <= r.x2 + 2; ++x)
      if (Contains(x, y)) at(x, y).attr = shadowAttr;
  for (int x = r.x1 + 2; x <= r.x2 + 2; ++x)
    if (Contains(x, r.y2 + 1)) at(x, r.y2 + 1).attr = shadowAttr;
}

// The frame of step k of n, grown from the centre of `full`.
static Rect StepRect(const Rect& full, int k, int n) {
  // At k = n this is `full` itself. Columns 1 to 9 have centre 5, so step 1 of 2 spans 3 to 7.
  const int cx = (full.x1 + full.x2) / 2, cy = (full.y1 + full.y2) / 2;
  Rect r;
  r.x1 = cx - (cx - full.x1) * k / n;
  r.x2 = cx + 1 + (full.x2 - cx - 1) * k / n;
  r.y1 = cy - (cy - full.y1) * k / n;
  r.y2 = cy + 1 + (full.y2 - cy - 1) * k / n;
  // At least two cells each way where `full` has them, and never beyond `full`: Animate restores
  // only the cells saved for the window.
  r.x2 = std::min(std::max(r.x2, r.x1 + 1), full.x2);
  r.y2 = std::min(std::max(r.y2, r.y1 + 1), full.y2);
  return r;
}

void Screen::Animate(const Window& w, bool opening) {
  if (!explode || !animationStep) return;
  const Rect& f = w.layout.frame;
  // A few steps are enough to be seen and keep opening quick.
  const int n = w.steps > 0 ? w.steps : std::max(2, f.height() / 4);
  // Step n, the full frame, is not drawn here; a height of 24 gives n = 6 and five steps. Each
  // step first restores what lay beneath, or a shrinking frame would leave the larger one's edges
  // behind.
  for (int i = 1; i < n; ++i) {
    const int k = opening ? i : n - i;
    Restore(w.saved, w.beneath);
    DrawFrame(StepRect(f, k, n), w.layout, false);
    animationStep(*this);
  }
}

void Screen::OpenWindow(const WindowLayout& layout, int steps) {
  Window w;
  w.layout = layout;
  w.steps = steps;
  const Rect& f = layout.frame;
  const bool shadow = HasShadow(f);
  w.saved = WithShadow(f, shadow);
  // Must come before any drawing, as closing can bring back only what is kept here, the shadow's
  // cells included.
  w.beneath = Save(w.saved);
  Animate(w, true);
  DrawFrame(f, layout, true);
  if (shadow) DrawShadow(f);
  windows_.push_back(std::move(w));
}

void Screen::CloseWindow() { CloseWindow(nullptr); }

void Screen::CloseWindow(const std::function<void()>& work) {
  if (windows_.empty()) {
    if (work) work();
    return;
  }
  Window w = std::move(windows_.back());
  // Popped before the animation, so a callback that asks for Interior gets the window below.
  windows_.pop_back();
  Animate(w, false);
  Restore(w.saved, w.beneath);
  if (explode && animationStep) {
    // With both animation and busyStep, `work` is handed over in place of the final step;
    // otherwise it runs here once the window is gone.
    if (work && busyStep) {
      busyStep(*this, work);
      return;
    }
    animationStep(*this);
  }
  if (work) work();
}

// `r` moved up and left as far as it must to be on a screen of `rows` x
// `columns`, never past its top left corner.
static Rect Fitted(Rect r, int rows, int columns) {
  // Columns 70 to 85 on 80 move by 5 to 65 to 80; 3 to 90 can move only by 2, to 1 to 88, and keep
  // their size.
  const int dx = std::min(std::max(0, r.x2 - columns), r.x1 - 1);
  const int dy = std::min(std::max(0, r.y2 - rows), r.y1 - 1);
  return Rect{r.x1 - dx, r.y1 - dy, r.x2 - dx, r.y2 - dy};
}

// Applies to the top window, so call it after OpenWindow; with no window open it does nothing.
void Screen::OnResize(Relayout r) {
  if (!windows_.empty()) windows_.back().relayout = std::move(r);
}

void Screen::Resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  ++resizes_;
  // The stack taken down, each window's own cells kept, to the screen
  // beneath every window.
  std::vector<Window> stack = std::move(windows_);
  windows_.clear();
  std::vector<std::vector<Cell>> own(stack.size());
  // From the top down: a window's cells are whole only once those above it are gone.
  for (std::size_t i = stack.size(); i-- > 0;) {
    own[i] = Save(stack[i].layout.frame);
    Restore(stack[i].saved, stack[i].beneath);
  }
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * columns);
  // at() still reads by the old size here, while the index into `cells` uses the new one, so rows_
  // and columns_ change only after the copy.
  for (int y = 1; y <= std::min(rows, rows_); ++y)
    for (int x = 1; x <= std::min(columns, columns_); ++x)
      cells[static_cast<std::size_t>(y - 1) * columns + (x - 1)] = at(x, y);
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
  const Cursor before = cursor;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    Window w = std::move(stack[i]);
    const Rect old = w.layout.frame;
    const Rect f = w.relayout.place ? w.relayout.place(rows, columns) : Fitted(old, rows, columns);
    w.layout.frame = f;
    const bool shadow = HasShadow(f);
    w.saved = WithShadow(f, shadow);
    w.beneath = Save(w.saved);
    // A window of unchanged size without a redraw gets its old contents back at the new place; any
    // other starts with an empty interior.
    if (!w.relayout.redraw && f.width() == old.width() && f.height() == old.height()) Restore(f, own[i]);
    else DrawFrame(f, w.layout, true);
    if (shadow) DrawShadow(f);
    // Tested against the cursor's old place, so where windows overlap the topmost one holding it
    // decides.
    if (before.col >= old.x1 && before.col <= old.x2 && before.row >= old.y1 && before.row <= old.y2) {
      cursor.col = before.col + f.x1 - old.x1;
      cursor.row = before.row + f.y1 - old.y1;
    }
    // Pushed before its redraw, which can then use Interior, and redrawn before the next window
    // saves what lies beneath it.
    windows_.push_back(std::move(w));
    if (windows_.back().relayout.redraw) windows_.back().relayout.redraw();
  }
  cursor.col = std::clamp(cursor.col, 1, columns_);
  cursor.row = std::clamp(cursor.row, 1, rows_);
}

Rect Screen::Interior() const {
  if (windows_.empty()) return Rect{1, 1, columns_, rows_};
  const Rect& f = windows_.back().layout.frame;
  return Rect{f.x1 + 1, f.y1 + 1, f.x2 - 1, f.y2 - 1};
}

std::uint8_t Screen::InteriorAttr() const {
  return windows_.empty() ? 0x07 : windows_.back().layout.interiorAttr;
}

// `col` and `row` count from the interior's top left cell. Clipped to the screen as well, since a
// window can reach past it after a resize.
void Screen::WriteInWindow(int col, int row, std::string_view text, std::uint8_t attr) {
  const Rect in = Interior();
  if (row < 1 || row > in.height() || col > in.width()) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c > in.width()) break;
    if (c < 1) continue;
    if (Contains(in.x1 + c - 1, in.y1 + row - 1))
      at(in.x1 + c - 1, in.y1 + row - 1) = Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

// Also sends WriteLine back to the top left.
void Screen::ClearWindow() {
  Fill(Interior(), Cell{' ', InteriorAttr()});
  if (windows_.empty()) {
    baseTextCol_ = baseTextRow_ = 1;
  } else {
    windows_.back().textCol = windows_.back().textRow = 1;
  }
}

void Screen::ScrollUp() {
  const Rect in = Interior();
  for (int y = in.y1; y < in.y2; ++y)
    for (int x = in.x1; x <= in.x2; ++x) at(x, y) = at(x, y + 1);
  Fill(Rect{in.x1, in.y2, in.x2, in.y2}, Cell{' ', InteriorAttr()});
}

// Works from the bottom up so that each row is read before it is overwritten; from the top down,
// the first row would be copied into all of them.
void Screen::ScrollDown() {
  const Rect in = Interior();
  for (int y = in.y2; y > in.y1; --y)
    for (int x = in.x1; x <= in.x2; ++x) at(x, y) = at(x, y - 1);
  Fill(Rect{in.x1, in.y1, in.x2, in.y1}, Cell{' ', InteriorAttr()});
}

void Screen::WriteLine(std::string_view text) {
  // Each window has its own position, so WriteLine goes on where it was once a window above has
  // closed.
  int& col = windows_.empty() ? baseTextCol_ : windows_.back().textCol;
  int& row = windows_.empty() ? baseTextRow_ : windows_.back().textRow;
  const Rect in = Interior();
  const std::uint8_t attr = InteriorAttr();
  // The window scrolls only when a line needs the row below its last.
  auto newLine = [&] {
    col = 1;
    ++row;
  };
  auto ensureRow = [&] {
    if (row > in.height()) {
      ScrollUp();
      row = in.height();
    }
  };
  for (char ch : text) {
    // Wraps only when another character comes: 10 characters in a width of 10 take one row, 11
    // take two.
    if (col > in.width()) newLine();
    ensureRow();
    at(in.x1 + col - 1, in.y1 + row - 1) = Cell{static_cast<std::uint8_t>(ch), attr};
    ++col;
  }
  // An empty text never enters the loop, so its row is made here; without this, blank lines at the
  // bottom would not scroll.
  if (text.empty()) ensureRow();
  newLine();
}

}  // namespace ui
