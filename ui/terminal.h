// What the program needs of a terminal: show the screen, read PC keys,
// ring the bell, wait.
#pragma once
#include "ui/key.h"
#include "ui/screen.h"

namespace ui {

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
};

}  // namespace ui
