/*
 * Runs the form in which a request is typed and addressed, and leaves the BBS record consistent
 * however the form is left. The form edits the caller's request line and BBS fields in place
 * through the context, so there is no separate copy to undo. With nodelists, one status row
 * follows the address: it is redrawn when the form stores a field and after a lookup, which itself
 * writes the address and name into the same record. Only after the form has closed is the address
 * completed, and only then may the callback that creates the request run.
 */
#include "request/dialog.h"

#include "base/text.h"
#include "fido/address.h"
#include "request/transport.h"
#include "ui/entryform.h"
#include "ui/lineeditor.h"
#include "ui/picklist.h"
#include "viewer/popup.h"

namespace request {

namespace {

// Row 14 lies between the CPS field and the bottom frame; 72 columns from column 5 end at 76, just
// inside the frame at 77.
constexpr int kLineRow = 14, kLineCol = 5;
constexpr std::size_t kLineWidth = 72;
constexpr std::size_t kMaxMatches = 1000;
constexpr int kUpdateRow = 8;

// Resizing both cuts and pads: a long text cannot run over the frame, and a short one wipes what
// the row showed before.
void ShowLine(DialogContext& d, std::string text) {
  text.resize(kLineWidth, ' ');
  d.screen.WriteAt(kLineCol, kLineRow, text, d.palette.TextAttr);
}

// The address typed, completed by ours: blank is ours, as ever; a net's
// host (node 0) stays its host.
fido::FidoAddress TypedAddress(const DialogContext& d) {
  const fido::FidoAddress a = fido::ParseAddress(d.bbs.BbsAddressText);
  if (fido::AddressMissing(a)) return fido::CompleteAddress(a, d.settings.OwnAddress);
  return config::CompletedBbsAddress(a, d.settings);
}

// `problem` between `before` and `after` on the line: a problem too long
// is cut at its start, so the cause at its end is read.
std::string Fitted(const std::string& before, const std::string& problem, const std::string& after) {
  // The sizes are unsigned, so the test keeps the subtraction from wrapping when the fixed words
  // alone fill the row. With "no nodelist read: " (18) before and nothing after, the problem gets
  // 54 columns.
  const std::size_t around = before.size() + after.size();
  return before + PathTail(problem, around < kLineWidth ? kLineWidth - around : 0) + after;
}

std::string Column(std::string_view s, std::size_t width) {
  return base::PaddedTo(s.substr(0, width), width);
}

// The part of a name asked for, the matches of every list (the newest
// first) in a pick list; the one taken fills the address and the name.
// False when nothing was found: the dialog's line says so.
bool FindInNodelist(DialogContext& d) {
  const ui::Palette& p = d.palette;
  std::string part;
  viewer::OpenPopup(d.screen, ui::WindowLayout{ui::Rect{5, 16, 76, 20},
                                               " Find in the nodelist: part of a system's or SysOp's name ",
                                               p.FrameAttr, p.HeaderAttr, p.TextAttr});
  ui::EditExit exit;
  {
    // The guard's scope ends before the search, so the prompt is gone from the screen on every way
    // out before the pick list opens.
    struct Closer {
      ui::Screen& screen;
      ~Closer() { screen.CloseWindow(); }
    } closer{d.screen};
    exit = ui::EditLine(d.screen, d.terminal, ui::LineEditorField{18, 7, 68, 67, p.TextAttr, 0x03}, part);
  }
  // An abandoned or blank prompt counts as no failure: the caller then redraws the address line as
  // usual.
  if (exit != ui::EditExit::Accepted || part.empty()) return true;

  struct Match {
    std::size_t list, index;
  };
  std::vector<Match> matches;
  const std::vector<fido::Nodelist>& lists = d.nodelists->lists;
  // All lists share one limit: if the first gives 990 matches, the next is asked for 10 at most.
  for (std::size_t l = 0; l < lists.size() && matches.size() < kMaxMatches; ++l)
    for (std::size_t i : lists[l].Search(part, d.fold, kMaxMatches - matches.size()))
      matches.push_back(Match{l, i});
  if (matches.empty()) {
    d.terminal.Bell();
    if (lists.empty() && !d.nodelists->problems.empty())
      ShowLine(d, Fitted("no nodelist read: ", d.nodelists->problems.front(), ""));
    else ShowLine(d, "nothing in the nodelist holds \"" + part + "\"");
    return false;
  }
  // Items are numbered from 1, the matches from 0. Only the rows asked for are built, each 72
  // wide: a blank, columns of 15, 22, 14 and 17, and three blanks between.
  const auto row = [&](int item) {
    const Match& m = matches[static_cast<std::size_t>(item - 1)];
    const fido::NodeEntry e = lists[m.list].At(m.index);
    std::string row = " ";
    for (const std::string& column : {Column(fido::ShortAddress(e.address), 15), Column(e.system, 22),
                                      Column(e.location, 14), Column(e.sysop, 17)})
      row.append(column).append(" ");
    row.pop_back();
    return row;
  };
  std::string header = " ";
  header.append(std::to_string(matches.size()))
      .append(matches.size() >= kMaxMatches ? " and more" : "")
      .append(" found ( Take - Enter ) ");
  const ui::PickColours colours = ui::ListColours(p);
  int choice = 1;
  const int count = static_cast<int>(matches.size());
  const ui::PickList list{row, count, ui::Rect{3, 2, 77, 24}, true, colours, header};
  if (ui::PickWindow(d.screen, d.terminal, list, choice) != ui::PickCommand::Select) return true;
  const Match& m = matches[static_cast<std::size_t>(choice - 1)];
  const fido::NodeEntry e = lists[m.list].At(m.index);
  d.bbs.BbsAddressText = fido::FormatAddress(e.address);
  // An entry without a SysOp leaves the name typed before; 35 is also the width of the form's name
  // field.
  if (!e.sysop.empty()) d.bbs.ToName = e.sysop.substr(0, 35);
  return true;
}

}  // namespace

std::string NodelistLine(const viewer::Nodelists& n, const fido::FidoAddress& a) {
  if (const auto found = fido::LookUpNode(n.lists, a)) return fido::DescribeNode(*found);
  const std::string line = fido::ShortAddress(a) + ": not in the nodelist";
  if (n.problems.empty()) return line;
  return Fitted(line + " (", n.problems.front(), ")");
}

std::string UpdateLine(std::size_t count, bool inFull) {
  std::string line =
      count == 1 ? "1 marked file we have: " : std::to_string(count) + " marked files we have: ";
  return line + (inFull ? "asked in full (F3: only if newer)" : "asked only if newer (F3: in full)");
}

void RequestDialog(DialogContext& d) {
  const ui::Palette& p = d.palette;
  std::string header = "\xCD\xB9 ";
  header += d.settings.Name;
  header += ' ';
  header += fido::FormatAddress(d.settings.OwnAddress);
  header += " \xCC\xCD";
  viewer::OpenPopup(d.screen,
                    ui::WindowLayout{ui::Rect{3, 5, 77, 15}, header, p.FrameAttr, p.HeaderAttr, p.TextAttr});
  // Kept to tell afterwards whether an address that stood for a blank one was left as it was.
  const std::string addressBefore = d.bbs.BbsAddressText;
  ui::FormExit exit;
  {
    struct Closer {
      ui::Screen& screen;
      ~Closer() { screen.CloseWindow(); }
    } closer{d.screen};
    ui::EntryForm form(ui::EntryColours{p.EntryPromptAttr, p.EntryFieldAttr, p.EntryEditAttr});
    form.AddText("", 7, 3, std::string(250, 'X'), 7, 5, 70, d.requestLine);
    std::string divider(1, '\xC3');
    // 1 + 33 + 6 + 34 + 1 characters make 75, the frame's width from column 3 to 77.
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
    if (d.updates != 0 && d.askInFull != nullptr) {
      const auto show = [&d] {
        d.screen.WriteAt(kLineCol, kUpdateRow, base::PaddedTo(UpdateLine(d.updates, *d.askInFull), 70),
                         d.palette.TextAttr);
      };
      show();
      form.OnKey(ui::Key::Ext(kInFullKey), [&d, show] {
        *d.askInFull = !*d.askInFull;
        show();
      });
    }
    if (d.nodelists != nullptr) {
      d.screen.WriteAt(70, 15, "F2 Find", p.HeaderAttr);
      const auto update = [&d] { ShowLine(d, NodelistLine(*d.nodelists, TypedAddress(d))); };
      update();
      form.OnStore(update);
      // After a failed search the line holds its message, which a redraw would overwrite at once.
      form.OnKey(ui::Key::Ext(kFindKey), [&d, update] {
        if (FindInNodelist(d)) update();
      });
    }
    exit = form.Run(d.screen, d.terminal);
  }
  // Every way out leaves the address complete and in its full form. A
  // blank one is ours, and stays so until another is typed.
  d.bbs.BlankMadeOurs = fido::AddressMissing(fido::ParseAddress(d.bbs.BbsAddressText)) ||
                        (d.bbs.BlankMadeOurs && d.bbs.BbsAddressText == addressBefore);
  // The blank test above needs the text as typed, so it must come before the completed address
  // replaces that text.
  d.bbs.BbsAddress = TypedAddress(d);
  d.bbs.BbsAddressText = fido::FormatAddress(d.bbs.BbsAddress);
  if (d.nodelists != nullptr) d.bbs.NodelistSysOp = fido::ListedSysOp(d.nodelists->lists, d.bbs.BbsAddress);
  // Leaving without Done creates nothing, yet the address work above has already been kept.
  if (exit != ui::FormExit::Done) return;
  if (!base::TrimControl(d.requestLine).empty()) {
    if (d.createRequest) d.createRequest();
  } else if (d.nothingTyped) {
    d.nothingTyped();
  }
}

}  // namespace request
