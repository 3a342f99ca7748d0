// A key as the PC keyboard gives it: a character code, or 0 and a scan code.
#pragma once
#include <array>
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
constexpr std::uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
                       F9 = 0x43, F10 = 0x44;
constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F,
                       Down = 0x50, PgDn = 0x51, Ins = 0x52, Del = 0x53;
constexpr std::uint8_t ShiftF7 = 0x5A, ShiftTab = 0x0F;
// Alt with a letter: the letter key's own scan code.
constexpr std::uint8_t AltF = 0x21;
constexpr std::uint8_t CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPgDn = 0x76, CtrlHome = 0x77,
                       CtrlPgUp = 0x84;
// No key of the PC: a mouse event, which no command table binds as a key.
constexpr std::uint8_t Mouse = 0xFF;
}  // namespace scan

constexpr Key Key::Mouse(Pointer p) { return Key{0, scan::Mouse, p}; }
inline bool Key::mouse() const { return ch == 0 && scan == scan::Mouse; }

// Character codes with a name: Ctrl with a letter gives the letter's
// place in the alphabet; Ctrl-Backspace gives 0x7F.
namespace chr {
constexpr std::uint8_t Backspace = 0x08, Tab = 0x09, CtrlEnter = 0x0A, Enter = 0x0D, Esc = 0x1B, Space = 0x20,
                       CtrlBackspace = 0x7F;
constexpr std::uint8_t CtrlA = 0x01, CtrlB = 0x02, CtrlC = 0x03, CtrlD = 0x04, CtrlE = 0x05, CtrlF = 0x06,
                       CtrlG = 0x07, CtrlH = 0x08, CtrlI = 0x09, CtrlJ = 0x0A, CtrlK = 0x0B, CtrlL = 0x0C,
                       CtrlM = 0x0D, CtrlN = 0x0E, CtrlO = 0x0F, CtrlP = 0x10, CtrlQ = 0x11, CtrlR = 0x12,
                       CtrlS = 0x13, CtrlT = 0x14, CtrlU = 0x15, CtrlV = 0x16, CtrlW = 0x17, CtrlX = 0x18,
                       CtrlY = 0x19, CtrlZ = 0x1A;
}  // namespace chr

// The keys of a command letter ('A' to 'Z'): the Latin capital and small
// letter, then the capital and small Cyrillic letter (code page 866) on
// the same key of a Russian keyboard.
constexpr std::array<Key, 4> LetterKeys(char latin) {
  // The capitals of the Russian layout on the keys A to Z.
  constexpr std::uint8_t kRussian[26] = {0x94, 0x88, 0x91, 0x82, 0x93, 0x80, 0x8F, 0x90, 0x98,
                                         0x8E, 0x8B, 0x84, 0x9C, 0x92, 0x99, 0x87, 0x89, 0x8A,
                                         0x9B, 0x85, 0x83, 0x8C, 0x96, 0x97, 0x8D, 0x9F};
  const auto capital = static_cast<std::uint8_t>(latin);
  const std::uint8_t cyrillic = kRussian[capital - 'A'];
  // Small letters: a-p at 0xA0, r-ya at 0xE0.
  const auto small = static_cast<std::uint8_t>(cyrillic < 0x90 ? cyrillic + 0x20 : cyrillic + 0x50);
  return {Key::Char(capital), Key::Char(static_cast<std::uint8_t>(capital + 32)), Key::Char(cyrillic),
          Key::Char(small)};
}

}  // namespace ui
