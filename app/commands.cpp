#include "app/commands.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/mouse.h"
#include "app/openlist.h"
#include "app/startup.h"
#include "request/bbsentry.h"
#include "request/requestlist.h"
#include "request/requestswindow.h"
#include "ui/keyname.h"
#include "viewer/help.h"
#include "viewer/layout.h"
#include "viewer/search.h"
#include "viewer/status.h"
#include "viewer/view.h"

namespace app {

namespace {

using ui::Key;
using viewer::After;

// The operation is a template argument, so each instance is a plain function that fits
// NamedCommand::run, which cannot hold captures. The Viewer is a named local because op takes it
// by reference.
template <void (*op)(viewer::Viewer&)>
After Move(Session& s) {
  viewer::Viewer v = s.viewer();
  op(v);
  return After::Continue;
}

// The same adapter for operations on a Marking. MarkThenDialog does without it, as it has a second
// step to run.
template <void (*op)(request::Marking&)>
After Mark(Session& s) {
  request::Marking m = s.marking();
  op(m);
  return After::Continue;
}

// FindDialog and FindNext both get the session's one SearchState by reference, so what one leaves
// there the other finds at a later key.
template <void (*op)(viewer::Viewer&, ui::Terminal&, viewer::SearchState&)>
After Find(Session& s) {
  viewer::Viewer v = s.viewer();
  op(v, s.terminal, s.search);
  return After::Continue;
}

// The list sideways by a step of 8 columns, or by half the text area.
template <int direction, bool half>
After Sideways(Session& s) {
  viewer::Viewer v = s.viewer();
  const int step = half ? std::max(1, viewer::MainLayoutOf(s.screen).text.width() / 2) : 8;
  viewer::ScrollSideways(v, direction * step);
  return After::Continue;
}

// The dialog is a hook that may be unset; then only the bottom line is drawn again. The Viewer is
// made after the dialog returns, from the session as the dialog left it.
After RequestDialog(Session& s) {
  if (s.requestDialog) s.requestDialog();
  viewer::Viewer v = s.viewer();
  viewer::ShowBottomLine(v);
  return After::Continue;
}

// The mark changes before the dialog opens, so the dialog runs on the new state.
After MarkThenDialog(Session& s) {
  request::Marking m = s.marking();
  request::ToggleMark(m);
  return RequestDialog(s);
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
  // Without a binkd configuration there is no killOldBsy to hand on, and the window gets nullopt.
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

// The second of two keys, as the editors have Ctrl-K D: the letter, its
// twins or Ctrl with it (Ctrl-K Ctrl-D); any other key does nothing.
bool SecondKeyIs(Session& s, char letter) {
  const ui::Key k = s.terminal.ReadKey(s.screen);
  const auto twins = ui::LetterKeys(letter);
  return k == Key::Char(static_cast<std::uint8_t>(letter - '@')) ||
         std::find(twins.begin(), twins.end(), k) != twins.end();
}

After Suspend(Session& s) {
  s.terminal.Suspend();
  return After::Continue;
}

bool IsLetter(std::string_view name) { return name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z'; }

// The keys of a binding: its key, or a command letter's four; of two
// keys the first.
std::vector<Key> KeysOfBinding(std::string_view binding) {
  const std::string_view first = binding.substr(0, binding.find(' '));
  if (IsLetter(first)) {
    const auto twins = ui::LetterKeys(first[0]);
    return {twins.begin(), twins.end()};
  }
  const std::optional<Key> k = ui::KeyNamed(first);
  if (!k) throw std::logic_error("a command is bound to no key: " + std::string(binding));
  return {*k};
}

// The letter that must follow the first key of a binding, 0 for none.
char SecondOf(std::string_view binding) {
  const std::size_t blank = binding.find(' ');
  if (blank == std::string_view::npos) return 0;
  const std::string_view second = binding.substr(blank + 1);
  if (!IsLetter(second))
    throw std::logic_error("the second of two keys is no letter: " + std::string(binding));
  return second[0];
}

// Each command with the keys it is bound to and its row of the help. The
// help names the first keys of a row's commands; its rows are the
// program's own help as it has always read, and the rows it left blank
// name the commands it did not have.
std::vector<NamedCommand> Commands() {
  // clang-format off
  return {
      // name             bindings                               runs                               help: row, title, keys named, after them
      {"LineUp",          {"Up"},                                Move<viewer::LineUp>,              {1,  " Scroll up", 1}},
      {"LineDown",        {"Down"},                              Move<viewer::LineDown>,            {2,  " Scroll down", 1}},
      {"PageUp",          {"PgUp", "Ctrl-R"},                    Move<viewer::PageUp>,              {3,  " Page up", 2}},
      {"PageDown",        {"PgDn", "Ctrl-C"},                    Move<viewer::PageDown>,            {4,  " Page down", 2}},
      {"GoTop",           {"Ctrl-PgUp", "Home", "Ctrl-Home"},    Move<viewer::GoTop>,               {5,  " Top of file", 2}},
      {"GoBottom",        {"Ctrl-PgDn", "End", "Ctrl-End"},      Move<viewer::GoBottom>,            {6,  " Bottom of file", 2}},
      // Lines wider than the text area: the whole list sideways.
      {"ScrollLeft",      {"Left"},                              Sideways<-1, false>,               {}},
      {"ScrollRight",     {"Right"},                             Sideways<1, false>,                {}},
      {"HalfPageLeft",    {"Ctrl-Left"},                         Sideways<-1, true>,                {}},
      {"HalfPageRight",   {"Ctrl-Right"},                        Sideways<1, true>,                 {}},
      {"FindDialog",      {"F7", "F"},                           Find<viewer::FindDialog>,          {7,  " Find string", 2}},
      {"FindNext",        {"Shift-F7", "N"},                     Find<viewer::FindNext>,            {8,  " Repeat find", 2}},
      // As less has it: ? asks for a text to find upwards; P finds it again.
      {"FindBackward",    {"?"},                                 Find<viewer::FindBackwardDialog>,  {16, " Find backward", 1}},
      {"FindPrevious",    {"P"},                                 Find<viewer::FindPrevious>,        {16, "", 1}},
      {"ToggleMark",      {"Space", "Ins"},                      Mark<request::ToggleMark>,         {9,  " Add in list", 2, "   2 clicks"}},
      {"RequestDialog",   {"Enter"},                             RequestDialog,                     {10, " View & edit str", 1}},
      {"MarkThenDialog",  {"Ctrl-Enter", "Ctrl-J"},              MarkThenDialog,                    {11, " Add in list", 2}},
      {"EditRequestList", {"L", "V"},                            Mark<request::EditRequestList>,    {12, " View & edit list", 2}},
      {"AppendBbsEntry",  {"F5", "W"},                           AppendBbsEntry,                    {13, " Write in config", 2}},
      {"CreateRequest",   {"G"},                                 CreateRequest,                     {14, " Create Freq", 1}},
      // This BBS's requests of every run and what became of them.
      {"ShowRequests",    {"R"},                                 ShowRequests,                      {15, " Requests made", 1}},
      {"NewFile",         {"F3", "Ctrl-K D", "Alt-F"},           NewFile,                           {18, "-New file", 3}},
      {"Exit",            {"Esc", "F10", "Q"},                   Exit,                              {19, " Exit", 2}},
      {"Suspend",         {"Ctrl-Z"},                            Suspend,                           {17, " Suspend", 1, "     Mouse: click/wheel"}},
      {"Help",            {"F1"},                                Help,                              {}},
  };
  // clang-format on
}

const std::vector<NamedCommand>& Table() {
  static const std::vector<NamedCommand> commands = [] {
    std::vector<NamedCommand> all = Commands();
    for (NamedCommand& c : all)
      for (std::string_view binding : c.bindings) {
        SecondOf(binding);  // refuses a second key that is no letter
        for (Key k : KeysOfBinding(binding))
          if (std::find(c.keys.begin(), c.keys.end(), k) == c.keys.end()) c.keys.push_back(k);
      }
    return all;
  }();
  return commands;
}

}  // namespace

const std::vector<NamedCommand>& NamedCommands() { return Table(); }

// The help window's rows: each with the title of its first command, the
// keys every command of it names, and the last one's tail.
std::vector<std::string> HelpRows() {
  std::vector<std::string> rows;
  for (int row = 1; row <= viewer::kHelpRows; ++row) {
    std::string_view title, tail;
    std::vector<std::string> keys;
    for (const NamedCommand& c : Table()) {
      if (c.help.row != row) continue;
      if (title.empty()) title = c.help.title;
      if (!c.help.tail.empty()) tail = c.help.tail;
      for (int i = 0; i < c.help.keys && i < static_cast<int>(c.bindings.size()); ++i)
        keys.push_back(viewer::HelpKeyName(c.bindings[static_cast<std::size_t>(i)]));
    }
    rows.push_back(viewer::HelpRow(title, keys, tail));
  }
  return rows;
}

viewer::KeyTable BuildKeyTable(Session& s) {
  viewer::KeyTable t;
  for (const NamedCommand& c : Table()) {
    if (!c.run) continue;
    for (std::string_view binding : c.bindings) {
      const char second = SecondOf(binding);
      const viewer::Command command = [&s, run = c.run, second] {
        return second == 0 || SecondKeyIs(s, second) ? run(s) : After::Continue;
      };
      for (Key k : KeysOfBinding(binding)) {
        if (k.extended()) t.BindExtended({k.scan}, command);
        else t.BindChars({k.ch}, command);
      }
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
