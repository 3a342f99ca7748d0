// The real terminal through ncursesw: the alternate screen, raw keys, PC
// colours and glyphs. The only part of the program that knows curses.
#pragma once
#include <string>

#include "ui/codepage.h"
#include "ui/keydecode.h"
#include "ui/terminal.h"

namespace ui {

class CursesTerminal : public Terminal {
 public:
  // Takes the terminal: alternate screen, raw mode, no echo, cursor hidden.
  explicit CursesTerminal(CodePage cp);
  // Gives it back as it was (also after an exception unwinds past it).
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // SIGTERM, SIGHUP, SIGINT and every other signal whose default ends the
  // process make the next key read throw Interrupted; SIGTSTP gives the
  // terminal back while stopped, and the screen is drawn again after it.
  // Called before the terminal is taken.
  static void InstallSignalHandlers();
  static int PendingSignal();

  int Rows() const override;
  int Columns() const override;
  void Present(const Screen& screen) override;
  Key ReadKey(const Screen& screen) override;
  void Bell() override;
  void Pause(const Screen& screen, int ms) override;

  // Gives the terminal back early (before a console line is printed).
  void Close();

 private:
  short PairOf(unsigned attr, unsigned& extra);
  // Draws the whole screen again, as after a resize or a stop.
  void Redraw(const Screen& screen);
  void AddTerminfoKeys();

  CodePage cp_;
  KeyDecoder decoder_;
  std::string pending_;
  bool open_ = false;
  bool colours16_ = false;
  bool coloursOn_ = false;
  bool pairMade_[257] = {};
};

}  // namespace ui
