#include "app/commands.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app/mouse.h"
#include "app/openlist.h"
#include "app/startup.h"
#include "request/bbsentry.h"
#include "request/requestlist.h"
#include "request/requestswindow.h"
#include "viewer/help.h"
#include "viewer/search.h"
#include "viewer/status.h"
#include "viewer/view.h"

namespace app {

namespace {

using ui::Key;
using viewer::After;
namespace sc = ui::scan;

template <void (*op)(viewer::Viewer&)>
After Move(Session& s) {
  viewer::Viewer v = s.viewer();
  op(v);
  return After::Continue;
}

template <void (*op)(request::Marking&)>
After Mark(Session& s) {
  request::Marking m = s.marking();
  op(m);
  return After::Continue;
}

template <void (*op)(viewer::Viewer&, ui::Terminal&, viewer::SearchState&)>
After Find(Session& s) {
  viewer::Viewer v = s.viewer();
  op(v, s.terminal, s.search);
  return After::Continue;
}

After RequestDialog(Session& s) {
  if (s.requestDialog) s.requestDialog();
  viewer::Viewer v = s.viewer();
  viewer::ShowBottomLine(v);
  return After::Continue;
}

After MarkThenDialog(Session& s) {
  request::Marking m = s.marking();
  request::ToggleMark(m);
  return RequestDialog(s);
}

const std::vector<NamedCommand>& Table();

// The 19 rows of the help window.
std::vector<std::string> HelpRows() {
  std::vector<std::string> rows(19, std::string(48, ' '));
  for (const NamedCommand& c : Table())
    if (c.helpRow >= 1 && c.helpRow <= 19) rows[c.helpRow - 1] = c.help;
  return rows;
}

After Help(Session& s) {
  viewer::Viewer v = s.viewer();
  viewer::ShowHelp(v, s.terminal, Version, HelpRows());
  return After::Continue;
}

After AppendBbsEntry(Session& s) {
  viewer::Viewer v = s.viewer();
  request::AppendBbsEntry(v, s.bbs, s.firstArgument, s.terminal, s.messages, s.settings.BbsListFile);
  return After::Continue;
}

After CreateRequest(Session& s) {
  // The same writer the dialog's Done runs.
  if (s.createRequest) s.createRequest();
  return After::Continue;
}

After ShowRequests(Session& s) {
  // The mailer may have sent or fetched since the states were last read.
  FollowEarlierRequests(s);
  request::RequestsWindow w{s.viewer(), s.terminal, s.history,  s.journalPath,
                            s.settings, s.clock,    s.busyWait, s.binkd ? s.binkd->killOldBsy : std::nullopt};
  request::ShowRequests(w);
  return After::Continue;
}

// Marked lines not yet requested are never dropped unasked.
After Exit(Session& s) { return MarksSettled(s, Leaving::End) ? After::EndLoop : After::Continue; }

After NewFile(Session& s) {
  OpenAnotherList(s);
  return After::Continue;
}

// Ctrl-K is the first of two keys, as in the editors: Ctrl-K D (or
// Ctrl-D); any other second key does nothing.
bool SecondKeyD(Session& s) {
  const ui::Key k = s.terminal.ReadKey(s.screen);
  const auto d = ui::LetterKeys('D');
  return k == Key::Char(ui::chr::CtrlD) || std::find(d.begin(), d.end(), k) != d.end();
}

After Suspend(Session& s) {
  s.terminal.Suspend();
  return After::Continue;
}

// Keys, then the keys of each command letter (its Cyrillic twins too).
std::vector<Key> KeysOf(std::initializer_list<Key> keys, std::string_view letters = "") {
  std::vector<Key> all(keys);
  for (char letter : letters) {
    const auto twins = ui::LetterKeys(letter);
    all.insert(all.end(), twins.begin(), twins.end());
  }
  return all;
}

// The help rows are the program's own help as it has always read; every
// key they name is bound, and the rows it left blank name the keys it
// did not have.
const std::vector<NamedCommand>& Table() {
  static const std::vector<NamedCommand> commands = {
      {"LineUp", {Key::Ext(sc::Up)}, Move<viewer::LineUp>, 1, " Scroll up        <Up>"},
      {"LineDown",
       {Key::Ext(sc::Down)},
       Move<viewer::LineDown>,
       2,
       " Scroll down      <Down>                        "},
      {"PageUp",
       {Key::Ext(sc::PgUp), Key::Char(ui::chr::CtrlR)},
       Move<viewer::PageUp>,
       3,
       " Page up          <PgUp>      <CtrlR>           "},
      {"PageDown",
       {Key::Ext(sc::PgDn), Key::Char(ui::chr::CtrlC)},
       Move<viewer::PageDown>,
       4,
       " Page down        <PgDn>      <CtrlC>           "},
      {"GoTop",
       {Key::Ext(sc::Home), Key::Ext(sc::CtrlHome), Key::Ext(sc::CtrlPgUp)},
       Move<viewer::GoTop>,
       5,
       " Top of file      <^PgUp>     <Home>            "},
      {"GoBottom",
       {Key::Ext(sc::End), Key::Ext(sc::CtrlEnd), Key::Ext(sc::CtrlPgDn)},
       Move<viewer::GoBottom>,
       6,
       " Bottom of file   <^PgDn>     <End>             "},
      {"FindDialog", KeysOf({Key::Ext(sc::F7)}, "F"), Find<viewer::FindDialog>, 7,
       " Find string      <F7>        <F>               "},
      {"FindNext", KeysOf({Key::Ext(sc::ShiftF7)}, "N"), Find<viewer::FindNext>, 8,
       " Repeat find      <ShiftF7>   <N>               "},
      // As less has it: ? asks for a text to find upwards; P finds it again.
      {"FindBackward",
       {Key::Char('?')},
       Find<viewer::FindBackwardDialog>,
       16,
       " Find backward    <?>         <P>               "},
      {"FindPrevious", KeysOf({}, "P"), Find<viewer::FindPrevious>, 16,
       " Find backward    <?>         <P>               "},
      {"ToggleMark",
       {Key::Ext(sc::Ins), Key::Char(ui::chr::Space)},
       Mark<request::ToggleMark>,
       9,
       " Add in list      <Space>     <Ins>   2 clicks  "},
      {"RequestDialog",
       {Key::Char(ui::chr::Enter)},
       RequestDialog,
       10,
       " View & edit str  <Enter>                       "},
      {"MarkThenDialog",
       {Key::Char(ui::chr::CtrlEnter)},
       MarkThenDialog,
       11,
       " Add in list      <^Enter>    <CtrlJ>           "},
      {"EditRequestList", KeysOf({}, "LV"), Mark<request::EditRequestList>, 12,
       " View & edit list <L>         <V>               "},
      {"AppendBbsEntry", KeysOf({Key::Ext(sc::F5)}, "W"), AppendBbsEntry, 13,
       " Write in config  <F5>        <W>               "},
      {"CreateRequest", KeysOf({}, "G"), CreateRequest, 14,
       " Create Freq      <G>                           "},
      // This BBS's requests of every run and what became of them.
      {"ShowRequests", KeysOf({}, "R"), ShowRequests, 15, " Requests made    <R>                           "},
      {"NewFile",
       {Key::Ext(sc::F3), Key::Char(ui::chr::CtrlK), Key::Ext(sc::AltF)},
       NewFile,
       18,
       "-New file         <F3>        <CtrlK>D  <AltF>  "},
      {"Exit", KeysOf({Key::Ext(sc::F10), Key::Char(ui::chr::Esc)}, "Q"), Exit, 19,
       " Exit             <Esc>       <F10>             "},
      {"Suspend",
       {Key::Char(ui::chr::CtrlZ)},
       Suspend,
       17,
       " Suspend          <CtrlZ>     Mouse: click/wheel"},
      {"Help", {Key::Ext(sc::F1)}, Help, 0, ""},
  };
  return commands;
}

}  // namespace

const std::vector<NamedCommand>& NamedCommands() { return Table(); }

viewer::KeyTable BuildKeyTable(Session& s) {
  viewer::KeyTable t;
  for (const NamedCommand& c : Table()) {
    if (!c.run) continue;
    const viewer::Command command = [&s, run = c.run] { return run(s); };
    const viewer::Command afterD = [&s, run = c.run] { return SecondKeyD(s) ? run(s) : After::Continue; };
    for (Key k : c.keys) {
      if (k.extended()) t.BindExtended({k.scan}, command);
      else t.BindChars({k.ch}, k.ch == ui::chr::CtrlK ? afterD : command);
    }
  }
  BindMouse(t, s);
  // A notice says what happened until the next key; then the row is the
  // entry's again.
  t.AroundEach([&s] { s.view.NoticeFresh = false; },
               [&s] {
                 // The found text is shown until the cursor moves.
                 if (s.view.HitLine != s.view.CurrentLine()) s.view.HitLine = 0;
                 if (s.view.NoticeFresh) return;
                 viewer::Viewer v = s.viewer();
                 if (!s.view.NoticeAfter.empty())
                   viewer::ShowNotice(v, std::exchange(s.view.NoticeAfter, {}));
                 else if (s.view.NoticeUp) viewer::ShowStatus(v);
               });
  return t;
}

}  // namespace app
