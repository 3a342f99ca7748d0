// The key decoder on any bytes a terminal may send, whole and as a stream
// fed a byte at a time, with "more to come" both ways.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "ui/keydecode.h"

namespace {

// The longest run of bytes that may still be waited for: a terminal
// string is dropped as it comes from 512 bytes on, and an Alt prefix adds
// one.
constexpr std::size_t kLongestWait = 513;

void CheckOne(const ui::KeyDecode& d, std::string_view pending, bool more) {
  using Status = ui::KeyDecode::Status;
  FUZZ_CHECK(d.consumed <= pending.size());
  if (d.status == Status::NeedMore) {
    FUZZ_CHECK(more);
    FUZZ_CHECK(pending.size() <= kLongestWait);
    return;
  }
  FUZZ_CHECK(d.consumed >= 1);
  if (d.status != Status::Key) return;
  const std::uint8_t lead = static_cast<std::uint8_t>(pending[0]);
  // A modified key's report (ESC [ ... u or ESC [ 27 ; m ; c ~).
  const bool report = lead == 0x1B && d.consumed > 2 && pending[1] == '[' &&
                      (pending[d.consumed - 1] == 'u' || pending[d.consumed - 1] == '~');
  // Esc comes only from an ESC that nothing followed in time, or that a
  // second Esc followed at once, or from such a report.
  if (d.key == ui::Key::Char(ui::chr::Esc) && !report) {
    FUZZ_CHECK(lead == 0x1B && d.consumed == 1);
    FUZZ_CHECK(pending.size() == 1 ? !more : pending[1] == '\x1b');
  }
  // A mouse event comes only from a mouse report.
  if (d.key.mouse()) {
    FUZZ_CHECK(lead == 0x1B && d.consumed >= 6 && pending[1] == '[');
    FUZZ_CHECK(d.key.pointer.act != ui::Pointer::Act::None && d.key.pointer.col >= 1 &&
               d.key.pointer.row >= 1);
  }
  if (lead == 0x1B) {
    FUZZ_CHECK(d.key.extended() || report || std::strchr("\r\n*+,-./0123456789=", d.key.ch) != nullptr ||
               d.key.ch == ui::chr::Esc);
  } else if (lead < 0x80) {
    FUZZ_CHECK(d.consumed == 1);
    if (lead == 0x7F || lead == 0x08) FUZZ_CHECK(d.key == ui::Key::Char(ui::chr::Backspace));
    else FUZZ_CHECK(d.key == ui::Key::Char(lead));
  } else {
    // A typed character that is no control character gives none.
    FUZZ_CHECK(d.key.ch >= 0x20 && d.key.ch != 0x7F);
    FUZZ_CHECK(d.consumed >= 1 && d.consumed <= 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // The terminal's set: UTF-8, or KOI8-R as an 8-bit locale has it.
  static const ui::Charset koi8 = ui::Charset::Named("KOI8-R");
  ui::KeyDecoder decoder(flags & 1 ? ui::CodePage::Cp866 : ui::CodePage::Cp437,
                         flags & 0x20 ? koi8 : ui::Charset::Utf8());
  // A terminfo sequence of the terminal, taken from the input.
  if (flags & 2) {
    const std::size_t n = std::min<std::size_t>((flags >> 2) & 7, bytes.size());
    decoder.AddSequence("\x1b" + std::string(bytes.substr(0, n)), ui::Key::Ext(ui::scan::F9));
    bytes.remove_prefix(n);
  }

  // All at once, both ways.
  if (!bytes.empty()) {
    CheckOne(decoder.Decode(bytes, true), bytes, true);
    CheckOne(decoder.Decode(bytes, false), bytes, false);
  }

  // As the terminal sees them: a byte arrives, what is pending is decoded
  // while it gives keys; when no byte follows in time it is resolved.
  // The rest of a cut unit is dropped before anything is decoded.
  std::string pending;
  std::size_t keys = 0;
  ui::KeyDecode::Rest rest = ui::KeyDecode::Rest::None;
  auto drain = [&](bool more) {
    while (!pending.empty()) {
      if (rest != ui::KeyDecode::Rest::None) {
        const ui::RestDrop r = ui::DropRest(pending, rest);
        FUZZ_CHECK(r.consumed <= pending.size());
        pending.erase(0, r.consumed);
        rest = r.rest;
        // Still in it: all taken, or an ESC that may begin its ST waits.
        if (rest != ui::KeyDecode::Rest::None) {
          FUZZ_CHECK(pending.empty() || (r.needMore && pending == "\x1b"));
          return;
        }
        continue;
      }
      const ui::KeyDecode d = decoder.Decode(pending, more);
      CheckOne(d, pending, more);
      if (d.status == ui::KeyDecode::Status::NeedMore) return;
      keys += d.status == ui::KeyDecode::Status::Key;
      pending.erase(0, d.consumed);
      rest = d.rest;
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    pending.push_back(bytes[i]);
    // A pause after this byte, when the input's own bit says so.
    const bool pause = (flags & 0x80) && i + 1 < bytes.size() && (bytes[i + 1] & 1);
    drain(!pause);
  }
  drain(false);
  FUZZ_CHECK(pending.empty() || rest != ui::KeyDecode::Rest::None);
  FUZZ_CHECK(keys <= bytes.size());
  return 0;
}
