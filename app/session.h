// Everything one run of the program shares, created by the program entry
// (or by a test) and handed on by reference.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "config/settings.h"
#include "config/textfile.h"
#include "fido/nodelist.h"
#include "fido/outbound.h"
#include "mailer/binkdconfig.h"
#include "request/history.h"
#include "request/requestlist.h"
#include "request/run.h"
#include "request/transport.h"
#include "ui/codepage.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/terminal.h"
#include "viewer/reading/linestore.h"
#include "viewer/reading/nodelistfile.h"
#include "viewer/search.h"
#include "viewer/view.h"

namespace app {

inline constexpr const char* Version = "1.08/Test";

struct Session {
  explicit Session(ui::Terminal& t)
      : terminal(t),
        screen(std::clamp(t.Rows(), ui::kMinRows, ui::kMaxRows),
               std::clamp(t.Columns(), ui::kMinColumns, ui::kMaxColumns)) {
    // Once the screen is ours, the text-file routines write their lines
    // at the cursor of the current window.
    messages = [this](std::string_view line) { screen.WriteLine(line); };
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ui::Terminal& terminal;
  ui::Screen screen;
  ui::Palette palette;
  ui::CodePage codePage = ui::CodePage::Cp437;
  std::string switchText;

  config::Settings settings;
  config::CurrentBbs bbs;
  std::optional<mailer::BinkdConfig> binkd;  // with the Binkd setting
  config::NamedTextFile requestLog;
  config::MessageSink messages;

  viewer::ViewState view;
  viewer::FileEntry currentEntry;
  std::unique_ptr<viewer::LineStore> store;
  std::size_t storeBudget = viewer::LineStore::kDefaultBudget;
  std::string swapName = viewer::LineStore::kSwapName;
  // Where the swap file goes when swapName's directory cannot take it.
  std::vector<std::string> swapFallbacks = viewer::SwapFallbacks();
  std::vector<std::string> swapNames() const {
    std::vector<std::string> names{swapName};
    names.insert(names.end(), swapFallbacks.begin(), swapFallbacks.end());
    return names;
  }
  bool addressFound = false;
  std::string foundAddressText;
  std::string viewedFileName;

  viewer::Nodelists nodelists;  // read at start when the settings name any
  std::string cacheDir;         // where a packed nodelist's text is kept; empty: nowhere

  request::RequestList requestList;
  std::string requestLine;
  int pickChoice = 1;
  viewer::SearchState search;
  std::string firstArgument;  // the viewed file's name as typed
  // Matches another list's name against the BBS list as start-up does;
  // none: the BBS is the one found in the text.
  std::function<void(const std::string& fileName)> matchBbs;

  bool mainWindowOpen = false;
  // Esc in the pick list of an archive's files: the run ends as after Esc
  // in the viewer, without the key loop.
  bool endedAtStart = false;
  base::Clock clock = base::SystemNow;
  fido::SerialCounter serials;                           // MSGIDs rise for the whole run
  std::chrono::milliseconds busyWait = fido::kLockWait;  // for the mailer's lock on the BBS

  // The request journal ($XDG_STATE_HOME/zembrik/requests); empty: none
  // is kept (tests).
  std::string journalPath;
  // This BBS's earlier requests, and the viewer's lookup of them.
  request::History history;
  viewer::PastRequests past;

  viewer::Viewer viewer() {
    return viewer::Viewer{screen, palette, *store, view, bbs, currentEntry, past ? &past : nullptr};
  }
  // F3 in the request dialog: files we have are asked in full, not as updates.
  bool askInFull = false;
  // Whether the transport the settings choose asks a file we have as an update.
  bool takesUpdates() const {
    return request::ChosenKind(settings, binkd ? &*binkd : nullptr).TakesUpdates();
  }
  // The time of our copy of a file, for its update request; 0: asked in full.
  std::int64_t ourCopy(std::string_view name) const { return askInFull ? 0 : history.CopyTime(name); }

  // The request dialog, and the request writer its Done runs.
  std::function<void()> requestDialog;
  std::function<void()> createRequest;
  request::Marking marking() {
    return request::Marking{viewer(),      terminal,   requestList, requestLine,
                            requestDialog, pickChoice, &history};
  }
  request::RequestContext request() {
    request::RequestContext r{settings, viewer(), requestList, requestLine, requestLog, messages,
                              clock,    Version,  &serials,    &terminal,   busyWait};
    r.caution = fido::RequestCaution(nodelists.lists, config::CompletedBbsAddress(bbs.BbsAddress, settings));
    r.binkd = binkd ? &*binkd : nullptr;
    r.journalPath = journalPath;
    r.listName = viewedFileName.empty() ? firstArgument : viewedFileName;
    if (takesUpdates()) r.ourCopy = [this](std::string_view name) { return ourCopy(name); };
    return r;
  }
};

}  // namespace app
