#include "ui/curses/curses_terminal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

#include <curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "base/fileio.h"
#include "base/signal.h"
#include "ui/curses/terminal_signals.h"

namespace ui {

namespace {

// Appends `piece` to a text handed over for a stop, if it fits whole.
void AddPiece(std::string& text, std::string_view piece) {
  if (text.size() + piece.size() <= kHandOverBytes) text.append(piece);
}

// Appends terminfo capability `name` to a text handed over for a stop.
void AddCapability(std::string& text, const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
  AddPiece(text, s);
}

// PC colour numbers to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool HasCapability(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  return s != nullptr && s != reinterpret_cast<char*>(-1) && *s != '\0';
}

// curses takes the size the system reports, and LINES and COLUMNS only
// where there is none; whatever they hold, no more than the program draws.
void SizeCursesByTheSystem() {
  struct winsize ws = {};
  const bool reported = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row != 0 && ws.ws_col != 0;
  const TerminalSize size = TerminalSizeOf(reported ? ws.ws_row : 0, reported ? ws.ws_col : 0,
                                           std::getenv("LINES"), std::getenv("COLUMNS"));
  const bool bounded = reported && (size.rows != ws.ws_row || size.columns != ws.ws_col);
  if (size.known() && (!reported || bounded)) {
    ::setenv("LINES", std::to_string(size.rows).c_str(), 1);
    ::setenv("COLUMNS", std::to_string(size.columns).c_str(), 1);
    use_tioctl(FALSE);
  } else {
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    use_tioctl(TRUE);
  }
}

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

}  // namespace

void CursesTerminal::InstallSignalHandlers() { InstallTerminalSignals(); }

CursesTerminal::CursesTerminal(CodePage cp, Charset cs)
    : cp_(cp), charset_(std::move(cs)), input_(KeyDecoder(cp, charset_)) {
  termios shell{};
  const bool haveModes = ::tcgetattr(STDOUT_FILENO, &shell) == 0;
  SizeCursesByTheSystem();
  initscr();
  open_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // sequences are decoded by our own table
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  // No look for typed keys in the middle of an update, which broke it off
  // and flushed it in pieces: one key, one update.
  typeahead(-1);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  curs_set(0);
  if (has_colors() && !NoColourAsked(std::getenv("NO_COLOR"))) {
    start_color();
    coloursOn_ = true;
    colours16_ = COLORS >= 16 && COLOR_PAIRS >= 257;
  } else {
    // What the terminal has of bold and underline, each standing in for
    // the other.
    const bool bold = HasCapability("bold"), underline = HasCapability("smul");
    monoBold_ = bold ? A_BOLD : underline ? A_UNDERLINE : 0;
    monoUnderline_ = underline ? A_UNDERLINE : bold ? A_BOLD : 0;
  }
  tooSmall_ = !UsableSize(LINES, COLS);
  AddTerminfoKeys();
  // The glyphs the terminal's set lacks are drawn from its line-drawing set.
  std::string lineDrawing;
  if (!charset_.IsUtf8()) {
    const char* acsc = tigetstr(const_cast<char*>("acsc"));
    if (acsc != nullptr && acsc != reinterpret_cast<char*>(-1))
      for (std::size_t i = 0; acsc[i] != '\0' && acsc[i + 1] != '\0'; i += 2) lineDrawing.push_back(acsc[i]);
  }
  for (int b = 0; b < 256; ++b) shown_[b] = ShownOf(static_cast<std::uint8_t>(b), cp_, charset_, lineDrawing);
  // Keys with modifiers (Ctrl-Enter) and the mouse, where the terminal can
  // say them; switched off again on every way out.
  const char* term = std::getenv("TERM");
  if (term != nullptr && TakesModifiedKeys(term)) {
    // Pastes come marked, so that a paste's lines stay text (ui/keyinput).
    modesOn_ += "\033[>4;1m\033[>1u\033[?2004h";
    modesOff_ += "\033[?2004l\033[<u\033[>4m";
  }
  const char* kmous = tigetstr(const_cast<char*>("kmous"));
  if (kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && kmous[0] != '\0') {
    modesOn_ += "\033[?1000h\033[?1006h";
    modesOff_ = "\033[?1006l\033[?1000l" + modesOff_;
  }
  if (!modesOn_.empty()) {
    // After what curses has queued (the alternate screen: the kitty
    // protocol keeps its modes per screen).
    wrefresh(stdscr);
    base::WriteAll(STDOUT_FILENO, modesOn_);
  }
  // curses catches SIGWINCH without restarting calls; a resize then fails
  // a blocked open or read with EINTR. Restarted, EINTR means a stop
  // signal, which is what the file routines take it for.
  struct sigaction winch = {};
  if (sigaction(SIGWINCH, nullptr, &winch) == 0 && winch.sa_handler != SIG_DFL &&
      winch.sa_handler != SIG_IGN) {
    winch.sa_flags |= SA_RESTART;
    sigaction(SIGWINCH, &winch, nullptr);
  }
  termios program{};
  if (haveModes && ::tcgetattr(STDOUT_FILENO, &program) == 0) {
    std::string leave, enter;
    AddPiece(leave, modesOff_);
    AddCapability(leave, "sgr0");
    AddCapability(leave, "cnorm");
    AddCapability(leave, "rmcup");
    AddCapability(enter, "smcup");
    AddPiece(enter, modesOn_);
    HandOverOnStop(shell, program, leave, enter);
  }
}

