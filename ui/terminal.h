// What the program needs of a terminal: show the screen, read PC keys,
// ring the bell, wait.
#pragma once
#include <functional>
#include <string>

#include "ui/key.h"
#include "ui/screen.h"

namespace ui {

// The sizes the program works at: at least 80 x 24, and never more than
// it will draw and keep, whatever a terminal reports.
inline constexpr int kMinRows = 24, kMinColumns = 80;
inline constexpr int kMaxRows = 500, kMaxColumns = 1000;
inline bool UsableSize(int rows, int columns) { return rows >= kMinRows && columns >= kMinColumns; }
inline int BoundedRows(int rows) { return rows < 0 ? 0 : rows > kMaxRows ? kMaxRows : rows; }
inline int BoundedColumns(int columns) {
  return columns < 0 ? 0 : columns > kMaxColumns ? kMaxColumns : columns;
}
// A terminal's size as the program takes it: what the system reports (0 x
// 0 for none), else LINES and COLUMNS where both are numbers; bounded.
struct TerminalSize {
  int rows = 0, columns = 0;
  bool known() const { return rows > 0 && columns > 0; }
};
inline int SizeNumber(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  long n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    if (n < 1000000) n = n * 10 + (*p - '0');
  }
  return static_cast<int>(n);
}
inline TerminalSize TerminalSizeOf(int reportedRows, int reportedColumns, const char* lines,
                                   const char* columns) {
  TerminalSize t{reportedRows, reportedColumns};
  if (!t.known()) t = TerminalSize{SizeNumber(lines), SizeNumber(columns)};
  if (!t.known()) return TerminalSize{};
  return TerminalSize{BoundedRows(t.rows), BoundedColumns(t.columns)};
}
// NO_COLOR set and not empty asks for no colours.
inline bool NoColourAsked(const char* value) { return value != nullptr && *value != '\0'; }

// "at least 80 columns and 24 rows are needed"
inline std::string SizeNeeded() {
  return "at least " + std::to_string(kMinColumns) + " columns and " + std::to_string(kMinRows) +
         " rows are needed";
}
// The one line shown while the terminal is too small.
inline std::string TooSmallLine(int rows, int columns) {
  return "the terminal has " + std::to_string(columns) + " columns and " + std::to_string(rows) + " rows; " +
         SizeNeeded();
}
// The screen's one line while it is too small, short enough for it.
inline std::string TooSmallNotice(int rows, int columns) {
  return "Needs at least " + std::to_string(kMinColumns) + " x " + std::to_string(kMinRows) + " (now " +
         std::to_string(columns) + " x " + std::to_string(rows) + ")";
}
// While the terminal is too small only Esc and F10 act; the rest would
// work on a screen nobody sees.
inline bool ActsWhileTooSmall(Key k) { return k == Key::Char(chr::Esc) || k == Key::Ext(scan::F10); }

class Terminal {
 public:
  virtual ~Terminal() = default;
  virtual int Rows() const = 0;
  virtual int Columns() const = 0;
  // Shows exactly the cells of `screen` (and its cursor).
  virtual void Present(const Screen& screen) = 0;
  // Shows `screen`, then waits for the next key.
  virtual Key ReadKey(const Screen& screen) = 0;
  // Whether the key ReadKey gave last came in a paste the terminal marked.
  virtual bool Pasted() const { return false; }
  virtual void Bell() = 0;
  // Shows `screen` and waits `ms` milliseconds (window animation).
  virtual void Pause(const Screen& screen, int ms) = 0;
  // Stops the program as the shell's job control does (Ctrl-Z), the
  // terminal given back meanwhile; returns once it goes on, the screen to
  // be drawn again.
  virtual void Suspend() {}

  // Lays the program's screen out again for a new usable size; called by
  // ReadKey before the screen is shown at that size.
  std::function<void(int rows, int columns)> resized;
};

}  // namespace ui
