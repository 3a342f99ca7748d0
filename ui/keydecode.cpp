#include "ui/keydecode.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

using Rest = KeyDecode::Rest;

// A control sequence longer than this is junk, not a key: it is dropped up
// to and including its final byte rather than waited for.
constexpr std::size_t kLongestSequence = 64;

// The longest terminal string (a colour report, say) held whole; past it
// the string is dropped as it comes, up to its end.
constexpr std::size_t kLongestString = 512;

// The longest terminal sequence looked up in the table.
constexpr std::size_t kLongestEntry = 32;

std::uint8_t At(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// How far a run of bytes reaches.
enum class Shape {
  Complete,    // `length` bytes form one unit
  Incomplete,  // the bytes run out before the unit ends
  Malformed,   // `length` bytes are junk; the byte after them starts afresh
  Overlong,    // `length` bytes are junk, and so is what follows up to `rest`'s end
};

struct Extent {
  Shape shape;
  std::size_t length = 0;
  Rest rest = Rest::None;  // what is left to drop when the unit is cut
  bool junk = false;       // a whole unit that is no key: a terminal string, an over-long sequence
};

Extent Cut(Rest rest) { return {Shape::Incomplete, 0, rest}; }

bool IsFinal(std::uint8_t c) { return c >= 0x40 && c <= 0x7E; }

// The end of parameter and intermediate bytes from `from` on: a final byte
// ends the unit, any other byte (a control, ESC, a typed character) breaks
// it off and starts afresh. Bytes without an end past the bound are junk
// to their final byte, however late it comes.
Extent ParameterExtent(std::string_view s, std::size_t from, bool dollarEnds) {
  bool plain = true;  // only digits and ';' so far
  for (std::size_t i = from; i < s.size(); ++i) {
    const std::uint8_t c = At(s, i);
    if (IsFinal(c) || (c == '$' && plain && dollarEnds))
      return {Shape::Complete, i + 1, Rest::None, i + 1 > kLongestSequence};
    if (c >= 0x30 && c <= 0x3F) {
      if (c > '9' && c != ';') plain = false;
    } else if (c >= 0x20 && c <= 0x2F) {
      plain = false;
    } else {
      return {Shape::Malformed, i};
    }
  }
  if (s.size() >= kLongestSequence) return {Shape::Overlong, s.size(), Rest::Sequence};
  return Cut(Rest::Sequence);
}

// ESC [ ... : parameter and intermediate bytes up to a final byte. Two
// shapes differ from that: the linux console's F-keys ESC [ [ letter, and
// the rxvt shifted keys ending in '$' after plain numbers. ESC [ M carries
// three raw bytes of a mouse report.
Extent CsiExtent(std::string_view s) {
  if (s.size() < 3) return Cut(Rest::Sequence);
  if (s[2] == '[') {
    if (s.size() < 4) return Cut(Rest::Sequence);
    if (IsFinal(At(s, 3))) return {Shape::Complete, 4};
    return {Shape::Malformed, 3};
  }
  if (s[2] == 'M') {
    if (s.size() < 6) return Cut(Rest::Sequence);
    return {Shape::Complete, 6};
  }
  return ParameterExtent(s, 2, true);
}

// ESC O, optional parameter bytes, a final byte.
Extent Ss3Extent(std::string_view s) {
  Extent e = ParameterExtent(s, 2, false);
  // No intermediate bytes in these.
  for (std::size_t i = 2; e.shape == Shape::Complete && i + 1 < e.length; ++i)
    if (At(s, i) < 0x30) return {Shape::Malformed, i};
  return e;
}

// A terminal string (OSC ESC ], DCS ESC P, APC ESC _, PM ESC ^, SOS ESC X)
// up to its end: BEL, or ST (ESC \); another ESC ends it too and starts
// afresh. What a terminal answers is one unit, never keys.
Extent StringExtent(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const std::uint8_t c = At(s, i);
    if (c == 0x07) return {Shape::Complete, i + 1, Rest::None, true};
    if (c != 0x1B) continue;
    if (i + 1 == s.size()) break;
    return {Shape::Complete, s[i + 1] == '\\' ? i + 2 : i, Rest::None, true};
  }
  if (s.size() >= kLongestString) {
    // An ESC at the end may begin the ST: it is left for the rest.
    const std::size_t n = At(s, s.size() - 1) == 0x1B ? s.size() - 1 : s.size();
    return {Shape::Overlong, n, Rest::String};
  }
  return Cut(Rest::String);
}

