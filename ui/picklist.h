// A pick list: items in a framed window, one per row, scrolled with the
// keys, ended with Enter (Select) or Esc (Quit).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace ui {

struct PickColours {
  std::uint8_t window = 0x1B;  // item rows
  std::uint8_t frame = 0x30;
  std::uint8_t header = 0x30;
  std::uint8_t highlight = 0x30;  // the highlighted item
};

enum class PickCommand { Select, Quit, Delete };

// What a pick list shows.
struct PickList {
  std::function<std::string(int)> itemText;  // 1-based, asked each time an item is drawn
  int count = 0;
  Rect frame;  // the window's corners; its bottom row is shrunk to the items
  bool framed = true;
  PickColours colours;
  std::string_view header;
  bool deletes = false;  // Del ends it too (Delete)
  // The frame at a new size of the screen; without it the window keeps
  // its place.
  std::function<Rect(int rows, int columns)> place = {};
};

// The program's own pick lists (the request list, an archive's files):
// the frame (3, 2)-(77, 24), about row 12 for 20 items or fewer, and the
// palette's text, frame and header colours (the header's for the
// highlighted item).
Rect ListFrame(int count);
PickColours ListColours(const Palette& p);

// `choice` is the highlighted item in and out (0 or beyond the count
// starts at 1). The window is removed before returning.
PickCommand PickWindow(Screen& screen, Terminal& terminal, const PickList& list, int& choice);

}  // namespace ui
