#include "ui/entryform.h"

#include "ui/words.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ui/key.h"

namespace ui {

namespace {

// WordStar-style control keys of the form.
constexpr std::uint8_t kCtrlD = 0x04, kCtrlE = 0x05, kCtrlK = 0x0B, kCtrlQ = 0x11,
                       kCtrlX = 0x18, kCtrlBackspace = 0x7F;

enum class Act {
  None, Next, Previous, Done, Quit, PageUp, PageDown, PrefixK, Left, Right, WordLeft,
  WordRight, Home, End, ToggleInsert, Delete, Backspace, Type
};

Act Decode(Key k) {
  if (k.extended()) {
    switch (k.scan) {
      case scan::Down: return Act::Next;
      case scan::Up:
      case scan::ShiftTab: return Act::Previous;
      case scan::PgUp: return Act::PageUp;
      case scan::PgDn: return Act::PageDown;
      case scan::Left: return Act::Left;
      case scan::Right: return Act::Right;
      case scan::CtrlLeft: return Act::WordLeft;
      case scan::CtrlRight: return Act::WordRight;
      case scan::Home: return Act::Home;
      case scan::End: return Act::End;
      case scan::Ins: return Act::ToggleInsert;
      case scan::Del: return Act::Delete;
      default: return Act::None;
    }
  }
  switch (k.ch) {
    case chr::Enter:
    case chr::Tab:
    case kCtrlX: return Act::Next;
    case kCtrlE: return Act::Previous;
    case chr::CtrlEnter: return Act::Done;
    case kCtrlK: return Act::PrefixK;
    case chr::Esc: return Act::Quit;
    case chr::Backspace:
    case kCtrlBackspace: return Act::Backspace;
    default: return k.ch >= chr::Space ? Act::Type : Act::None;
  }
}

// The key after Ctrl-K: D or Q, as a letter in either case or as its
// control code; anything else is dropped with the prefix.
Act DecodeAfterK(Key k) {
  if (k.extended()) return Act::None;
  switch (k.ch) {
    case kCtrlD: case 'D': case 'd':
    case kCtrlQ: case 'Q': case 'q': return Act::Done;
    default: return Act::None;
  }
}

// A field of digits as a 16-bit value; none when empty or too large.
bool ReadNumber(std::string_view t, long& value) {
  if (t.empty()) return false;
  value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > 0xFFFF) return false;
  }
  return true;
}

void DrawCells(Screen& screen, int row, int col, int width, std::string_view text,
               std::size_t offset, std::uint8_t attr) {
  for (int i = 0; i < width; ++i) {
    const std::size_t at = offset + static_cast<std::size_t>(i);
    const std::uint8_t ch = at < text.size() ? static_cast<std::uint8_t>(text[at]) : ' ';
    if (screen.Contains(col + i, row)) screen.at(col + i, row) = Cell{ch, attr};
  }
}

// Hides the cursor on every way out, a key script's end or a signal too.
struct CursorGuard {
  Screen& screen;
  ~CursorGuard() { screen.cursor.visible = false; }
};

}  // namespace

void EntryForm::AddText(std::string prompt, int promptRow, int promptCol, std::string picture,
                        int fieldRow, int fieldCol, int width, std::string& variable) {
  Field f{std::move(prompt), promptRow, promptCol, std::move(picture), fieldRow, fieldCol,
          std::max(width, 0), 0};
  if (f.picture.empty()) f.picture.assign(static_cast<std::size_t>(f.width), 'X');
  f.capacity = f.picture.size();
  f.text = &variable;
  fields_.push_back(std::move(f));
}

void EntryForm::AddNumber(std::string prompt, int promptRow, int promptCol, std::string picture,
                          int fieldRow, int fieldCol, long low, long high,
                          std::uint16_t& variable) {
  const int width = static_cast<int>(picture.size());
  Field f{std::move(prompt), promptRow, promptCol, std::move(picture), fieldRow, fieldCol,
          width, static_cast<std::size_t>(width)};
  f.number = &variable;
  f.low = low;
  f.high = high;
  fields_.push_back(std::move(f));
}

