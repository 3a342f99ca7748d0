#include "viewer/help.h"

#include "viewer/popup.h"

namespace viewer {

namespace {
constexpr const char* kHelpTable[19] = {
    " Scroll up        <Up>",
    " Scroll down      <Down>                        ",
    " Page up          <PgUp>      <CtrlR>           ",
    " Page down        <PgDn>      <CtrlC>           ",
    " Top of file      <^PgUp>     <Home>            ",
    " Bottom of file   <^PgDn>     <End>             ",
    " Find string      <F7>        <F>               ",
    " Repeat find      <ShiftF7>   <N>               ",
    " Add in list      <Space>     <Ins>             ",
    " View & edit str  <Enter>                       ",
    " Add in list      <^Enter>                      ",
    " View & edit list <L>         <V>               ",
    " Write in config  <F5>        <W>               ",
    " Create Freq      <G>                           ",
    "                                                ",
    "                                                ",
    "                                                ",
    "-New file         <F3>        <CtrlK>D  <AltF>  ",
    " Exit             <Esc>       <F10>             ",
};
}  // namespace

void ShowHelp(Viewer& v, ui::Terminal& terminal, std::string_view version) {
  std::string header = " Version ";
  header += version;
  header += " & only bug ";
  const ui::Palette& p = v.palette;
  OpenPopup(v.screen, ui::WindowLayout{ui::Rect{16, 3, 65, 23}, header, p.FrameAttr, p.HeaderAttr, p.TextAttr});
  for (int i = 0; i < 19; ++i) v.screen.WriteInWindow(1, i + 1, kHelpTable[i], p.TextAttr);
  // The key that closes the window is not a command.
  struct Closer {
    ui::Screen& s;
    ~Closer() { s.CloseWindow(); }
  } closer{v.screen};
  // Any key or a click closes it; the wheel does not.
  for (;;) {
    const ui::Key k = terminal.ReadKey(v.screen);
    if (!k.mouse() || k.pointer.act == ui::Pointer::Act::Press) break;
  }
}

}  // namespace viewer
