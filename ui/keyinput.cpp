#include "ui/keyinput.h"

#include <algorithm>

namespace ui {

void KeyInput::Add(std::string_view bytes, Clock::time_point at) {
  pending_.append(bytes);
  pendingAt_.insert(pendingAt_.end(), bytes.size(), at);
}

void KeyInput::Drop(std::size_t n) {
  n = std::min(n, pending_.size() - head_);
  head_ += n;
  pendingAt_.erase(pendingAt_.begin(), pendingAt_.begin() + static_cast<std::ptrdiff_t>(n));
  // Erased only once most of it is used: a paste costs no copy per key.
  if (head_ == pending_.size() || head_ > 4096) {
    pending_.erase(0, head_);
    head_ = 0;
  }
}

std::optional<Key> KeyInput::Next(bool quiet) {
  for (;;) {
    if (rest_ != KeyDecode::Rest::None) {
      const RestDrop r = DropRest(Pending(), rest_);
      Drop(r.consumed);
      rest_ = r.rest;
      if (r.needMore || rest_ != KeyDecode::Rest::None) {
        wait_ = Wait::Rest;
        return std::nullopt;
      }
    }
    const std::string_view pending = Pending();
    if (pending.empty()) {
      wait_ = Wait::Key;
      return std::nullopt;
    }
    KeyDecode d = decoder_.Decode(pending, true);
    if (d.status == KeyDecode::Status::NeedMore) {
      if (d.begun || !quiet) {
        wait_ = d.begun ? Wait::Rest : Wait::EscTime;
        return std::nullopt;
      }
      d = decoder_.Decode(pending, false);
      if (d.status == KeyDecode::Status::NeedMore) d = {KeyDecode::Status::Ignored, pending.size(), {}};
    }
    const Clock::time_point at = pendingAt_.front();
    const std::string_view unit = pending.substr(0, std::max<std::size_t>(1, d.consumed));
    // The marks, also where a pasted Esc made one an Alt chord.
    const bool pasteMark = unit.ends_with("\x1b[200~") || unit.ends_with("\x1b[201~");
    if (pasting_ && at - pastedAt_ > kPasteSilence) pasting_ = false;
    if (pasteMark) pasting_ = unit[unit.size() - 2] == '0';
    if (pasting_) pastedAt_ = at;
    Drop(unit.size());
    rest_ = d.rest;
    if (pasteMark || d.status != KeyDecode::Status::Key) continue;
    if (d.key.mouse()) return Clicked(d.key, at);
    // A paste is text for the field it goes into: none of its bytes is a
    // command (an Enter that searches, an Esc that closes).
    if (pasting_ && d.key.extended()) continue;
    if (pasting_ && (d.key.ch < chr::Space || d.key.ch == chr::CtrlBackspace)) return Key::Char(chr::Space);
    return d.key;
  }
}

Key KeyInput::Clicked(Key k, Clock::time_point at) {
  if (k.pointer.act != Pointer::Act::Press) return k;
  const bool again = lastPointer_.act == Pointer::Act::Press && lastPointer_.clicks == 1 &&
                     lastPointer_.col == k.pointer.col && lastPointer_.row == k.pointer.row &&
                     at - lastPress_ < kDoubleClick;
  k.pointer.clicks = again ? 2 : 1;
  lastPointer_ = k.pointer;
  lastPress_ = at;
  return k;
}

}  // namespace ui
