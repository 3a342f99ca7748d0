// The one-line editor: a text edited in place at a fixed place of the
// screen, accepted with Enter or cancelled with Esc.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ui/screen.h"
#include "ui/terminal.h"

namespace ui {

struct LineEditorField {
  int row = 1, col = 1;             // screen position of the field
  int width = 68;                   // cells drawn
  std::size_t maxLength = 67;       // characters beyond are refused
  std::uint8_t attr = 0x1B;         // the text
  std::uint8_t controlAttr = 0x03;  // control characters in the text
  // Tab: the text completed (a file name, say); none: Tab is a character.
  std::function<std::string(const std::string&)> complete = {};
};

enum class EditExit { Accepted, Cancelled };

// Starts with `text` shown and the cursor after it, in insert mode. A
// first key that is a character clears the old text. Enter accepts (blanks
// trimmed from both ends); Esc restores the text it started with. The
// cursor is shown only while editing.
EditExit EditLine(Screen& screen, Terminal& terminal, const LineEditorField& layout, std::string& text);

}  // namespace ui
