// Running a request: the request line and the marked lines become one
// request, which a transport carries to the BBS parcel by parcel: NetMail
// messages, or lines of a request file in the mailer's outbound.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "config/settings.h"
#include "config/textfile.h"
#include "fido/address.h"
#include "fido/message.h"
#include "fido/outbound.h"
#include "mailer/binkdconfig.h"
#include "request/requestlist.h"
#include "request/transport.h"
#include "ui/terminal.h"
#include "viewer/view.h"

namespace request {

// What a request works on, handed in by the program.
struct RequestContext {
  const config::Settings& settings;
  viewer::Viewer v;  // with the BBS the requests go to
  request::RequestList& list;
  std::string& requestLine;
  config::NamedTextFile& requestLog;
  const config::MessageSink& messages;
  const base::Clock& clock;
  std::string_view version;
  // Kept for the whole run; without one, for the call.
  fido::SerialCounter* serials = nullptr;
  // For the bell of a refused request; may be null.
  ui::Terminal* terminal = nullptr;
  // How long a mailer's lock on the BBS is waited for.
  std::chrono::milliseconds busyWait = fido::kLockWait;
  // What the nodelist says against the BBS (Down, Hold, not listed): the
  // request still goes, and the notice after it says so.
  std::string caution = {};
  // binkd's configuration, when the Binkd setting names one.
  const mailer::BinkdConfig* binkd = nullptr;
  // The request journal; empty: none is kept.
  std::string journalPath = {};
  // The file list the request comes from, for the journal.
  std::string listName = {};
  // The time of our copy of a file (Unix seconds), 0 for none: a file we
  // have is asked as an update. Null: every file in full.
  std::function<std::int64_t(std::string_view)> ourCopy = {};
};

using fido::AddressMissing;

// The request through the transport the settings choose. After each
// delivered parcel its lines become requested, each file gets its log
// line and leaves the list, and the page is redrawn; the flag file comes
// last, when one is set and a parcel went out; the top row then says what
// went where. Each name delivered gets its line in the request journal. Without an address of the BBS, or
// when a parcel cannot be made (the mailer holds the BBS's lock, a place is missing or closed, the disk is
// full), that parcel and the rest are not written: the bell and the cause on the top row, and their lines
// stay queued.
void CreateRequest(RequestContext& c);

// What the top row says when G or Done has nothing to request: with
// `queued` lines marked, that G requests them.
std::string NothingRequested(int queued);

// The same through a given transport.
void RunRequest(RequestContext& c, Transport& transport);

}  // namespace request
