#include "request/dialog.h"

#include "base/text.h"
#include "fido/address.h"
#include "ui/entryform.h"
#include "viewer/popup.h"

namespace request {

void RequestDialog(DialogContext& d) {
  const ui::Palette& p = d.palette;
  std::string header = "\xCD\xB9 ";
  header += d.settings.Name;
  header += ' ';
  header += fido::FormatAddress(d.settings.OwnAddress);
  header += " \xCC\xCD";
  viewer::OpenPopup(d.screen, ui::WindowLayout{ui::Rect{3, 5, 77, 15}, header, p.FrameAttr,
                                             p.HeaderAttr, p.TextAttr});
  ui::FormExit exit;
  {
    struct Closer {
      ui::Screen& screen;
      ~Closer() { screen.CloseWindow(); }
    } closer{d.screen};
    ui::EntryForm form(ui::EntryColours{p.EntryPromptAttr, p.EntryFieldAttr, p.EntryEditAttr});
    form.AddText("", 7, 3, std::string(250, 'X'), 7, 5, 70, d.requestLine);
    std::string divider(1, '\xC3');
    divider.append(33, '\xC4');
    divider += "\xB4 To \xC3";
    divider.append(34, '\xC4');
    divider += '\xB4';
    d.screen.WriteAt(3, 9, divider, p.FrameAttr);
    form.AddText("Address ", 11, 5, "", 11, 14, 35, d.bbs.BbsAddressText);
    form.AddText("Name    ", 12, 5, "", 12, 14, 35, d.bbs.ToName);
    form.AddNumber("CPS    ", 13, 5, "99999", 13, 14, 0, 5000, d.bbs.Cps);
    d.screen.WriteAt(4, 15, " Ctrl-Enter for create FRQ, ESC - Abort , PgUp/PgDn save & return ",
                     p.HeaderAttr);
    exit = form.Run(d.screen, d.terminal);
  }
  // Every way out leaves the address complete and in its full form.
  d.bbs.BbsAddress =
      fido::CompleteAddress(fido::ParseAddress(d.bbs.BbsAddressText), d.settings.OwnAddress);
  d.bbs.BbsAddressText = fido::FormatAddress(d.bbs.BbsAddress);
  if (exit == ui::FormExit::Done && !base::TrimControl(d.requestLine).empty() && d.createRequest)
    d.createRequest();
}

}  // namespace request
