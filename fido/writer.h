// The request writer: the request line and the marked lines become
// file-request messages in the NetMail directory, four files to a message.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "config/textfile.h"
#include "base/clock.h"
#include "fido/message.h"
#include "fido/address.h"
#include "request/requestlist.h"
#include "ui/terminal.h"
#include "viewer/view.h"

namespace fido {

// What the writer works on, handed in by the program.
struct RequestContext {
  const config::Settings& settings;
  viewer::Viewer v;  // with the BBS the requests go to and the current entry
  request::RequestList& list;
  std::string& requestLine;
  config::NamedTextFile& requestLog;
  const config::MessageSink& messages;
  const base::Clock& clock;
  std::string_view version;
  // Kept for the whole run; without one, for the call.
  SerialCounter* serials = nullptr;
  // For the bell of a refused request; may be null.
  ui::Terminal* terminal = nullptr;
};

// The values one call of CreateRequest fixes for all its messages, and
// what its messages have done so far.
struct RequestRun {
  MsgHeader header;  // everything but the subject
  bool written = false;
  SerialCounter ownSerials;
  SerialCounter* serials = &ownSerials;
};

// The most a subject holds.
inline constexpr std::size_t kMaxSubject = 71;

// An address that names no node: a request to it reaches nobody.
bool AddressMissing(const FidoAddress& a);

// The request line as subjects of at most 71 characters: the line as it
// is when it fits, else its words, as many to a subject as fit.
std::vector<std::string> RequestLineSubjects(std::string_view requestLine);

// A message for the request line, then one for every four queued lines
// (fewer when four names do not fit a subject); the lines become
// requested, each file gets its log line, and the flag file is written
// when one is set and a message was written. Without an address of the
// BBS nothing is written: the bell and a line on the status row.
void CreateRequest(RequestContext& c);

// One message with `subject` for the lines of slots 1..n (none for n = 0);
// returns the file's name.
std::string WriteRequestMsg(RequestContext& c, RequestRun& run, std::string_view subject, int n);

}  // namespace fido
