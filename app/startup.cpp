#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include "config/bbslist.h"
#include "config/settings.h"
#include "config/text.h"
#include "fido/address.h"
#include "fido/writer.h"
#include "request/bbsentry.h"
#include "request/dialog.h"
#include "viewer/help.h"
#include "viewer/loader.h"
#include "viewer/members.h"
#include "viewer/search.h"
#include "viewer/status.h"

namespace app {

std::string CollectSwitches(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    if (!a.empty() && a[0] == '/') s += a;
  if (s.size() > 255) s.resize(255);
  return s;
}

bool SwitchOn(std::string_view switchText, std::string_view name, bool def) {
  const std::string text = config::FoldLower(switchText);
  std::string n(1, '/');
  n += config::FoldLower(name);
  if (text.find(n + "-") != std::string::npos) return false;
  if (text.find(n) != std::string::npos) return true;
  return def;
}

ui::Palette DefaultPalette() { return ui::Palette{}; }

ui::Palette DnPalette() {
  ui::Palette p;
  p.TextAttr = 0x8F;
  p.FrameAttr = 0x8F;
  p.HeaderAttr = 0x70;
  p.QueuedAttr = 0x8B;
  p.RequestedAttr = 0x87;
  p.CursorAttr = 0x30;
  p.CursorQueuedAttr = 0x3F;
  p.CursorRequestedAttr = 0x37;
  p.EntryPromptAttr = 0x8F;
  p.EntryFieldAttr = 0x8F;
  p.EntryEditAttr = 0x8E;
  return p;
}

std::string ProgramPath(std::string_view argv0, const char* pathVariable) {
  if (argv0.find('/') != std::string_view::npos || pathVariable == nullptr) return std::string(argv0);
  std::string_view path(pathVariable);
  while (true) {
    const std::size_t colon = path.find(':');
    std::string dir(path.substr(0, colon));
    if (dir.empty()) dir.assign(1, '.');
    std::string candidate = dir + "/" + std::string(argv0);
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) break;
    path.remove_prefix(colon + 1);
  }
  return std::string(argv0);
}

std::string ProgramDir(std::string_view programPath) {
  const std::size_t slash = programPath.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(programPath.substr(0, slash + 1));
}

std::string ProgramBase(std::string_view programPath) {
  const std::size_t slash = programPath.rfind('/');
  std::string name(slash == std::string_view::npos ? programPath : programPath.substr(slash + 1));
  if (name.size() > 64) name.resize(64);
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot, 12);
  return name;
}

ui::CodePage ChooseCodePage(int setting, const char* lcAll, const char* lcCtype, const char* lang) {
  if (setting == 437) return ui::CodePage::Cp437;
  if (setting == 866) return ui::CodePage::Cp866;
  const char* locale = nullptr;
  for (const char* v : {lcAll, lcCtype, lang})
    if (v != nullptr && *v != '\0') {
      locale = v;
      break;
    }
  if (locale == nullptr) return ui::CodePage::Cp437;
  const std::string_view l(locale);
  for (std::string_view lang2 : {"ru", "uk", "be"})
    if (l.substr(0, 2) == lang2 && (l.size() == 2 || l[2] == '_' || l[2] == '.' || l[2] == '@'))
      return ui::CodePage::Cp866;
  return ui::CodePage::Cp437;
}

bool ReadConfiguration(Configured& s, const std::string& programPath, const std::string& viewedName,
                       const config::MessageSink& sink) {
  s.bbs.FromList = false;
  s.bbs.BbsAddressText.clear();
  s.bbs.ToName = "SysOp...";
  const std::string dir = ProgramDir(programPath);
  const std::string base = ProgramBase(programPath);
  config::ConfigTable table;
  config::ReadConfig(config::FindWithoutCase(dir, base + ".CFG"), table, sink);
  if (!table.ok) return false;
  config::TakeSettings(table, Version, dir, base, s.settings, s.bbs);
  config::ReadBbsList(config::FindWithoutCase(dir, base + ".Lst"), viewedName, s.bbs, s.settings,
                      s.addressFound, sink);
  config::FreeConfig(table);
  return true;
}

void TakeConfiguration(Session& s, Configured c) {
  s.settings = std::move(c.settings);
  s.bbs = std::move(c.bbs);
  s.addressFound = c.addressFound;
  config::BindText(s.settings.BBSList, s.requestLog);
}

