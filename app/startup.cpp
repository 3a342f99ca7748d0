#include "app/startup.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/signal.h"
#include "base/stop.h"
#include "fido/address.h"
#include "request/run.h"
#include "request/dialog.h"
#include "viewer/loader.h"
#include "viewer/members.h"
#include "viewer/status.h"
#include "viewer/toprow.h"

namespace app {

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
    request::RequestContext r = s.request();
    request::CreateRequest(r);
  };
  s.requestDialog = [&s] {
    request::DialogContext d{s.screen, s.terminal, s.palette, s.settings, s.bbs, s.requestLine,
                             s.createRequest};
    request::RequestDialog(d);
  };

  auto created = viewer::LineStore::Create(s.swapName, s.storeBudget);
  if (!created.store) {
    error = created.error;
    return false;
  }
  s.store = std::move(created.store);
  viewer::Viewer v = s.viewer();

  // An archive is listed before the frame opens (nothing of it is loaded
  // early); its refusal is shown, and its text picked and read, once the
  // frame is up.
  std::unique_ptr<viewer::ArchiveFile> archive;
  std::optional<base::FatalCondition> refused;
  try {
    archive = viewer::ArchiveFile::Open(fileName);
  } catch (const base::FatalCondition& f) {
    refused = f;
  }
  // A regular file loads in the pauses of the opening frame, so the first
  // page is ready when the frame is full; anything else (a FIFO waits for
  // its writer) is read once the frame is up.
  auto early = archive || refused
                   ? nullptr
                   : viewer::EarlyFileLoad::Begin(v, fileName, s.addressFound, s.foundAddressText,
                                                  s.viewedFileName);
  if (early) {
    scr.animationStep = [&t = s.terminal, &early](const ui::Screen& screen) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
      t.Present(screen);
      early->Step(until);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now() + std::chrono::microseconds(500));
      // What is left of the step's pause, none when the load took it all.
      t.Pause(screen, std::max(0, static_cast<int>(left.count())));
    };
  }
  // Two steps: the frame is seen to grow from half its size, and the load
  // of a list of a few thousand lines fits the pause; a longer one goes on
  // at once after it.
  scr.OpenWindow(ui::WindowLayout{ui::Rect{1, 1, 80, scr.rows()}, "", s.palette.FrameAttr,
                                s.palette.HeaderAttr, s.palette.TextAttr},
                 2);
  s.mainWindowOpen = true;
  scr.animationStep = [&t = s.terminal](const ui::Screen& screen) { t.Pause(screen, 3); };
  // Work that follows a closing (a search) is done in its last pause.
  scr.busyStep = [&t = s.terminal](const ui::Screen& screen, const std::function<void()>& work) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
    t.Present(screen);
    work();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now() + std::chrono::microseconds(500));
    if (left.count() > 0) t.Pause(screen, static_cast<int>(left.count()));
  };
  if (refused) throw *refused;
  if (archive) {
    if (!viewer::LoadFromArchive(v, s.terminal, *archive, s.addressFound, s.foundAddressText,
                                 s.viewedFileName)) {
      s.endedAtStart = true;
      return true;
    }
  } else if (early) {
    early->Finish();
  } else {
    viewer::LoadFile(v, fileName, s.addressFound, s.foundAddressText, s.viewedFileName);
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
  } catch (const base::Interrupted&) {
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
