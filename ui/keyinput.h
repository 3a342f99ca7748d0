// The bytes a terminal sends, assembled into keys: what came together
// shares its time, a sequence that has begun waits for its rest however
// the reads part it, and the rest of a unit cut short is dropped, never
// typed. A lone ESC is the Esc key once nothing follows within the Esc
// time. No terminal here: the curses side reads, this side decides.
#pragma once
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "ui/key.h"
#include "ui/keydecode.h"

namespace ui {

class KeyInput {
 public:
  using Clock = std::chrono::steady_clock;

  // How long an ESC waits for a byte after it before it is the Esc key.
  static constexpr std::chrono::milliseconds kEscTime{25};
  // A paste whose end mark never comes (lost, or a mark pasted behind tmux
  // or screen) ends once nothing comes for this long: keys act again.
  static constexpr std::chrono::milliseconds kPasteSilence{750};
  // Two presses of the first button at one cell within this are a double click.
  static constexpr std::chrono::milliseconds kDoubleClick{400};

  explicit KeyInput(KeyDecoder decoder) : decoder_(std::move(decoder)) {}

  KeyDecoder& decoder() { return decoder_; }

  // Bytes read from the terminal, all come at `at`.
  void Add(std::string_view bytes, Clock::time_point at);

  // The next key of what has come, if one is whole. `quiet`: no byte came
  // within the Esc time after the last one, so a lone ESC is the Esc key.
  std::optional<Key> Next(bool quiet);

  // What the reader waits for before it asks again, after Next gave no key.
  enum class Wait {
    Key,      // nothing pending: as long as it likes
    EscTime,  // a lone ESC: a byte within the Esc time, else Next(true)
    Rest,     // a sequence has begun: its rest, however long it takes
  };
  Wait waiting() const { return wait_; }
  // Whether the key Next gave last came in a paste.
  bool pasting() const { return pasting_; }

 private:
  // A press at the cell of the one before, soon after it, is a double
  // click; `at` is when its report came, not when it is handled, so a slow
  // redraw between the two presses does not part them.
  Key Clicked(Key k, Clock::time_point at);
  void Drop(std::size_t n);
  std::string_view Pending() const { return std::string_view(pending_).substr(head_); }

  KeyDecoder decoder_;
  std::string pending_;                      // from head_ on: the bytes not yet decoded
  std::size_t head_ = 0;                     // what is used, dropped in one go now and then
  std::deque<Clock::time_point> pendingAt_;  // when each byte not yet decoded came
  KeyDecode::Rest rest_ = KeyDecode::Rest::None;
  bool pasting_ = false;          // between the terminal's marks of a paste
  Clock::time_point pastedAt_{};  // when the last byte of the paste came
  Wait wait_ = Wait::Key;
  Clock::time_point lastPress_{};
  Pointer lastPointer_{};
};

}  // namespace ui