bool StartViewer(Session& s, const std::string& fileName, std::string& error) {
  ui::Screen& scr = s.screen;
  // Window settings: shadows in 0x07, exploding windows at 3 ms a step.
  scr.shadows = true;
  scr.shadowAttr = s.palette.ShadowAttr;
  scr.explode = true;
  scr.animationStep = [&t = s.terminal](const ui::Screen& screen) { t.Pause(screen, 3); };
  s.view.PageRows = scr.rows() - 2;
  s.firstArgument = fileName;
  s.createRequest = [&s] {
    fido::RequestContext r = s.request();
    fido::CreateRequest(r);
  };
  s.requestDialog = [&s] {
    request::DialogContext d{s.screen, s.terminal, s.palette, s.settings, s.bbs, s.requestLine,
                             s.createRequest};
    request::RequestDialog(d);
  };

  scr.OpenWindow(ui::WindowLayout{ui::Rect{1, 1, 80, scr.rows()}, "", s.palette.FrameAttr,
                                s.palette.HeaderAttr, s.palette.TextAttr});
  s.mainWindowOpen = true;

  auto created = viewer::LineStore::Create(s.swapName, s.storeBudget);
  if (!created.store) {
    error = created.error;
    return false;
  }
  s.store = std::move(created.store);

  viewer::Viewer v = s.viewer();
  if (!viewer::LoadViewedFile(v, s.terminal, fileName, s.addressFound, s.foundAddressText,
                              s.viewedFileName)) {
    s.endedAtStart = true;
    return true;
  }
  if (!s.bbs.FromList && s.addressFound) {
    s.bbs.BbsAddressText = s.foundAddressText;
    s.bbs.BbsAddress = fido::ParseAddress(s.bbs.BbsAddressText);
  }
  viewer::ShowStatus(v);
  viewer::ShowTotal(v);
  viewer::ShowBottomLine(v);
  return true;
}

viewer::KeyTable BuildKeyTable(Session& s) {
  using viewer::After;
  namespace sc = ui::scan;
  viewer::KeyTable t;
  auto move = [&s](void (*op)(viewer::Viewer&)) {
    return [&s, op] {
      viewer::Viewer v = s.viewer();
      op(v);
      return After::Continue;
    };
  };
  t.BindExtended({sc::Up}, move(viewer::LineUp));
  t.BindExtended({sc::Down}, move(viewer::LineDown));
  t.BindExtended({sc::PgUp}, move(viewer::PageUp));
  t.BindExtended({sc::PgDn}, move(viewer::PageDown));
  t.BindExtended({sc::Home, sc::CtrlHome, sc::CtrlPgUp}, move(viewer::GoTop));
  t.BindExtended({sc::End, sc::CtrlEnd, sc::CtrlPgDn}, move(viewer::GoBottom));
  auto mark = [&s](void (*op)(request::Marking&)) {
    return [&s, op] {
      request::Marking m = s.marking();
      op(m);
      return After::Continue;
    };
  };
  t.BindExtended({sc::Ins}, mark(request::ToggleMark));
  t.BindChars({ui::chr::Space}, mark(request::ToggleMark));
  t.BindChars({'L', 'l', 0x84, 0xA4, 'V', 'v', 0x8C, 0xAC}, mark(request::EditRequestList));
  auto dialogThenBottomLine = [&s] {
    if (s.requestDialog) s.requestDialog();
    viewer::Viewer v = s.viewer();
    viewer::ShowBottomLine(v);
    return After::Continue;
  };
  t.BindChars({ui::chr::Enter}, dialogThenBottomLine);
  t.BindChars({ui::chr::CtrlEnter}, [&s, dialogThenBottomLine] {
    request::Marking m = s.marking();
    request::ToggleMark(m);
    return dialogThenBottomLine();
  });
  auto find = [&s](void (*op)(viewer::Viewer&, ui::Terminal&, viewer::SearchState&)) {
    return [&s, op] {
      viewer::Viewer v = s.viewer();
      op(v, s.terminal, s.search);
      return After::Continue;
    };
  };
  t.BindExtended({sc::F7}, find(viewer::FindDialog));
  t.BindChars({'F', 'f', 0x80, 0xA0}, find(viewer::FindDialog));
  t.BindExtended({sc::ShiftF7}, find(viewer::FindNext));
  t.BindChars({'N', 'n', 0x92, 0xE2}, find(viewer::FindNext));
  t.BindExtended({sc::F1}, [&s] {
    viewer::Viewer v = s.viewer();
    viewer::ShowHelp(v, s.terminal, Version);
    return After::Continue;
  });
  t.BindExtended({sc::F5}, [&s] {
    request::AppendBbsEntry(s.bbs, s.firstArgument, s.terminal, s.messages);
    return After::Continue;
  });
  // The request writer: G and the letter on its key of a Russian keyboard.
  t.BindChars({'G', 'g', 0x8F, 0xAF}, [&s] {
    fido::RequestContext r = s.request();
    fido::CreateRequest(r);
    return After::Continue;
  });
  t.BindExtended({sc::F10}, [] { return After::EndLoop; });
  t.BindChars({ui::chr::Esc}, [] { return After::EndLoop; });
  return t;
}

void Shutdown(Session& s) {
  if (!s.requestLine.empty() && s.requestDialog) {
    s.screen.ClearWindow();
    s.requestDialog();
  }
  if (s.store) s.store->Dispose();
  s.store.reset();
  if (s.mainWindowOpen) {
    s.screen.CloseWindow();
    s.mainWindowOpen = false;
  }
  s.screen.cursor.visible = true;
}

void ShowFatal(Session& s, const std::string& message) {
  std::string line = message + ". Press any key to return to DOS.";
  if (line.size() > 255) line.resize(255);
  s.screen.WriteLine(line);
  try {
    s.terminal.ReadKey(s.screen);
  } catch (const ui::Interrupted&) {
    // A stop signal while waiting ends the wait as a key would.
  }
  if (s.mainWindowOpen) {
    s.screen.CloseWindow();
    s.mainWindowOpen = false;
  }
  if (s.store) s.store->Dispose();
  s.store.reset();
}

}  // namespace app
