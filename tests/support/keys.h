// Key sequences for scripted sessions.
#pragma once
#include <string_view>
#include <vector>

#include "ui/key.h"

namespace testsupport {

// The keys the scripted sessions press, by name (`using namespace testsupport::keys;`).
namespace keys {
using ui::Key;
// Two pairs here are one key under two names: kDone and kCtrlEnter, kBackspace and kBs. A script
// may use either, so a change to one must be made to its twin. kG is the capital letter.
inline constexpr Key kEnter = Key::Char(ui::chr::Enter), kEsc = Key::Char(ui::chr::Esc),
                     kDone = Key::Char(ui::chr::CtrlEnter), kCtrlEnter = Key::Char(ui::chr::CtrlEnter),
                     kBackspace = Key::Char(ui::chr::Backspace), kBs = Key::Char(ui::chr::Backspace),
                     kDelChar = Key::Char(ui::chr::CtrlBackspace), kTab = Key::Char(ui::chr::Tab),
                     kSpace = Key::Char(ui::chr::Space), kG = Key::Char('G');
// These go by scan code through Key::Ext, not by character. kF2 and kFind are the same key.
inline constexpr Key kUp = Key::Ext(ui::scan::Up), kDown = Key::Ext(ui::scan::Down),
                     kLeft = Key::Ext(ui::scan::Left), kRight = Key::Ext(ui::scan::Right),
                     kPgUp = Key::Ext(ui::scan::PgUp), kPgDn = Key::Ext(ui::scan::PgDn),
                     kHome = Key::Ext(ui::scan::Home), kEnd = Key::Ext(ui::scan::End),
                     kCtrlLeft = Key::Ext(ui::scan::CtrlLeft), kCtrlRight = Key::Ext(ui::scan::CtrlRight),
                     kCtrlHome = Key::Ext(ui::scan::CtrlHome), kCtrlEnd = Key::Ext(ui::scan::CtrlEnd),
                     kDel = Key::Ext(ui::scan::Del), kIns = Key::Ext(ui::scan::Ins),
                     kShiftTab = Key::Ext(ui::scan::ShiftTab), kF1 = Key::Ext(ui::scan::F1),
                     kF2 = Key::Ext(ui::scan::F2), kFind = Key::Ext(ui::scan::F2),
                     kF7 = Key::Ext(ui::scan::F7), kShiftF7 = Key::Ext(ui::scan::ShiftF7);
}  // namespace keys

// The characters of `text` as keys.
inline std::vector<ui::Key> Typed(std::string_view text) {
  std::vector<ui::Key> k;
  // Each byte makes one key, so a two-byte UTF-8 letter makes two. The cast keeps high bytes
  // positive: 0x84 goes in as 132, not as -124 where char is signed.
  for (char c : text) k.push_back(ui::Key::Char(static_cast<std::uint8_t>(c)));
  return k;
}

inline std::vector<ui::Key> Join(std::vector<std::vector<ui::Key>> parts) {
  std::vector<ui::Key> all;
  // Parts keep their order, and an empty one adds nothing.
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Two sequences one after the other (`using testsupport::operator+;`).
inline std::vector<ui::Key> operator+(std::vector<ui::Key> a, const std::vector<ui::Key>& b) {
  // The left side is a copy, so x + x reads an unchanged x while it appends.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace testsupport
