#include "app/startup.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/address.h"
#include "fido/nodelist.h"
#include "request/dialog.h"
#include "request/run.h"
#include "viewer/layout.h"
#include "viewer/reading/viewedfile.h"
#include "viewer/status.h"
#include "viewer/toprow.h"

namespace app {

namespace {

// One step of the window's animation, 3 ms: the screen shown, `work` done
// within the step, and what is left of it waited. Without work, the pause.
void Pace(ui::Terminal& t, const ui::Screen& screen,
          const std::function<void(std::chrono::steady_clock::time_point until)>& work) {
  if (!work) return t.Pause(screen, 3);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
  t.Present(screen);
  work(until);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      until - std::chrono::steady_clock::now() + std::chrono::microseconds(500));
  t.Pause(screen, std::max(0, static_cast<int>(left.count())));
}

// Window settings: shadows in 0x07, exploding windows at 3 ms a step; work
// that follows a closing (a search) is done in its last step.
void SetUpWindows(Session& s) {
  ui::Screen& scr = s.screen;
  scr.shadows = true;
  scr.shadowAttr = s.palette.ShadowAttr;
  scr.explode = true;
  scr.animationStep = [&t = s.terminal](const ui::Screen& screen) { Pace(t, screen, {}); };
  scr.busyStep = [&t = s.terminal](const ui::Screen& screen, const std::function<void()>& work) {
    Pace(t, screen, [&work](auto) { work(); });
  };
  // A new size lays out every window again, the main window first.
  s.terminal.resized = [&scr](int rows, int columns) {
    scr.Resize(ui::BoundedRows(rows), ui::BoundedColumns(columns));
  };
}

// What the request keys start: the dialog, and the writer its Done runs.
void SetUpRequests(Session& s) {
  s.createRequest = [&s] {
    request::RequestContext r = s.request();
    request::CreateRequest(r);
    FollowEarlierRequests(s);
  };
  s.requestDialog = [&s] {
    request::DialogContext d{s.screen, s.terminal,    s.palette,      s.settings,
                             s.bbs,    s.requestLine, s.createRequest};
    d.nothingTyped = [&s] {
      viewer::Viewer v = s.viewer();
      viewer::ShowNotice(v, request::NothingRequested(s.requestList.count));
    };
    if (!s.settings.Nodelist.empty()) {
      d.nodelists = &s.nodelists;
      d.fold = base::SearchFold();
    }
    if (s.takesUpdates() && s.requestList.count != 0) {
      const request::FileRequest marked = request::TakeRequest(*s.store, s.requestList, {});
      for (const request::RequestedFile& f : marked.files)
        if (s.history.CopyTime(f.entry.FileName) != 0) ++d.updates;
      d.askInFull = &s.askInFull;
    }
    request::RequestDialog(d);
  };
}

// The main window, opened in two steps: the frame is seen to grow from
// half its size, and the viewed file loads in the steps' pauses.
void OpenMainWindow(Session& s, viewer::ViewedFile& viewed) {
  ui::Screen& scr = s.screen;
  const auto pacer = scr.animationStep;
  if (viewed.LoadsEarly())
    scr.animationStep = [&t = s.terminal, &viewed](const ui::Screen& screen) {
      Pace(t, screen, [&viewed](auto until) { viewed.Step(until); });
    };
  const viewer::MainLayout layout = viewer::MainLayoutOf(scr);
  s.view.PageRows = layout.text.height();
  s.view.Columns = scr.columns();
  scr.OpenWindow(
      ui::WindowLayout{layout.frame, "", s.palette.FrameAttr, s.palette.HeaderAttr, s.palette.TextAttr}, 2);
  scr.OnResize({[](int rows, int columns) { return viewer::MainLayoutOf(rows, columns).frame; },
                [&s] {
                  if (!s.store) return;
                  viewer::Viewer v = s.viewer();
                  viewer::LayOutAgain(v);
                }});
  s.mainWindowOpen = true;
  scr.animationStep = pacer;
}

// The rows about the page: status, a cut told, total, bottom line.
void ShowTopAndBottom(Session& s) {
  viewer::Viewer v = s.viewer();
  viewer::ShowStatus(v);
  viewer::ShowCutNotice(v);
  viewer::ShowTopRowFields(v);
  viewer::ShowBottomLine(v);
  std::string told = s.history.notice();
  if (s.bbs.PasswordExposed) {
    // Told once, at start, in place of the journal's notice; never the password itself.
    told = " Others can read the request password in " + s.settings.BbsListFile + ": chmod 600 it";
  }
  // After the cut's notice, not in its place: the next key shows it.
  if (told.empty()) return;
  const std::string notice = viewer::FitPlace(told, viewer::NoticeWidth(s.view));
  if (s.view.TextCut) s.view.NoticeAfter = notice;
  else viewer::ShowNotice(v, notice);
}

// The two steps of every end of the viewer, each done once.
void RemoveSwapFile(Session& s) {
  if (s.store) s.store->Dispose();
  s.store.reset();
}

void CloseMainWindow(Session& s) {
  if (!s.mainWindowOpen) return;
  s.screen.CloseWindow();
  s.mainWindowOpen = false;
}

}  // namespace

