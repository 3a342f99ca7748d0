// Turns the bytes a terminal sends into PC keys.
#pragma once
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "ui/charset.h"
#include "ui/codepage.h"
#include "ui/key.h"

namespace ui {

struct KeyDecode {
  enum class Status {
    Key,       // `key` holds a key; `consumed` bytes were used
    Ignored,   // `consumed` bytes form something that is no key of ours
    NeedMore,  // the bytes so far may begin a longer sequence
  };
  // What the bytes after an ignored unit that was cut short (too long, or
  // given up waiting for) still hold of it: they are dropped too, never
  // typed.
  enum class Rest {
    None,
    Sequence,  // up to and including a final byte (0x40-0x7E)
    String,    // up to BEL or ESC \ (another ESC ends it too)
  };
  Status status = Status::NeedMore;
  std::size_t consumed = 0;
  Key key;
  Rest rest = Rest::None;
  // With NeedMore: a sequence has begun (ESC and more, or part of a typed
  // character), so its rest is waited for however long it takes; false
  // for a lone ESC (or two), which the Esc time resolves.
  bool begun = false;
};

// How many bytes at the start of `pending` still belong to the rest of a
// cut unit (`rest`, which becomes None once its end is among them).
// `needMore` when the bytes end in an ESC that may be the start of ST.
struct RestDrop {
  std::size_t consumed = 0;
  KeyDecode::Rest rest = KeyDecode::Rest::None;
  bool needMore = false;
};
RestDrop DropRest(std::string_view pending, KeyDecode::Rest rest);

class KeyDecoder {
 public:
  // Typed characters are read in the terminal's set `typed` and become the
  // bytes of code page `display`.
  explicit KeyDecoder(CodePage display = CodePage::Cp437, Charset typed = Charset::Utf8());

  // Adds or replaces a terminal sequence (from terminfo, say).
  void AddSequence(std::string sequence, Key key);

  // Decodes the first key in `pending` (never empty). `more` false means no
  // further byte came within the Esc time: an incomplete sequence is then
  // resolved (a lone ESC is the Esc key).
  KeyDecode Decode(std::string_view pending, bool more) const;

 private:
  CodePage display_;
  Charset typed_;
  std::map<std::string, Key, std::less<>> sequences_;
  std::array<bool, 256> leads_{};  // the first bytes of the entries: others need no look-up
};

}  // namespace ui