CursesTerminal::~CursesTerminal() { Close(); }

void CursesTerminal::Close() {
  if (!open_) return;
  open_ = false;
  EndHandOver();
  if (!modesOff_.empty()) {
    std::fflush(stdout);
    base::WriteAll(STDOUT_FILENO, modesOff_);
  }
  curs_set(1);
  endwin();
  std::fflush(stdout);
}

void CursesTerminal::AddTerminfoKeys() {
  struct Cap {
    const char* name;
    Key key;
  };
  static const Cap caps[] = {
      {"kcuu1", Key::Ext(scan::Up)},        {"kcud1", Key::Ext(scan::Down)},
      {"kcub1", Key::Ext(scan::Left)},      {"kcuf1", Key::Ext(scan::Right)},
      {"khome", Key::Ext(scan::Home)},      {"kend", Key::Ext(scan::End)},
      {"kpp", Key::Ext(scan::PgUp)},        {"knp", Key::Ext(scan::PgDn)},
      {"kich1", Key::Ext(scan::Ins)},       {"kdch1", Key::Ext(scan::Del)},
      {"kcbt", Key::Ext(scan::ShiftTab)},   {"kf1", Key::Ext(scan::F1)},
      {"kf2", Key::Ext(scan::F2)},          {"kf3", Key::Ext(scan::F3)},
      {"kf4", Key::Ext(scan::F4)},          {"kf5", Key::Ext(scan::F5)},
      {"kf6", Key::Ext(scan::F6)},          {"kf7", Key::Ext(scan::F7)},
      {"kf8", Key::Ext(scan::F8)},          {"kf9", Key::Ext(scan::F9)},
      {"kf10", Key::Ext(scan::F10)},        {"kHOM5", Key::Ext(scan::CtrlHome)},
      {"kEND5", Key::Ext(scan::CtrlEnd)},   {"kPRV5", Key::Ext(scan::CtrlPgUp)},
      {"kNXT5", Key::Ext(scan::CtrlPgDn)},  {"kLFT5", Key::Ext(scan::CtrlLeft)},
      {"kRIT5", Key::Ext(scan::CtrlRight)},
  };
  for (const Cap& c : caps) {
    const char* s = tigetstr(const_cast<char*>(c.name));
    // Only escape sequences: a key that sends a plain byte (kbs, say) is
    // decoded as that byte already.
    if (s == nullptr || s == reinterpret_cast<char*>(-1) || s[0] != '\033' || s[1] == '\0') continue;
    input_.decoder().AddSequence(s, c.key);
  }
}

int CursesTerminal::Rows() const { return BoundedRows(LINES); }
int CursesTerminal::Columns() const { return BoundedColumns(COLS); }

short CursesTerminal::PairOf(unsigned attr, unsigned& extra) {
  extra = 0;
  if (!coloursOn_) {
    // No colours: a background is reverse video, a bright foreground
    // bold, blue on black underlined (as on the PC's monochrome screen).
    if ((attr >> 4) & 0x7) extra |= A_REVERSE;
    if (attr & 0x08) extra |= monoBold_;
    if ((attr & 0x07) == 0x01) extra |= monoUnderline_;
    return 0;
  }
  unsigned fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
  if (colours16_) {
    short pair = static_cast<short>(attr + 1);
    if (!pairMade_[pair]) {
      init_pair(pair, static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                static_cast<short>(kCursesColour[bg & 7] + (bg & 8)));
      pairMade_[pair] = true;
    }
    return pair;
  }
  // Eight colours: a bright foreground is bold; a bright background takes
  // its dark colour.
  if (fg & 8) extra = A_BOLD;
  short pair = static_cast<short>(1 + (bg & 7) * 8 + (fg & 7));
  if (!pairMade_[pair]) {
    init_pair(pair, kCursesColour[fg & 7], kCursesColour[bg & 7]);
    pairMade_[pair] = true;
  }
  return pair;
}