bool StartViewer(Session& s, const std::string& fileName, std::string& error) {
  SetUpWindows(s);
  SetUpRequests(s);
  s.view.PageRows = viewer::MainLayoutOf(s.screen).text.height();
  s.view.Columns = s.screen.columns();
  s.view.TextLimit = static_cast<std::uint64_t>(s.settings.MaxListSize) << 20;
  s.firstArgument = fileName;

  auto created = viewer::LineStore::Create(s.swapNames(), s.storeBudget, fileName);
  if (!created.store) {
    error = created.error;
    return false;
  }
  s.store = std::move(created.store);
  viewer::Viewer v = s.viewer();
  const auto viewed =
      viewer::OpenViewedFile(v, fileName, s.addressFound, s.foundAddressText, s.viewedFileName, s.codePage);
  OpenMainWindow(s, *viewed);
  // The first page is shown as soon as it is in; the rest loads before the
  // first key is read, and a stop signal ends the load in order.
  const bool shown = viewed->Load(s.terminal, [&s, &v] {
    viewer::ShowStatus(v);
    viewer::ShowBottomLine(v);
    s.terminal.Present(s.screen);
  });
  if (!shown) {
    s.endedAtStart = true;
    return true;
  }
  if (!s.settings.Nodelist.empty()) s.nodelists = viewer::LoadNodelists(s.settings.Nodelist, s.cacheDir);
  RecogniseList(s);
  return true;
}

void RecogniseList(Session& s) {
  if (!s.bbs.FromList && !s.bbs.FromMailerLog && s.addressFound) {
    s.bbs.BbsAddressText = s.foundAddressText;
    s.bbs.BbsAddress = config::CompletedBbsAddress(fido::ParseAddress(s.bbs.BbsAddressText), s.settings);
  }
  if (!s.settings.Nodelist.empty())
    s.bbs.NodelistSysOp =
        fido::ListedSysOp(s.nodelists.lists, config::CompletedBbsAddress(s.bbs.BbsAddress, s.settings));
  FollowEarlierRequests(s);
  ShowTopAndBottom(s);
}

void ReplaceList(Session& s, const std::string& fileName) {
  // The old store first: the new one takes the same swap file.
  RemoveSwapFile(s);
  auto created = viewer::LineStore::Create(s.swapNames(), s.storeBudget, fileName);
  if (!created.store) throw base::FatalCondition{created.error};
  s.store = std::move(created.store);
  const viewer::ViewState before = s.view;
  s.view = viewer::ViewState{};
  s.view.PageRows = before.PageRows;
  s.view.TextLimit = before.TextLimit;
  s.requestList = request::RequestList{};
  s.search.SearchLine = s.search.LastMatch = 0;
  s.currentEntry = viewer::FileEntry{};
  // Recognised as at start: the BBS list, else the address in the text.
  const std::uint16_t cps = s.bbs.Cps;
  s.bbs = config::CurrentBbs{};
  s.bbs.Cps = cps;
  s.addressFound = false;
  s.foundAddressText.clear();
  if (s.matchBbs) s.matchBbs(fileName);
  s.firstArgument = fileName;
  s.viewedFileName.clear();
  s.past = nullptr;
  viewer::Viewer v = s.viewer();
  s.screen.ClearWindow();
  const auto viewed =
      viewer::OpenViewedFile(v, fileName, s.addressFound, s.foundAddressText, s.viewedFileName, s.codePage);
  viewed->Load(s.terminal);
  RecogniseList(s);
}

void FollowEarlierRequests(Session& s) {
  const bool shown = static_cast<bool>(s.past);
  s.past = nullptr;
  if (s.journalPath.empty() || request::AddressMissing(s.bbs.BbsAddress)) return;
  s.history.Load(s.journalPath, request::PlacesOf(s.settings, s.binkd ? &*s.binkd : nullptr),
                 fido::FormatAddress(s.bbs.BbsAddress));
  if (!s.history.requests().empty())
    s.past = [&h = s.history](std::string_view name) { return h.Lookup(name); };
  if (!shown && !s.past) return;
  viewer::Viewer v = s.viewer();
  viewer::RedrawPage(v);
}

void Shutdown(Session& s) {
  if (!s.requestLine.empty() && s.requestDialog) {
    s.screen.ClearWindow();
    s.requestDialog();
  }
  RemoveSwapFile(s);
  CloseMainWindow(s);
  s.screen.cursor.visible = true;
}

void ShowFatal(Session& s, const std::string& message) {
  std::string line = message + ". Press any key to return to DOS.";
  if (line.size() > 255) line.resize(255);
  s.screen.WriteLine(line);
  // The line stays as it is through a resize: nothing is laid out again
  // from a store that may be what failed.
  s.terminal.resized = nullptr;
  try {
    s.terminal.ReadKey(s.screen);
  } catch (const base::Interrupted&) {
    // A stop signal while waiting ends the wait as a key would.
  }
  CloseMainWindow(s);
  RemoveSwapFile(s);
}

}  // namespace app
