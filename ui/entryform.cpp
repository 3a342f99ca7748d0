/*
 * Turns keys into commands and applies them to one field of a form at a time. Entering a field
 * copies its variable into the edit buffer; leaving it checks the buffer, stores it back, redraws
 * the field and calls the store callback. The loop in Run shows the current field, reads a key,
 * offers it to the hot keys, then decodes it and either ends the form or edits. The form keeps
 * pointers to the caller's variables, so these must outlive its runs.
 */
#include "ui/entryform.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "ui/editbuffer.h"
#include "ui/key.h"

namespace ui {

namespace {

enum class Act {
  None,
  Next,
  Previous,
  Done,
  Quit,
  PageUp,
  PageDown,
  PrefixK,
  Left,
  Right,
  WordLeft,
  WordRight,
  Home,
  End,
  ToggleInsert,
  Delete,
  Backspace,
  Type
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
    case chr::CtrlX: return Act::Next;
    case chr::CtrlE: return Act::Previous;
    case chr::CtrlEnter: return Act::Done;
    case chr::CtrlK: return Act::PrefixK;
    case chr::Esc: return Act::Quit;
    case chr::Backspace:
    // 0x7F lies above Space, so without its own case Ctrl-Backspace would be typed as a character.
    case chr::CtrlBackspace: return Act::Backspace;
    default: return k.ch >= chr::Space ? Act::Type : Act::None;
  }
}

// The key after Ctrl-K: D or Q, as a letter in either case or as its
// control code; anything else is dropped with the prefix.
Act DecodeAfterK(Key k) {
  if (k.extended()) return Act::None;
  switch (k.ch) {
    case chr::CtrlD:
    case 'D':
    case 'd':
    case chr::CtrlQ:
    case 'Q':
    case 'q': return Act::Done;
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
    // Checked after each digit, so `value` stays below 655360 and cannot overflow a long however
    // many digits follow: 65535 passes, 65536 is refused at its last digit.
    if (value > 0xFFFF) return false;
  }
  return true;
}

}  // namespace

void EntryForm::AddText(std::string prompt, int promptRow, int promptCol, std::string picture, int fieldRow,
                        int fieldCol, int width, std::string& variable) {
  Field f{std::move(prompt), promptRow, promptCol,          std::move(picture),
          fieldRow,          fieldCol,  std::max(width, 0), 0};
  if (f.picture.empty()) f.picture.assign(static_cast<std::size_t>(f.width), 'X');
  f.capacity = f.picture.size();
  f.text = &variable;
  fields_.push_back(std::move(f));
}

void EntryForm::AddNumber(std::string prompt, int promptRow, int promptCol, std::string picture, int fieldRow,
                          int fieldCol, long low, long high, std::uint16_t& variable) {
  // Taken before the picture is moved into the field, which may leave it empty.
  const int width = static_cast<int>(picture.size());
  Field f{std::move(prompt), promptRow, promptCol, std::move(picture),
          fieldRow,          fieldCol,  width,     static_cast<std::size_t>(width)};
  f.number = &variable;
  f.low = low;
  f.high = high;
  fields_.push_back(std::move(f));
}

void EntryForm::OnKey(Key key, std::function<void()> action) {
  hotKeys_.push_back(HotKey{key, std::move(action)});
}

void EntryForm::OnStore(std::function<void()> stored) { stored_ = std::move(stored); }

// One run of the form: the field being edited and its buffer. A field's
// variable is written only when the field is left.
class EntryForm::Editor {
 public:
  Editor(EntryForm& form, Screen& screen, Terminal& terminal)
      : fields_(form.fields_),
        colours_(form.colours_),
        hotKeys_(form.hotKeys_),
        stored_(form.stored_),
        screen_(screen),
        terminal_(terminal) {}

  FormExit Run() {
    for (Field& f : fields_)
      if (f.text && f.text->size() > f.capacity) f.text->resize(f.capacity);
    for (const Field& f : fields_) {
      screen_.WriteAt(f.promptCol, f.promptRow, f.prompt, colours_.prompt);
      DrawLeft(f);
    }
    CursorGuard guard{screen_};
    if (fields_.empty()) screen_.cursor.visible = false;
    if (!fields_.empty()) Enter(0);

    bool afterK = false;
    for (;;) {
      if (!fields_.empty()) Show();
      const Key key = terminal_.ReadKey(screen_);
      // After Ctrl-K the hot keys are skipped, so the second key of the pair cannot trigger one; a
      // hot key bound to Ctrl-K itself wins over the prefix.
      if (!afterK && RunHotKey(key)) continue;
      const Act act = afterK ? DecodeAfterK(key) : Decode(key);
      // The prefix lasts for one key: DecodeAfterK does not return PrefixK, so a second Ctrl-K
      // clears it.
      afterK = act == Act::PrefixK;
      if (afterK) continue;
      if (act == Act::Quit) {
        // The field is drawn from its variable again, so what was typed since it was entered is
        // dropped; fields left earlier keep their stored values.
        if (!fields_.empty()) DrawLeft(fields_[current_]);
        return FormExit::Quit;
      }
      if (act == Act::Done || act == Act::PageUp || act == Act::PageDown) {
        if (!fields_.empty() && !Leave()) continue;
        return act == Act::Done ? FormExit::Done : act == Act::PageUp ? FormExit::PageUp : FormExit::PageDown;
      }
      if (!fields_.empty()) Edit(act, key);
    }
  }

