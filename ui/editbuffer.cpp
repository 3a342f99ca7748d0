/*
 * Edits one line of text through a cursor position that the operations keep between 0 and the
 * text's length, and paints the part of it a field shows. The edits and moves leave `offset`
 * alone, so Follow must run after them and before DrawField, or the cursor can fall outside the
 * cells drawn.
 */
#include "ui/editbuffer.h"

#include <algorithm>
#include <utility>

#include "ui/key.h"

namespace ui {

std::size_t WordLeft(const std::string& t, std::size_t p) {
  while (p > 0 && t[p - 1] == ' ') --p;
  while (p > 0 && t[p - 1] != ' ') --p;
  return p;
}

std::size_t WordRight(const std::string& t, std::size_t p) {
  while (p < t.size() && t[p] != ' ') ++p;
  while (p < t.size() && t[p] == ' ') ++p;
  return p;
}

void EditBuffer::Backspace() {
  if (pos > 0) text.erase(--pos, 1);
}

void EditBuffer::Delete() {
  if (pos < text.size()) text.erase(pos, 1);
}

void EditBuffer::DeleteWord() { text.erase(pos, ui::WordRight(text, pos) - pos); }

void EditBuffer::DeleteToEnd() { text.erase(pos); }

void EditBuffer::DeleteToStart() {
  text.erase(0, pos);
  pos = 0;
}

void EditBuffer::Clear() {
  text.clear();
  pos = 0;
}

void EditBuffer::Replace(std::string t) {
  text = std::move(t);
  pos = text.size();
}

void EditBuffer::Type(char c, std::size_t capacity) {
  if (!insert && pos < text.size()) {
    text[pos++] = c;
  } else if (text.size() < capacity) {
    text.insert(pos++, 1, c);
  }
}

void EditBuffer::Follow(int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  // The largest useful offset: a text of 12 in a field of 10 gives 3, which leaves the last cell
  // for a cursor after the end. Once text is deleted, this bound pulls a scrolled field back.
  const std::size_t most = text.size() + 1 > w ? text.size() + 1 - w : 0;
  offset = std::min(offset, most);
  if (pos < offset) offset = pos;
  if (pos >= offset + w) offset = pos - w + 1;
}

void DrawField(Screen& screen, int row, int col, int width, std::string_view text, std::size_t offset,
               std::uint8_t attr, std::uint8_t controlAttr) {
  for (int i = 0; i < width; ++i) {
    const std::size_t at = offset + static_cast<std::size_t>(i);
    Cell cell{' ', attr};
    if (at < text.size()) {
      cell.ch = static_cast<std::uint8_t>(text[at]);
      if (cell.ch < chr::Space) cell.attr = controlAttr;
    }
    if (screen.Contains(col + i, row)) screen.at(col + i, row) = cell;
  }
}

}  // namespace ui
