/*
 * Dispatches each key or mouse event to its bound command, with the table's hooks around it, until
 * a command returns EndLoop.
 */
#include "viewer/keyloop.h"

namespace viewer {

void KeyTable::BindExtended(std::initializer_list<std::uint8_t> scans, Command c) {
  // The offset keeps scan codes apart from characters: scan 0x3B is stored at 0x13B, character
  // 0x3B at 0x3B.
  for (std::uint8_t s : scans) commands_[0x100 + s] = c;
}

void KeyTable::BindChars(std::initializer_list<std::uint8_t> chars, Command c) {
  for (std::uint8_t ch : chars) commands_[ch] = c;
}

const Command* KeyTable::Find(ui::Key k) const {
  const std::uint16_t code = k.extended() ? 0x100 + k.scan : k.ch;
  auto it = commands_.find(code);
  return it == commands_.end() ? nullptr : &it->second;
}

void KeyLoop(ui::Terminal& terminal, const ui::Screen& screen, const KeyTable& table) {
  for (;;) {
    const ui::Key k = terminal.ReadKey(screen);
    // A paste with no field open is text for nowhere, never a command.
    if (terminal.Pasted()) continue;
    table.RunBefore();
    if (k.mouse()) {
      if (table.Mouse() && table.Mouse()(k.pointer) == After::EndLoop) return;
    } else if (const Command* c = table.Find(k)) {
      if ((*c)() == After::EndLoop) return;
    }
    // Reached after unbound keys too, but not after EndLoop.
    table.RunAfter();
  }
}

}  // namespace viewer