 private:
  // The key counts as used even when the field refuses to be left, so it is not typed into the
  // field; only the first binding of a key runs.
  bool RunHotKey(Key key) {
    for (const HotKey& h : hotKeys_) {
      if (h.key != key) continue;
      if (fields_.empty() || Leave()) {
        h.action();
        for (const Field& f : fields_) DrawLeft(f);
        // The action may have changed the variable, so the buffer is loaded afresh; otherwise
        // leaving the field would write the old text over the change.
        if (!fields_.empty()) Enter(current_);
      }
      return true;
    }
    return false;
  }

  // A number is shown as its digits from the field's left edge.
  static std::string Shown(const Field& f) {
    std::string s = f.text ? *f.text : std::to_string(*f.number);
    if (s.size() > f.capacity) s.resize(f.capacity);
    return s;
  }

  // A field not being edited: its variable, in the field colour.
  void DrawLeft(const Field& f) {
    DrawField(screen_, f.row, f.col, f.width, Shown(f), 0, colours_.field, colours_.field);
  }

  // The cursor stops on the last position of a full field, so a field
  // that holds its whole capacity never scrolls.
  std::size_t LastPos(const Field& f) const {
    // With capacity 5, "HI" gives 2 and "HELLO" gives 4, not 5; capacity 0 gives 0 instead of
    // wrapping below zero.
    return std::min(buffer_.text.size(), f.capacity > 0 ? f.capacity - 1 : 0);
  }

  // Insert mode stays as it was in the field before.
  void Enter(std::size_t i) {
    current_ = i;
    buffer_.text = Shown(fields_[i]);
    buffer_.pos = LastPos(fields_[i]);
    buffer_.offset = 0;
  }

  // Stores the field into its variable, unless a number field's value is
  // refused: then the error tone, and the cursor stays.
  bool Leave() {
    Field& f = fields_[current_];
    if (f.number) {
      long value = 0;
      if (!ReadNumber(buffer_.text, value) || value < f.low || value > f.high) {
        terminal_.Bell();
        return false;
      }
      *f.number = static_cast<std::uint16_t>(value);
    } else {
      *f.text = buffer_.text;
    }
    // DrawLeft reads the variable, so it must follow the store. The callback comes last and sees
    // the new value, and the next field is loaded only after it.
    DrawLeft(f);
    if (stored_) stored_();
    return true;
  }

  void Show() {
    const Field& f = fields_[current_];
    // A character typed over the last position moves the cursor past it; the clamp brings it back
    // before Follow, which would otherwise scroll a full field.
    buffer_.pos = std::min(buffer_.pos, LastPos(f));
    buffer_.Follow(f.width);
    DrawField(screen_, f.row, f.col, f.width, buffer_.text, buffer_.offset, colours_.edit, colours_.edit);
    screen_.cursor = Screen::Cursor{f.col + static_cast<int>(buffer_.pos - buffer_.offset), f.row, true};
  }

  void Edit(Act act, Key key) {
    const Field& f = fields_[current_];
    switch (act) {
      case Act::Next:
        // Leave runs only when there is a field to go to: Enter on the last field neither checks
        // nor stores it.
        if (current_ + 1 < fields_.size() && Leave()) Enter(current_ + 1);
        break;
      case Act::Previous:
        if (current_ > 0 && Leave()) Enter(current_ - 1);
        break;
      case Act::Left: buffer_.Left(); break;
      case Act::Right: buffer_.Right(); break;
      case Act::WordLeft: buffer_.WordLeft(); break;
      case Act::WordRight: buffer_.WordRight(); break;
      case Act::Home: buffer_.Home(); break;
      case Act::End: buffer_.End(); break;
      case Act::ToggleInsert: buffer_.ToggleInsert(); break;
      case Act::Delete: buffer_.Delete(); break;
      case Act::Backspace: buffer_.Backspace(); break;
      case Act::Type: {
        const char c = static_cast<char>(key.ch);
        // Other characters are dropped without a tone. The range is checked only on leaving, since
        // a half-typed number may still be outside it.
        if (f.number && (c < '0' || c > '9')) break;
        buffer_.Type(c, f.capacity);
        break;
      }
      default: break;
    }
  }

  std::vector<Field>& fields_;
  const EntryColours& colours_;
  const std::vector<HotKey>& hotKeys_;
  const std::function<void()>& stored_;
  Screen& screen_;
  Terminal& terminal_;
  std::size_t current_ = 0;
  EditBuffer buffer_;
};

// A new Editor for each run: editing starts in insert mode at the first field, while the fields,
// hot keys and callback stay with the form.
FormExit EntryForm::Run(Screen& screen, Terminal& terminal) { return Editor(*this, screen, terminal).Run(); }

}  // namespace ui
