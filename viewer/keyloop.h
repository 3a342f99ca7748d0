// The viewer's command loop: each key is looked up in a table that the
// program builds, so the viewer needs to know nothing of the commands.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

#include "ui/key.h"
#include "ui/screen.h"
#include "ui/terminal.h"

namespace viewer {

enum class After { Continue, EndLoop };
using Command = std::function<After()>;

class KeyTable {
 public:
  void BindExtended(std::initializer_list<std::uint8_t> scans, Command c);
  void BindChars(std::initializer_list<std::uint8_t> chars, Command c);
  const Command* Find(ui::Key k) const;
  // What the mouse does; without it mouse events are ignored like
  // unbound keys.
  void BindMouse(std::function<After(const ui::Pointer&)> m) { mouse_ = std::move(m); }
  const std::function<After(const ui::Pointer&)>& Mouse() const { return mouse_; }
  // What runs around every key or mouse event: before its command, and
  // after it when the loop goes on.
  void AroundEach(std::function<void()> before, std::function<void()> after) {
    before_ = std::move(before);
    after_ = std::move(after);
  }
  void RunBefore() const {
    if (before_) before_();
  }
  void RunAfter() const {
    if (after_) after_();
  }

 private:
  std::map<std::uint16_t, Command> commands_;  // extended keys at 0x100 + scan
  std::function<After(const ui::Pointer&)> mouse_;
  std::function<void()> before_, after_;
};

// Reads keys and runs their commands until one ends the loop; keys that
// are not in the table are ignored.
void KeyLoop(ui::Terminal& terminal, const ui::Screen& screen, const KeyTable& table);

}  // namespace viewer
