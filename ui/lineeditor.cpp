#include "ui/lineeditor.h"

#include "ui/words.h"

#include <algorithm>

#include "ui/key.h"

namespace ui {

namespace {

// WordStar-style control keys of the editor.
constexpr std::uint8_t kCtrlA = 0x01, kCtrlD = 0x04, kCtrlF = 0x06, kCtrlG = 0x07,
                       kCtrlL = 0x0C, kCtrlP = 0x10, kCtrlQ = 0x11, kCtrlR = 0x12,
                       kCtrlS = 0x13, kCtrlT = 0x14, kCtrlX = 0x18, kCtrlY = 0x19,
                       kCtrlBackspace = 0x7F;

enum class Edit {
  None, Left, Right, Home, End, WordLeft, WordRight, Backspace, Delete, DeleteWord,
  DeleteToEnd, DeleteToStart, Clear, Restore, ToggleInsert, Literal, PrefixQ, Accept,
  Cancel, Type
};

Edit Decode(Key k) {
  if (k.extended()) {
    switch (k.scan) {
      case scan::Left: return Edit::Left;
      case scan::Right: return Edit::Right;
      case scan::Home: return Edit::Home;
      case scan::End: return Edit::End;
      case scan::CtrlLeft: return Edit::WordLeft;
      case scan::CtrlRight: return Edit::WordRight;
      case scan::Del: return Edit::Delete;
      case scan::CtrlEnd: return Edit::DeleteToEnd;
      case scan::CtrlHome: return Edit::DeleteToStart;
      case scan::Ins: return Edit::ToggleInsert;
      default: return Edit::None;
    }
  }
  switch (k.ch) {
    case kCtrlS: return Edit::Left;
    case kCtrlD: return Edit::Right;
    case kCtrlA: return Edit::WordLeft;
    case kCtrlF: return Edit::WordRight;
    case chr::Backspace:
    case kCtrlBackspace: return Edit::Backspace;
    case kCtrlG: return Edit::Delete;
    case kCtrlT: return Edit::DeleteWord;
    case kCtrlX:
    case kCtrlY: return Edit::Clear;
    case kCtrlR: return Edit::Restore;
    case kCtrlP: return Edit::Literal;
    case kCtrlQ: return Edit::PrefixQ;
    case chr::Enter: return Edit::Accept;
    case chr::Esc: return Edit::Cancel;
    default: return k.ch >= chr::Space ? Edit::Type : Edit::None;
  }
}

// The key after Ctrl-Q: its letter in either case, or the letter's control
// code, as WordStar takes both.
Edit DecodeAfterQ(Key k) {
  if (k.extended()) return Edit::None;
  std::uint8_t c = k.ch;
  if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 1);
  switch (c) {
    case kCtrlS: return Edit::Home;
    case kCtrlD: return Edit::End;
    case kCtrlY: return Edit::DeleteToEnd;
    case kCtrlL: return Edit::Restore;
    default: return Edit::None;
  }
}

std::string Trimmed(const std::string& t) {
  const std::size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

struct Line {
  std::string text;
  std::size_t pos = 0;     // the cursor: before text[pos], or after the end
  std::size_t offset = 0;  // the first character shown
  bool insert = true;
};

// Keeps the cursor inside the field; the cell after the text counts, so a
// text scrolls only once it is longer than the width minus one.
void Follow(Line& l, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  const std::size_t most = l.text.size() + 1 > w ? l.text.size() + 1 - w : 0;
  l.offset = std::min(l.offset, most);
  if (l.pos < l.offset) l.offset = l.pos;
  if (l.pos >= l.offset + w) l.offset = l.pos - w + 1;
}

void Draw(Screen& screen, const LineEditorField& field, const std::string& text,
          std::size_t offset) {
  for (int i = 0; i < field.width; ++i) {
    const std::size_t at = offset + static_cast<std::size_t>(i);
    Cell cell{' ', field.attr};
    if (at < text.size()) {
      cell.ch = static_cast<std::uint8_t>(text[at]);
      if (cell.ch < chr::Space) cell.attr = field.controlAttr;
    }
    if (screen.Contains(field.col + i, field.row)) screen.at(field.col + i, field.row) = cell;
  }
}

void Type(Line& l, std::uint8_t c, std::size_t maxLength) {
  if (!l.insert && l.pos < l.text.size()) {
    l.text[l.pos++] = static_cast<char>(c);
  } else if (l.text.size() < maxLength) {
    l.text.insert(l.pos++, 1, static_cast<char>(c));
  }
}

void Apply(Line& l, Edit e, const std::string& start) {
  std::string& t = l.text;
  switch (e) {
    case Edit::Left: if (l.pos > 0) --l.pos; break;
    case Edit::Right: if (l.pos < t.size()) ++l.pos; break;
    case Edit::Home: l.pos = 0; break;
    case Edit::End: l.pos = t.size(); break;
    case Edit::WordLeft: l.pos = WordLeft(t, l.pos); break;
    case Edit::WordRight: l.pos = WordRight(t, l.pos); break;
    case Edit::Backspace:
      if (l.pos > 0) t.erase(--l.pos, 1);
      break;
    case Edit::Delete:
      if (l.pos < t.size()) t.erase(l.pos, 1);
      break;
    case Edit::DeleteWord: t.erase(l.pos, WordRight(t, l.pos) - l.pos); break;
    case Edit::DeleteToEnd: t.erase(l.pos); break;
    case Edit::DeleteToStart:
      t.erase(0, l.pos);
      l.pos = 0;
      break;
    case Edit::Clear:
      t.clear();
      l.pos = 0;
      break;
    case Edit::Restore:
      t = start;
      l.pos = t.size();
      break;
    case Edit::ToggleInsert: l.insert = !l.insert; break;
    default: break;
  }
}

// Hides the cursor on every way out, a key script's end or a signal too.
struct CursorGuard {
  Screen& screen;
  ~CursorGuard() { screen.cursor.visible = false; }
};

}  // namespace

EditExit EditLine(Screen& screen, Terminal& terminal, const LineEditorField& field,
                  std::string& text) {
  // A text longer than the cap is edited cut; Esc still gives back all of it.
  const std::string start = text.substr(0, std::min(text.size(), field.maxLength));
  Line line{start, start.size()};
  CursorGuard guard{screen};
  bool first = true, afterQ = false, literal = false;

  for (;;) {
    Follow(line, field.width);
    Draw(screen, field, line.text, line.offset);
    screen.cursor = Screen::Cursor{field.col + static_cast<int>(line.pos - line.offset), field.row,
                                   true};
    const Key key = terminal.ReadKey(screen);

    // A key that does nothing (an unknown key, an unknown second key of
    // Ctrl-Q, an extended key after Ctrl-P) leaves the first-key state too.
    Edit e;
    if (literal) {
      literal = false;
      e = key.extended() ? Edit::None : Edit::Type;
    } else if (afterQ) {
      afterQ = false;
      e = DecodeAfterQ(key);
    } else {
      e = Decode(key);
    }
    if (e == Edit::None) continue;
    if (e == Edit::PrefixQ) {
      afterQ = true;
      continue;
    }
    if (e == Edit::Literal) {
      literal = true;
      continue;
    }
    if (e == Edit::Type) {
      if (first) {
        line.text.clear();
        line.pos = 0;
      }
      first = false;
      Type(line, key.ch, field.maxLength);
      continue;
    }
    first = false;
    if (e == Edit::Accept || e == Edit::Cancel) {
      if (e == Edit::Accept) text = Trimmed(line.text);
      Draw(screen, field, text, 0);
      return e == Edit::Accept ? EditExit::Accepted : EditExit::Cancelled;
    }
    Apply(line, e, start);
  }
}

}  // namespace ui