FormExit EntryForm::Run(Screen& screen, Terminal& terminal) {
  // A number is shown as its digits from the field's left edge.
  auto shown = [](const Field& f) {
    std::string s = f.text ? *f.text : std::to_string(*f.number);
    if (s.size() > f.capacity) s.resize(f.capacity);
    return s;
  };

  for (Field& f : fields_)
    if (f.text && f.text->size() > f.capacity) f.text->resize(f.capacity);
  for (const Field& f : fields_) {
    screen.WriteAt(f.promptCol, f.promptRow, f.prompt, colours_.prompt);
    DrawCells(screen, f.row, f.col, f.width, shown(f), 0, colours_.field);
  }
  CursorGuard guard{screen};
  if (fields_.empty()) screen.cursor.visible = false;

  // The field being edited: its text, the cursor and the first character
  // shown. The variable is written only when the field is left.
  std::size_t current = 0, pos = 0, offset = 0;
  std::string edit;
  bool insert = true, afterK = false;

  // The cursor stops on the last position of a full field, so a field
  // that holds its whole capacity never scrolls.
  auto lastPos = [&](const Field& f) {
    return std::min(edit.size(), f.capacity > 0 ? f.capacity - 1 : 0);
  };
  auto enter = [&](std::size_t i) {
    current = i;
    edit = shown(fields_[i]);
    pos = lastPos(fields_[i]);
    offset = 0;
  };
  // Stores the field into its variable, unless a number field's value is
  // refused: then the error tone, and the cursor stays.
  auto leave = [&]() {
    Field& f = fields_[current];
    if (f.number) {
      long value = 0;
      if (!ReadNumber(edit, value) || value < f.low || value > f.high) {
        terminal.Bell();
        return false;
      }
      *f.number = static_cast<std::uint16_t>(value);
    } else {
      *f.text = edit;
    }
    DrawCells(screen, f.row, f.col, f.width, shown(f), 0, colours_.field);
    return true;
  };
  if (!fields_.empty()) enter(0);

  for (;;) {
    if (!fields_.empty()) {
      const Field& f = fields_[current];
      pos = std::min(pos, lastPos(f));
      const std::size_t w = static_cast<std::size_t>(std::max(f.width, 1));
      const std::size_t most = edit.size() + 1 > w ? edit.size() + 1 - w : 0;
      offset = std::min(offset, most);
      if (pos < offset) offset = pos;
      if (pos >= offset + w) offset = pos - w + 1;
      DrawCells(screen, f.row, f.col, f.width, edit, offset, colours_.edit);
      screen.cursor = Screen::Cursor{f.col + static_cast<int>(pos - offset), f.row, true};
    }
    const Key key = terminal.ReadKey(screen);
    const Act act = afterK ? DecodeAfterK(key) : Decode(key);
    afterK = false;

    if (act == Act::PrefixK) {
      afterK = true;
      continue;
    }
    if (act == Act::Quit) {
      if (!fields_.empty()) {
        const Field& f = fields_[current];
        DrawCells(screen, f.row, f.col, f.width, shown(f), 0, colours_.field);
      }
      return FormExit::Quit;
    }
    if (act == Act::Done || act == Act::PageUp || act == Act::PageDown) {
      if (!fields_.empty() && !leave()) continue;
      return act == Act::Done ? FormExit::Done
             : act == Act::PageUp ? FormExit::PageUp
                                  : FormExit::PageDown;
    }
    if (fields_.empty()) continue;

    const Field& f = fields_[current];
    switch (act) {
      case Act::Next:
        if (current + 1 < fields_.size() && leave()) enter(current + 1);
        break;
      case Act::Previous:
        if (current > 0 && leave()) enter(current - 1);
        break;
      case Act::Left: if (pos > 0) --pos; break;
      case Act::Right: if (pos < edit.size()) ++pos; break;
      case Act::WordLeft: pos = WordLeft(edit, pos); break;
      case Act::WordRight: pos = WordRight(edit, pos); break;
      case Act::Home: pos = 0; break;
      case Act::End: pos = edit.size(); break;
      case Act::ToggleInsert: insert = !insert; break;
      case Act::Delete:
        if (pos < edit.size()) edit.erase(pos, 1);
        break;
      case Act::Backspace:
        if (pos > 0) edit.erase(--pos, 1);
        break;
      case Act::Type: {
        const char c = static_cast<char>(key.ch);
        if (f.number && (c < '0' || c > '9')) break;
        if (!insert && pos < edit.size()) {
          edit[pos++] = c;
        } else if (edit.size() < f.capacity) {
          edit.insert(pos++, 1, c);
        }
        break;
      }
      default: break;
    }
  }
}

}  // namespace ui
