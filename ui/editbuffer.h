// One line of text being edited, as the line editor and the entry form
// both edit it: the text, the cursor, the first character shown in a field
// narrower than the text, insert or overwrite mode, and the word moves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/screen.h"

namespace ui {

// The start of the word before `p`; words are separated by blanks.
std::size_t WordLeft(const std::string& t, std::size_t p);
// The start of the next word, or the end of the text.
std::size_t WordRight(const std::string& t, std::size_t p);

struct EditBuffer {
  std::string text;
  std::size_t pos = 0;     // the cursor: before text[pos], or after the end
  std::size_t offset = 0;  // the first character shown
  bool insert = true;

  void Left() {
    if (pos > 0) --pos;
  }
  void Right() {
    if (pos < text.size()) ++pos;
  }
  void Home() { pos = 0; }
  void End() { pos = text.size(); }
  void WordLeft() { pos = ui::WordLeft(text, pos); }
  void WordRight() { pos = ui::WordRight(text, pos); }
  void ToggleInsert() { insert = !insert; }

  void Backspace();
  void Delete();
  void DeleteWord();  // from the cursor to the start of the next word
  void DeleteToEnd();
  void DeleteToStart();
  void Clear();
  // The whole text replaced, the cursor after it.
  void Replace(std::string t);
  // A typed character: over the one at the cursor in overwrite mode, else
  // inserted while the text is shorter than `capacity`.
  void Type(char c, std::size_t capacity);

  // Keeps the cursor inside a field `width` cells wide; the cell after the
  // text counts, so a text scrolls only once it is longer than the width
  // minus one.
  void Follow(int width);
};

// Hides the cursor on every way out of an editor, a key script's end or a
// signal too.
struct CursorGuard {
  Screen& screen;
  ~CursorGuard() { screen.cursor.visible = false; }
};

// `width` cells of `text` from its character `offset` on, at (col, row),
// blanks after its end; control characters in `controlAttr`.
void DrawField(Screen& screen, int row, int col, int width, std::string_view text, std::size_t offset,
               std::uint8_t attr, std::uint8_t controlAttr);

}  // namespace ui
