/*
 * Edits one line of text in a loop that scrolls and redraws the field, waits for a key and acts on
 * it. Each key becomes an Edit, through Decode or, after Ctrl-Q, DecodeAfterQ; the loop handles
 * prefixes, typing and the two exits itself and passes the rest to Apply. The work is done on an
 * EditBuffer, so the caller's string changes only on accept. The flags afterQ and literal carry a
 * prefix over to the next key.
 */
#include "ui/lineeditor.h"

#include <algorithm>

#include "ui/editbuffer.h"
#include "ui/key.h"

namespace ui {

namespace {

enum class Edit {
  None,
  Left,
  Right,
  Home,
  End,
  WordLeft,
  WordRight,
  Backspace,
  Delete,
  DeleteWord,
  DeleteToEnd,
  DeleteToStart,
  Clear,
  Restore,
  ToggleInsert,
  Literal,
  PrefixQ,
  Accept,
  Cancel,
  Type
};

// A character without a case of its own is typed if it is Space or above, bytes beyond ASCII
// included; other control codes do nothing.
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
    case chr::CtrlS: return Edit::Left;
    case chr::CtrlD: return Edit::Right;
    case chr::CtrlA: return Edit::WordLeft;
    case chr::CtrlF: return Edit::WordRight;
    case chr::Backspace:
    case chr::CtrlBackspace: return Edit::Backspace;
    case chr::CtrlG: return Edit::Delete;
    case chr::CtrlT: return Edit::DeleteWord;
    case chr::CtrlX:
    case chr::CtrlY: return Edit::Clear;
    case chr::CtrlR: return Edit::Restore;
    case chr::CtrlP: return Edit::Literal;
    case chr::CtrlQ: return Edit::PrefixQ;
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
  // Letters fold onto the codes 1 to 26, so 's', 'S' and Ctrl-S all become 19 and meet in one
  // case.
  if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 1);
  switch (c) {
    case chr::CtrlS: return Edit::Home;
    case chr::CtrlD: return Edit::End;
    case chr::CtrlY: return Edit::DeleteToEnd;
    case chr::CtrlL: return Edit::Restore;
    default: return Edit::None;
  }
}

// Only spaces are cut. "  ab " has its first other character at 2 and its last at 3, so two
// characters are kept; a text all of spaces gives an empty one.
std::string Trimmed(const std::string& t) {
  const std::size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

// Carries out the edits that need nothing but the buffer. `start` serves Restore and is the text
// already cut to the cap.
void Apply(EditBuffer& b, Edit e, const std::string& start) {
  switch (e) {
    case Edit::Left: b.Left(); break;
    case Edit::Right: b.Right(); break;
    case Edit::Home: b.Home(); break;
    case Edit::End: b.End(); break;
    case Edit::WordLeft: b.WordLeft(); break;
    case Edit::WordRight: b.WordRight(); break;
    case Edit::Backspace: b.Backspace(); break;
    case Edit::Delete: b.Delete(); break;
    case Edit::DeleteWord: b.DeleteWord(); break;
    case Edit::DeleteToEnd: b.DeleteToEnd(); break;
    case Edit::DeleteToStart: b.DeleteToStart(); break;
    case Edit::Clear: b.Clear(); break;
    case Edit::Restore: b.Replace(start); break;
    case Edit::ToggleInsert: b.ToggleInsert(); break;
    default: break;
  }
}

}  // namespace

EditExit EditLine(Screen& screen, Terminal& terminal, const LineEditorField& field, std::string& text) {
  // A text longer than the cap is edited cut; Esc still gives back all of it.
  const std::string start = text.substr(0, std::min(text.size(), field.maxLength));
  EditBuffer line;
  line.Replace(start);
  CursorGuard guard{screen};
  // While `first` holds, a typed character replaces the old text; a cursor move or other edit
  // clears it, so the old text is kept and changed.
  bool first = true, afterQ = false, literal = false;

  for (;;) {
    line.Follow(field.width);
    DrawField(screen, field.row, field.col, field.width, line.text, line.offset, field.attr,
              field.controlAttr);
    // `pos` counts from the start of the text, `offset` is the first character shown: pos 70 with
    // offset 10 in a field at column 5 gives column 65.
    screen.cursor = Screen::Cursor{field.col + static_cast<int>(line.pos - line.offset), field.row, true};
    const Key key = terminal.ReadKey(screen);

    // A key that does nothing (an unknown key, an unknown second key of
    // Ctrl-Q, an extended key after Ctrl-P) leaves the first-key state too.
    if (field.complete && !literal && !afterQ && key == Key::Char(chr::Tab)) {
      // A completed text is kept: the next character typed does not clear it.
      first = false;
      std::string completed = field.complete(line.text);
      // Cut before the comparison, so a completion that adds only characters beyond the cap counts
      // as no change and rings the bell.
      if (completed.size() > field.maxLength) completed.resize(field.maxLength);
      if (completed == line.text) terminal.Bell();
      line.Replace(std::move(completed));
      continue;
    }
    Edit e;
    // After Ctrl-P the key bypasses Decode, so Esc or Enter goes into the text as a character
    // instead of ending the edit.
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
    // Prefixes leave `first` alone: Ctrl-P and a character, as the first keys, still replace the
    // old text.
    if (e == Edit::PrefixQ) {
      afterQ = true;
      continue;
    }
    if (e == Edit::Literal) {
      literal = true;
      continue;
    }
    if (e == Edit::Type) {
      if (first) line.Clear();
      first = false;
      line.Type(static_cast<char>(key.ch), field.maxLength);
      continue;
    }
    first = false;
    if (e == Edit::Accept || e == Edit::Cancel) {
      if (e == Edit::Accept) text = Trimmed(line.text);
      // The last draw shows what the caller now holds, from its start: the trimmed text, or on
      // cancel the original.
      DrawField(screen, field.row, field.col, field.width, text, 0, field.attr, field.controlAttr);
      return e == Edit::Accept ? EditExit::Accepted : EditExit::Cancelled;
    }
    Apply(line, e, start);
  }
}

}  // namespace ui
