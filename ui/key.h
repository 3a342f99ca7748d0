// A key as the PC keyboard gives it: a character code, or 0 and a scan code.
#pragma once
#include <cstdint>

namespace ui {

// What the mouse did, at a cell of the screen (1-based). Only these come
// through; other buttons, releases and motion are no event of ours.
struct Pointer {
  enum class Act : std::uint8_t { None, Press, WheelUp, WheelDown };
  Act act = Act::None;
  std::uint8_t clicks = 1;  // 2 for the second press of a double click
  std::uint16_t col = 0, row = 0;
  friend bool operator==(Pointer, Pointer) = default;
};

struct Key {
  std::uint8_t ch = 0;    // character code; 0 for an extended key
  std::uint8_t scan = 0;  // scan code of an extended key (ch == 0)
  Pointer pointer{};      // the event of a mouse key (scan::Mouse)

  static constexpr Key Char(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key Ext(std::uint8_t s) { return Key{0, s}; }
  static constexpr Key Mouse(Pointer p);
  bool extended() const { return ch == 0; }
  bool mouse() const;
  friend bool operator==(Key, Key) = default;
};

// Scan codes of the extended keys the program knows.
namespace scan {
constexpr std::uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40,
                       F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D,
                       End = 0x4F, Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
constexpr std::uint8_t ShiftF7 = 0x5A, ShiftTab = 0x0F;
constexpr std::uint8_t CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPgDn = 0x76,
                       CtrlHome = 0x77, CtrlPgUp = 0x84;
// No key of the PC: a mouse event, which no command table binds as a key.
constexpr std::uint8_t Mouse = 0xFF;
}  // namespace scan

constexpr Key Key::Mouse(Pointer p) { return Key{0, scan::Mouse, p}; }
inline bool Key::mouse() const { return ch == 0 && scan == scan::Mouse; }

// Character codes with a name.
namespace chr {
constexpr std::uint8_t Backspace = 0x08, Tab = 0x09, CtrlEnter = 0x0A, Enter = 0x0D,
                       Esc = 0x1B, Space = 0x20;
}  // namespace chr

}  // namespace ui
