// The request writer: the request line and the marked lines become
// file-request messages in the NetMail directory, four files to a message.
#pragma once
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/textfile.h"
#include "fido/clock.h"
#include "fido/message.h"
#include "request/requestlist.h"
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
  const Clock& clock;
  std::string_view version;
};

// The values one call of CreateRequest fixes for all its messages, and
// what its messages have done so far.
struct RequestRun {
  MsgHeader header;  // everything but the subject
  bool written = false;
  bool serialTaken = false;
  std::uint32_t lastSerial = 0;
};

// A message for the request line, then one for every four queued lines;
// the lines become requested, each file gets its log line, and the flag
// file is written when one is set and a message was written.
void CreateRequest(RequestContext& c);

// One message with `subject` for the lines of slots 1..n (none for n = 0);
// returns the file's name.
std::string WriteRequestMsg(RequestContext& c, RequestRun& run, std::string_view subject, int n);

}  // namespace fido
