// A terminal for tests: keys from a script, a record of what happened.
#pragma once
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "ui/terminal.h"

namespace ui {

// Thrown when the program asks for a key the script does not hold.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

class ScriptedTerminal : public Terminal {
 public:
  ScriptedTerminal(int rows = 25, int columns = 80) : rows_(rows), columns_(columns) {}

  void Push(Key k) { keys_.push_back({k}); }
  void Push(std::initializer_list<Key> ks) {
    for (Key k : ks) keys_.push_back({k});
  }
  void Type(std::string_view chars) {
    for (char c : chars) keys_.push_back({Key::Char(static_cast<std::uint8_t>(c))});
  }
  // Keys that come in a paste: text, never a command of the viewer.
  void Paste(std::string_view chars) {
    for (char c : chars) keys_.push_back({Key::Char(static_cast<std::uint8_t>(c)), true});
  }
  // The terminal takes a new size when the script comes to it.
  void Resize(int rows, int columns) { keys_.push_back({Key{}, false, rows, columns}); }
  bool tooSmall() const { return tooSmall_; }
  std::size_t pendingKeys() const { return keys_.size(); }
  bool Pasted() const override { return lastPasted_; }

  int Rows() const override { return rows_; }
  int Columns() const override { return columns_; }
  void Present(const Screen&) override { ++presents; }
  Key ReadKey(const Screen& screen) override {
    for (;;) {
      ++presents;
      if (onRead) onRead(screen);
      if (keys_.empty() && whenOut)
        if (const std::optional<Key> k = whenOut(screen)) {
          ++keysRead;
          return *k;
        }
      if (keys_.empty()) throw ScriptExhausted();
      const Scripted s = keys_.front();
      keys_.pop_front();
      if (s.rows != 0) {
        rows_ = s.rows;
        columns_ = s.columns;
        tooSmall_ = !UsableSize(rows_, columns_);
        if (!tooSmall_ && resized) resized(rows_, columns_);
        continue;
      }
      ++keysRead;
      if (tooSmall_ && !ActsWhileTooSmall(s.key)) continue;
      lastPasted_ = s.pasted;
      return s.key;
    }
  }
  void Bell() override { ++bells; }
  void Suspend() override { ++suspends; }
  void Pause(const Screen&, int ms) override {
    ++pauses;
    pausedMs += ms;
  }

  int presents = 0, bells = 0, pauses = 0, pausedMs = 0, keysRead = 0, suspends = 0;
  // Looks at the screen each time a key is asked for.
  std::function<void(const Screen&)> onRead;
  // The key for a screen that asks for one after the script ran out; none:
  // ScriptExhausted.
  std::function<std::optional<Key>(const Screen&)> whenOut;

 private:
  int rows_, columns_;
  struct Scripted {
    Key key;
    bool pasted = false;        // it came in a paste
    int rows = 0, columns = 0;  // a new size, no key
  };
  std::deque<Scripted> keys_;
  bool lastPasted_ = false;
  bool tooSmall_ = false;
};

}  // namespace ui
