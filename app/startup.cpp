#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include "app/places.h"
#include "config/bbslist.h"
#include "config/settings.h"
#include "config/text.h"
#include "fido/address.h"
#include "fido/writer.h"
#include "request/dialog.h"
#include "viewer/loader.h"
#include "viewer/members.h"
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

namespace {

std::string SearchPath(std::string_view argv0, const char* pathVariable) {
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

}  // namespace

std::string ProgramPath(std::string_view argv0, const char* pathVariable, const char* selfLink) {
  std::string found = SearchPath(argv0, pathVariable);
  struct stat st;
  // A bare name not found on PATH names no file either.
  if (selfLink == nullptr || (found.find('/') != std::string::npos && ::lstat(found.c_str(), &st) == 0))
    return found;
  // A wrapper passed a name that is no file: the running executable says.
  std::string target(4096, '\0');
  const ssize_t n = ::readlink(selfLink, target.data(), target.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return found;
  target.resize(static_cast<std::size_t>(n));
  return target;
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
  ConfigSearch search;
  search.dirs = {ProgramDir(programPath)};
  search.base = ProgramBase(programPath);
  return ReadConfiguration(s, search, viewedName, sink);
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
