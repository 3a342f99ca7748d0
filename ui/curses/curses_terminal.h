// The real terminal through ncursesw: the alternate screen, raw keys, PC
// colours and glyphs. The only part of the program that knows curses.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ui/charset.h"
#include "ui/codepage.h"
#include "ui/keyinput.h"
#include "ui/terminal.h"

namespace ui {

class CursesTerminal : public Terminal {
 public:
  // Takes the terminal: alternate screen, raw mode, no echo, cursor hidden,
  // the mouse and keys with modifiers reported where the terminal can.
  // Glyphs go out, and typed characters come in, in the set `cs`.
  CursesTerminal(CodePage cp, Charset cs);
  // Gives it back as it was (also after an exception unwinds past it).
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // SIGTERM, SIGHUP, SIGINT and every other signal whose default ends the
  // process make the next key read throw base::Interrupted; SIGTSTP, SIGTTOU
  // and SIGTTIN give the terminal back while stopped, and the screen is
  // drawn again after it (ui/curses/terminal_signals.h). Called before the
  // terminal is taken.
  static void InstallSignalHandlers();

  int Rows() const override;
  int Columns() const override;
  // False on a terminal without colours, or with NO_COLOR set: the
  // program then draws with the monochrome attributes.
  bool HasColours() const { return coloursOn_; }
  void Present(const Screen& screen) override;
  Key ReadKey(const Screen& screen) override;
  bool Pasted() const override { return input_.pasting(); }
  void Bell() override;
  void Pause(const Screen& screen, int ms) override;
  void Suspend() override;

  // Gives the terminal back early (before a console line is printed).
  void Close();

  // Why the program cannot draw on terminal type `term` (no cursor
  // addressing, "dumb", unknown); empty when it can. Asked before the
  // terminal is taken.
  static std::optional<std::string> Unusable(const char* term);
  // Whether terminals of type `term` take the requests for modified keys
  // (xterm's modifyOtherKeys, the kitty keyboard protocol) without showing
  // them; others (the linux console) might take them for colours.
  static bool TakesModifiedKeys(std::string_view term);

 private:
  short PairOf(unsigned attr, unsigned& extra);
  // A new size from curses: the screen laid out again, or the one line
  // of a terminal too small.
  void TakeSize(const Screen& screen);
  // Draws the whole screen again, as after a resize or a stop.
  void Redraw(const Screen& screen);
  void AddTerminfoKeys();

  // Byte `ch` just read and every byte the terminal has already sent after
  // it, all stamped with this moment: what came together shares its time.
  void Take(int ch);

  CodePage cp_;
  Charset charset_;
  Shown shown_[256];
  KeyInput input_;
  std::string modesOn_, modesOff_;
  bool open_ = false;
  bool colours16_ = false;
  bool coloursOn_ = false;
  bool tooSmall_ = false;
  // What stands for bold and underline on a terminal without colours.
  unsigned monoBold_ = 0, monoUnderline_ = 0;
  bool pairMade_[257] = {};
};

}  // namespace ui
