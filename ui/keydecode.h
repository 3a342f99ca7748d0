// Turns the bytes a terminal sends into PC keys.
#pragma once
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
  Status status = Status::NeedMore;
  std::size_t consumed = 0;
  Key key;
};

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
};

}  // namespace ui
