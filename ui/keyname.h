// Keys by name, as the program, its help and its documents write them:
// "F1", "Ctrl-PgDn", "Alt-F", "Shift-Tab", and a printable character by
// itself ("?", "G").
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ui/key.h"

namespace ui {

struct KeyName {
  std::string_view name;
  Key key;
};

// Where two names give one key (Ctrl-J is Ctrl-Enter, Ctrl-M is Enter),
// the first is the key's own name.
// clang-format off
inline constexpr KeyName kKeyNames[] = {
    {"F1",              Key::Ext(scan::F1)},
    {"F2",              Key::Ext(scan::F2)},
    {"F3",              Key::Ext(scan::F3)},
    {"F4",              Key::Ext(scan::F4)},
    {"F5",              Key::Ext(scan::F5)},
    {"F6",              Key::Ext(scan::F6)},
    {"F7",              Key::Ext(scan::F7)},
    {"F8",              Key::Ext(scan::F8)},
    {"F9",              Key::Ext(scan::F9)},
    {"F10",             Key::Ext(scan::F10)},
    {"Shift-F7",        Key::Ext(scan::ShiftF7)},
    {"Shift-Tab",       Key::Ext(scan::ShiftTab)},
    {"Up",              Key::Ext(scan::Up)},
    {"Down",            Key::Ext(scan::Down)},
    {"Left",            Key::Ext(scan::Left)},
    {"Right",           Key::Ext(scan::Right)},
    {"PgUp",            Key::Ext(scan::PgUp)},
    {"PgDn",            Key::Ext(scan::PgDn)},
    {"Home",            Key::Ext(scan::Home)},
    {"End",             Key::Ext(scan::End)},
    {"Ins",             Key::Ext(scan::Ins)},
    {"Del",             Key::Ext(scan::Del)},
    {"Ctrl-Left",       Key::Ext(scan::CtrlLeft)},
    {"Ctrl-Right",      Key::Ext(scan::CtrlRight)},
    {"Ctrl-PgUp",       Key::Ext(scan::CtrlPgUp)},
    {"Ctrl-PgDn",       Key::Ext(scan::CtrlPgDn)},
    {"Ctrl-Home",       Key::Ext(scan::CtrlHome)},
    {"Ctrl-End",        Key::Ext(scan::CtrlEnd)},
    {"Alt-F",           Key::Ext(scan::AltF)},
    {"Enter",           Key::Char(chr::Enter)},
    {"Ctrl-Enter",      Key::Char(chr::CtrlEnter)},
    {"Esc",             Key::Char(chr::Esc)},
    {"Space",           Key::Char(chr::Space)},
    {"Tab",             Key::Char(chr::Tab)},
    {"Backspace",       Key::Char(chr::Backspace)},
    {"Ctrl-Backspace",  Key::Char(chr::CtrlBackspace)},
    {"Ctrl-A",          Key::Char(chr::CtrlA)},
    {"Ctrl-B",          Key::Char(chr::CtrlB)},
    {"Ctrl-C",          Key::Char(chr::CtrlC)},
    {"Ctrl-D",          Key::Char(chr::CtrlD)},
    {"Ctrl-E",          Key::Char(chr::CtrlE)},
    {"Ctrl-F",          Key::Char(chr::CtrlF)},
    {"Ctrl-G",          Key::Char(chr::CtrlG)},
    {"Ctrl-H",          Key::Char(chr::CtrlH)},
    {"Ctrl-I",          Key::Char(chr::CtrlI)},
    {"Ctrl-J",          Key::Char(chr::CtrlJ)},
    {"Ctrl-K",          Key::Char(chr::CtrlK)},
    {"Ctrl-L",          Key::Char(chr::CtrlL)},
    {"Ctrl-M",          Key::Char(chr::CtrlM)},
    {"Ctrl-N",          Key::Char(chr::CtrlN)},
    {"Ctrl-O",          Key::Char(chr::CtrlO)},
    {"Ctrl-P",          Key::Char(chr::CtrlP)},
    {"Ctrl-Q",          Key::Char(chr::CtrlQ)},
    {"Ctrl-R",          Key::Char(chr::CtrlR)},
    {"Ctrl-S",          Key::Char(chr::CtrlS)},
    {"Ctrl-T",          Key::Char(chr::CtrlT)},
    {"Ctrl-U",          Key::Char(chr::CtrlU)},
    {"Ctrl-V",          Key::Char(chr::CtrlV)},
    {"Ctrl-W",          Key::Char(chr::CtrlW)},
    {"Ctrl-X",          Key::Char(chr::CtrlX)},
    {"Ctrl-Y",          Key::Char(chr::CtrlY)},
    {"Ctrl-Z",          Key::Char(chr::CtrlZ)},
};
// clang-format on

// The key of a name, a printable ASCII character by itself; none for a
// name the table does not have.
constexpr std::optional<Key> KeyNamed(std::string_view name) {
  for (const KeyName& n : kKeyNames)
    if (n.name == name) return n.key;
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F)
    return Key::Char(static_cast<std::uint8_t>(name[0]));
  return std::nullopt;
}

// The key's own name; empty for a key without one (a byte above ASCII,
// the mouse).
inline std::string NameOf(Key k) {
  for (const KeyName& n : kKeyNames)
    if (n.key == k) return std::string(n.name);
  if (!k.extended() && k.ch > ' ' && k.ch < 0x7F) return std::string(1, static_cast<char>(k.ch));
  return {};
}

namespace literals {
// "PgDn"_key: a name the table does not have does not compile.
consteval Key operator""_key(const char* name, std::size_t size) {
  const std::optional<Key> k = KeyNamed(std::string_view(name, size));
  if (!k) throw "no key of that name";
  return *k;
}
}  // namespace literals

}  // namespace ui