void CursesTerminal::Present(const Screen& screen) {
  if (!open_) return;
  if (tooSmall_) {
    werase(stdscr);
    const std::string line = TooSmallNotice(LINES, COLS);
    mvwaddnstr(stdscr, 0, 0, line.c_str(), std::max(0, COLS));
    curs_set(0);
    wrefresh(stdscr);
    return;
  }
  const int rows = std::min(screen.rows(), LINES);
  const int cols = std::min(screen.columns(), COLS);
  for (int y = 1; y <= rows; ++y) {
    for (int x = 1; x <= cols; ++x) {
      const Cell& c = screen.at(x, y);
      const Shown& shown = shown_[c.ch];
      wchar_t wc[CCHARW_MAX + 1] = {static_cast<wchar_t>(shown.c), L'\0'};
      unsigned extra = 0;
      short pair = PairOf(c.attr, extra);
      if (shown.kind == Shown::Kind::LineDrawing) {
        // The set's own character and its attribute (the alternate set).
        attr_t acsAttr = 0;
        short acsPair = 0;
        getcchar(NCURSES_WACS(static_cast<char>(shown.c)), wc, &acsAttr, &acsPair, nullptr);
        extra |= static_cast<unsigned>(acsAttr);
      }
      cchar_t cc;
      setcchar(&cc, wc, extra, pair, nullptr);
      mvwadd_wch(stdscr, y - 1, x - 1, &cc);
    }
  }
  if (screen.cursor.visible && screen.Contains(screen.cursor.col, screen.cursor.row)) {
    wmove(stdscr, screen.cursor.row - 1, screen.cursor.col - 1);
    curs_set(1);
  } else {
    curs_set(0);
  }
  wrefresh(stdscr);
}

void CursesTerminal::Suspend() {
  // The stop handler gives the terminal back and takes it again after
  // SIGCONT; the next key read draws the screen again.
  ::raise(SIGTSTP);
}

Key CursesTerminal::ReadKey(const Screen& screen) {
  bool shown = false, quiet = false;
  int quickErrors = 0;
  for (;;) {
    base::ThrowIfStopped();
    if (TakeRedrawAfterStop()) {
      // Back from a stop: the terminal's screen and cursor are unknown.
      Redraw(screen);
      shown = true;
      continue;
    }
    if (std::optional<Key> k = input_.Next(quiet)) {
      if (tooSmall_ && !ActsWhileTooSmall(*k)) continue;
      return *k;
    }
    quiet = false;
    // Drawn once no key is waiting: keys that came together (a paste) are
    // handled without a frame for each.
    if (!shown) {
      Present(screen);
      shown = true;
    }
    const bool esc = input_.waiting() == KeyInput::Wait::EscTime;
    const int waitMs = esc ? static_cast<int>(KeyInput::kEscTime.count()) : 100;
    wtimeout(stdscr, waitMs);
    const long before = NowMs();
    const int ch = wgetch(stdscr);
    if (ch == ERR) {
      const long waited = NowMs() - before;
      // A closed terminal answers at once, again and again.
      if (waited < 5) {
        if (++quickErrors > 50) throw base::Interrupted{SIGHUP};
      } else {
        quickErrors = 0;
      }
      // Nothing came within the Esc time: a lone ESC is the Esc key. (A
      // millisecond less: the clocks of the wait and of this count differ.)
      quiet = esc && waited + 1 >= waitMs;
      continue;
    }
    quickErrors = 0;
    if (ch == KEY_RESIZE) {
      TakeSize(screen);
      continue;
    }
    Take(ch);
  }
}

void CursesTerminal::Take(int ch) {
  const auto now = KeyInput::Clock::now();
  // A bound, so a terminal that never stops sending still gets its keys
  // handled.
  constexpr int kAtOnce = 4096;
  std::string bytes;
  bool more = true;  // a byte read that the bound left over
  wtimeout(stdscr, 0);
  for (int n = 0; n < kAtOnce && more; ++n) {
    if (ch == KEY_RESIZE) {
      // Handled after the keys that came before it, as it came.
      ungetch(KEY_RESIZE);
      more = false;
      break;
    }
    if (ch >= 0 && ch <= 255) bytes.push_back(static_cast<char>(ch));
    ch = wgetch(stdscr);
    more = ch != ERR;
  }
  if (more) ungetch(ch);
  input_.Add(bytes, now);
}

bool CursesTerminal::TakesModifiedKeys(std::string_view term) {
  for (std::string_view family : {"xterm", "tmux", "screen", "kitty", "foot", "alacritty", "wezterm",
                                  "contour", "ghostty", "st-", "vte", "gnome", "konsole", "mintty", "iterm"})
    if (term.starts_with(family)) return true;
  return false;
}

void CursesTerminal::TakeSize(const Screen& screen) {
  tooSmall_ = !UsableSize(LINES, COLS);
  if (!tooSmall_ && resized) resized(Rows(), Columns());
  Redraw(screen);
}

void CursesTerminal::Redraw(const Screen& screen) {
  clearok(curscr, TRUE);
  werase(stdscr);
  // curses sends a cursor change only when it thinks one is needed.
  curs_set(1);
  curs_set(0);
  Present(screen);
}

void CursesTerminal::Bell() {
  if (!open_) return;
  std::fputs("\a", stdout);
  std::fflush(stdout);
}

void CursesTerminal::Pause(const Screen& screen, int ms) {
  Present(screen);
  napms(ms);
}

}  // namespace ui