bool StartsString(std::uint8_t c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

Extent Shifted(Extent e, std::size_t by) {
  if (e.shape != Shape::Incomplete) e.length += by;
  return e;
}

// The unit that an ESC at the start of `s` begins. ESC before anything
// else is a key with Alt, itself a unit: ESC and a byte, ESC and a UTF-8
// character, or ESC and a whole sequence (rxvt's Alt-arrows).
Extent OfTyped(TypedChar t) {
  switch (t.shape) {
    case TypedChar::Shape::Complete: return {Shape::Complete, t.length};
    case TypedChar::Shape::Incomplete: return {Shape::Incomplete, t.length};
    case TypedChar::Shape::Malformed: break;
  }
  return {Shape::Malformed, t.length};
}

Extent EscExtent(std::string_view s, const Charset& typed) {
  if (s.size() < 2) return Cut(Rest::None);
  std::uint8_t next = At(s, 1);
  if (next == '[') return CsiExtent(s);
  if (next == 'O') return Ss3Extent(s);
  if (StartsString(next)) return StringExtent(s);
  if (next == 0x1B) {
    if (s.size() < 3) return Cut(Rest::None);
    if (At(s, 2) == 0x1B) return {Shape::Complete, 2};
    return Shifted(EscExtent(s.substr(1), typed), 1);
  }
  if (next >= 0x80) return Shifted(OfTyped(typed.Decode(s.substr(1))), 1);
  return {Shape::Complete, 2};
}

// The byte a typed character stands for. Cyrillic letters come from code
// page 866 whatever is shown, so the command letters answer on either.
// A glyph of a control byte gives none: a typed arrow symbol must not turn
// into Esc, Enter or Backspace.
std::optional<std::uint8_t> TypedByte(char32_t c, CodePage display) {
  bool cyrillic = (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451;
  std::optional<std::uint8_t> b = ByteOf(c, cyrillic ? CodePage::Cp866 : display);
  if (b && (*b < 0x20 || *b == 0x7F)) return std::nullopt;
  return b;
}

KeyDecode Made(Key key, std::size_t consumed) { return {KeyDecode::Status::Key, consumed, key}; }

KeyDecode Ignored(std::size_t consumed, Rest rest = Rest::None) {
  return {KeyDecode::Status::Ignored, consumed, {}, rest};
}

// More bytes are wanted; `begun`: they complete a sequence that has begun
// (more than a lone ESC or two), which is waited for however long.
KeyDecode NeedMore(std::string_view pending) {
  KeyDecode d;
  d.begun = pending.size() >= 2 && !(pending.size() == 2 && pending[0] == 0x1B && pending[1] == 0x1B);
  if (!pending.empty() && At(pending, 0) >= 0x80) d.begun = true;  // part of a typed character
  return d;
}

struct Builtin {
  const char* sequence;
  Key key;
};

// The sequences of xterm, VT220, rxvt, screen/tmux and the linux console.
const Builtin kBuiltins[] = {
    {"\x1b[A", Key::Ext(scan::Up)},
    {"\x1b[B", Key::Ext(scan::Down)},
    {"\x1b[C", Key::Ext(scan::Right)},
    {"\x1b[D", Key::Ext(scan::Left)},
    {"\x1bOA", Key::Ext(scan::Up)},
    {"\x1bOB", Key::Ext(scan::Down)},
    {"\x1bOC", Key::Ext(scan::Right)},
    {"\x1bOD", Key::Ext(scan::Left)},
    {"\x1b[1;5D", Key::Ext(scan::CtrlLeft)},
    {"\x1b[1;5C", Key::Ext(scan::CtrlRight)},
    {"\x1bOd", Key::Ext(scan::CtrlLeft)},
    {"\x1bOc", Key::Ext(scan::CtrlRight)},

    {"\x1b[H", Key::Ext(scan::Home)},
    {"\x1bOH", Key::Ext(scan::Home)},
    {"\x1b[1~", Key::Ext(scan::Home)},
    {"\x1b[7~", Key::Ext(scan::Home)},
    {"\x1b[F", Key::Ext(scan::End)},
    {"\x1bOF", Key::Ext(scan::End)},
    {"\x1b[4~", Key::Ext(scan::End)},
    {"\x1b[8~", Key::Ext(scan::End)},
    {"\x1b[1;5H", Key::Ext(scan::CtrlHome)},
    {"\x1b[7^", Key::Ext(scan::CtrlHome)},
    {"\x1b[1;5F", Key::Ext(scan::CtrlEnd)},
    {"\x1b[8^", Key::Ext(scan::CtrlEnd)},

    {"\x1b[2~", Key::Ext(scan::Ins)},
    {"\x1b[3~", Key::Ext(scan::Del)},
    {"\x1b[5~", Key::Ext(scan::PgUp)},
    {"\x1b[6~", Key::Ext(scan::PgDn)},
    {"\x1b[5;5~", Key::Ext(scan::CtrlPgUp)},
    {"\x1b[5^", Key::Ext(scan::CtrlPgUp)},
    {"\x1b[6;5~", Key::Ext(scan::CtrlPgDn)},
    {"\x1b[6^", Key::Ext(scan::CtrlPgDn)},

    {"\x1bOP", Key::Ext(scan::F1)},
    {"\x1bOQ", Key::Ext(scan::F2)},
    {"\x1bOR", Key::Ext(scan::F3)},
    {"\x1bOS", Key::Ext(scan::F4)},
    {"\x1b[11~", Key::Ext(scan::F1)},
    {"\x1b[12~", Key::Ext(scan::F2)},
    {"\x1b[13~", Key::Ext(scan::F3)},
    {"\x1b[14~", Key::Ext(scan::F4)},
    {"\x1b[[A", Key::Ext(scan::F1)},
    {"\x1b[[B", Key::Ext(scan::F2)},
    {"\x1b[[C", Key::Ext(scan::F3)},
    {"\x1b[[D", Key::Ext(scan::F4)},
    {"\x1b[[E", Key::Ext(scan::F5)},
    {"\x1b[15~", Key::Ext(scan::F5)},
    {"\x1b[17~", Key::Ext(scan::F6)},
    {"\x1b[18~", Key::Ext(scan::F7)},
    {"\x1b[19~", Key::Ext(scan::F8)},
    {"\x1b[20~", Key::Ext(scan::F9)},
    {"\x1b[21~", Key::Ext(scan::F10)},
    {"\x1b[18;2~", Key::Ext(scan::ShiftF7)},
    {"\x1b[31~", Key::Ext(scan::ShiftF7)},

    {"\x1b[Z", Key::Ext(scan::ShiftTab)},
    // F1, F2 and F4 of the kitty keyboard protocol (F3 is ESC [ 13 ~).
    {"\x1b[P", Key::Ext(scan::F1)},
    {"\x1b[Q", Key::Ext(scan::F2)},
    {"\x1b[S", Key::Ext(scan::F4)},

    // Ctrl-Enter and Ctrl-Shift-Enter, as xterm's modifyOtherKeys and the
    // CSI-u terminals send them.
    {"\x1b[27;5;13~", Key::Char(chr::CtrlEnter)},
    {"\x1b[27;6;13~", Key::Char(chr::CtrlEnter)},
    {"\x1b[13;5u", Key::Char(chr::CtrlEnter)},
    {"\x1b[13;6u", Key::Char(chr::CtrlEnter)},

    // The numeric keypad in application mode, which the keypad-transmit
    // string of terminfo switches on.
    {"\x1bOM", Key::Char(chr::Enter)},
    {"\x1bOj", Key::Char('*')},
    {"\x1bOk", Key::Char('+')},
    {"\x1bOl", Key::Char(',')},
    {"\x1bOm", Key::Char('-')},
    {"\x1bOn", Key::Char('.')},
    {"\x1bOo", Key::Char('/')},
    {"\x1bOp", Key::Char('0')},
    {"\x1bOq", Key::Char('1')},
    {"\x1bOr", Key::Char('2')},
    {"\x1bOs", Key::Char('3')},
    {"\x1bOt", Key::Char('4')},
    {"\x1bOu", Key::Char('5')},
    {"\x1bOv", Key::Char('6')},
    {"\x1bOw", Key::Char('7')},
    {"\x1bOx", Key::Char('8')},
    {"\x1bOy", Key::Char('9')},
    {"\x1bOX", Key::Char('=')},
};

// The numbers of a parameter string, each its first sub-field (before
// ':'); an empty one is 0. Empty when a byte other than digits, ';' and
// ':' appears.
std::optional<std::vector<unsigned long>> Numbers(std::string_view params) {
  std::vector<unsigned long> out(1, 0);
  bool sub = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(0);
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9') {
      if (sub) continue;
      if (out.back() > 0x10FFFF) return std::nullopt;
      out.back() = out.back() * 10 + static_cast<unsigned long>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// A key with modifiers as xterm's modifyOtherKeys (ESC [ 27 ; m ; c ~) and
// the kitty keyboard protocol (ESC [ c ; m u) report it: `code` the
// character of the key, `mods` 1 + the modifier bits. The keys come out as
// the plain terminal sends them, Ctrl-Enter as a key of its own.
std::optional<Key> ModifiedKey(unsigned long code, unsigned long mods, CodePage display) {
  const unsigned long bits = (mods == 0 ? 0 : mods - 1) & ~0xC0ul;  // Caps Lock and Num Lock do not count
  const bool shift = bits & 1, ctrl = bits & 4;
  if (bits & ~5ul) return std::nullopt;  // Alt, Super and the rest: no keys of ours
  switch (code) {
    case 13: return Key::Char(ctrl ? chr::CtrlEnter : chr::Enter);
    case 27: return Key::Char(chr::Esc);
    case 9: return shift ? Key::Ext(scan::ShiftTab) : Key::Char(chr::Tab);
    case 8:
    case 127: return Key::Char(chr::Backspace);
    default: break;
  }
  if (ctrl) {
    if (code < 0x40 || code > 0x7F) return std::nullopt;
    const std::uint8_t c = static_cast<std::uint8_t>(code & 0x1F);
    if (c == 0) return std::nullopt;  // Ctrl-Space, Ctrl-@
    if (c == 0x08) return Key::Char(chr::Backspace);
    return Key::Char(c);
  }
  if (code >= 0x20 && code < 0x7F) {
    char c = static_cast<char>(code);
    if (shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return Key::Char(static_cast<std::uint8_t>(c));
  }
  if (code >= 0xA0 && !(code >= 0xE000 && code < 0xF900)) {
    if (std::optional<std::uint8_t> b = TypedByte(static_cast<char32_t>(code), display)) return Key::Char(*b);
  }
  return std::nullopt;
}

// A mouse report: SGR (ESC [ < b ; x ; y M or m) or the older ESC [ M and
// three bytes. A press of the first button and the wheel are events.
std::optional<Key> MouseReport(std::string_view seq) {
  unsigned long b = 0, x = 0, y = 0;
  bool press = true;
  if (seq.size() == 6 && seq[2] == 'M') {
    b = At(seq, 3) - 32u;
    x = At(seq, 4) >= 33 ? At(seq, 4) - 32u : 0;
    y = At(seq, 5) >= 33 ? At(seq, 5) - 32u : 0;
    if ((b & 3) == 3 && !(b & 64)) press = false;
  } else if (seq.size() > 3 && seq[2] == '<' && (seq.back() == 'M' || seq.back() == 'm')) {
    std::optional<std::vector<unsigned long>> n = Numbers(seq.substr(3, seq.size() - 4));
    if (!n || n->size() != 3) return std::nullopt;
    b = (*n)[0];
    x = (*n)[1];
    y = (*n)[2];
    press = seq.back() == 'M';
  } else {
    return std::nullopt;
  }
  if (x == 0 || y == 0 || x > 0xFFFF || y > 0xFFFF || !press) return std::nullopt;
  Pointer p;
  p.col = static_cast<std::uint16_t>(x);
  p.row = static_cast<std::uint16_t>(y);
  if ((b & ~28ul) == 64) p.act = Pointer::Act::WheelUp;
  else if ((b & ~28ul) == 65) p.act = Pointer::Act::WheelDown;
  else if ((b & ~28ul) == 0) p.act = Pointer::Act::Press;
  else return std::nullopt;
  return Key::Mouse(p);
}

// A whole ESC [ sequence that is a modified key or a mouse report.
std::optional<Key> Report(std::string_view seq, CodePage display) {
  if (seq.size() < 3 || seq[1] != '[') return std::nullopt;
  if (seq[2] == '<' || seq[2] == 'M') return MouseReport(seq);
  const char final = seq.back();
  if (final != 'u' && final != '~') return std::nullopt;
  std::optional<std::vector<unsigned long>> n = Numbers(seq.substr(2, seq.size() - 3));
  if (!n) return std::nullopt;
  if (final == 'u' && n->size() <= 3) return ModifiedKey((*n)[0], n->size() > 1 ? (*n)[1] : 1, display);
  if (final == '~' && n->size() == 3 && (*n)[0] == 27) return ModifiedKey((*n)[2], (*n)[1], display);
  return std::nullopt;
}

// ESC and a letter, as terminals send Alt with it: Alt-F, the one Alt key
// of the program, as the PC gives it; Alt with any other letter is none.
std::optional<Key> AltLetter(std::uint8_t c) {
  if (c == 'f' || c == 'F') return Key::Ext(scan::AltF);
  return std::nullopt;
}

}  // namespace

KeyDecoder::KeyDecoder(CodePage display, Charset typed) : display_(display), typed_(std::move(typed)) {
  for (const Builtin& b : kBuiltins) AddSequence(b.sequence, b.key);
}

void KeyDecoder::AddSequence(std::string sequence, Key key) {
  if (sequence.empty() || sequence.size() > kLongestEntry) return;
  leads_[At(sequence, 0)] = true;
  sequences_[std::move(sequence)] = key;
}

KeyDecode KeyDecoder::Decode(std::string_view pending, bool more) const {
  if (pending.empty()) return NeedMore(pending);

  // The longest table entry the bytes begin with, and whether they are the
  // beginning of a longer one.
  std::size_t matched = 0;
  Key matched_key;
  if (leads_[At(pending, 0)]) {
    for (std::size_t n = 1; n <= std::min(pending.size(), kLongestEntry); ++n) {
      auto it = sequences_.find(pending.substr(0, n));
      if (it != sequences_.end()) {
        matched = n;
        matched_key = it->second;
      }
    }
    auto after = sequences_.upper_bound(pending);
    bool prefix = after != sequences_.end() && after->first.starts_with(pending);
    if (prefix && more) return NeedMore(pending);
  }

  std::uint8_t lead = At(pending, 0);
  // Two Escs pressed quickly arrive together: they are two Esc keys, unless
  // the second begins a sequence (an Alt-arrow of rxvt).
  if (lead == 0x1B && pending.size() >= 2 && At(pending, 1) == 0x1B) {
    if (pending.size() == 2 && more) return NeedMore(pending);
    if (pending.size() == 2 || (At(pending, 2) != '[' && At(pending, 2) != 'O'))
      return Made(Key::Char(chr::Esc), 1);
  }
  if (lead == 0x1B) {
    Extent e = EscExtent(pending, typed_);
    // An entry shorter than the sequence around it is not that sequence.
    if (matched > 0 && (e.shape == Shape::Incomplete || e.shape == Shape::Malformed ||
                        (e.shape == Shape::Complete && matched >= e.length))) {
      return Made(matched_key, matched);
    }
    switch (e.shape) {
      case Shape::Complete:
        if (e.junk) return Ignored(e.length);
        if (e.length == 2)
          if (std::optional<Key> k = AltLetter(At(pending, 1))) return Made(*k, 2);
        if (std::optional<Key> k = Report(pending.substr(0, e.length), display_)) return Made(*k, e.length);
        return Ignored(e.length);
      case Shape::Malformed: return Ignored(e.length);
      case Shape::Overlong: return Ignored(e.length, e.rest);
      case Shape::Incomplete:
        if (more) return NeedMore(pending);
        if (pending.size() == 1) return Made(Key::Char(chr::Esc), 1);
        return Ignored(pending.size(), e.rest);
    }
  }
  if (matched > 0) return Made(matched_key, matched);

  if (lead == 0x00) return Ignored(1);  // Ctrl-Space
  if (lead == 0x7F || lead == 0x08) return Made(Key::Char(chr::Backspace), 1);
  if (lead < 0x80) return Made(Key::Char(lead), 1);

  const TypedChar u = typed_.Decode(pending);
  switch (u.shape) {
    case TypedChar::Shape::Malformed: return Ignored(u.length);
    case TypedChar::Shape::Incomplete:
      if (more) return NeedMore(pending);
      return Ignored(pending.size());
    case TypedChar::Shape::Complete: break;
  }
  std::optional<std::uint8_t> b = TypedByte(u.c, display_);
  if (!b) return Ignored(u.length);
  return Made(Key::Char(*b), u.length);
}

RestDrop DropRest(std::string_view pending, Rest rest) {
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const std::uint8_t c = At(pending, i);
    switch (rest) {
      case Rest::None: return {};
      case Rest::Sequence:
        if (IsFinal(c)) return {i + 1, Rest::None};
        if (c < 0x20 || c > 0x3F) return {i, Rest::None};
        break;
      case Rest::String:
        if (c == 0x07) return {i + 1, Rest::None};
        if (c == 0x1B) {
          if (i + 1 == pending.size()) return {i, Rest::String, true};
          return {pending[i + 1] == '\\' ? i + 2 : i, Rest::None};
        }
        break;
    }
  }
  return {pending.size(), rest};
}

}  // namespace ui
