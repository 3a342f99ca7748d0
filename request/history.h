// The requests made before to the BBS being viewed, with their states:
// what the viewer's lines, top row and requests window show of them.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/settings.h"
#include "mailer/binkdconfig.h"
#include "request/requeststate.h"
#include "viewer/pastrequest.h"

namespace request {

// "24.12.2026" of base::LocalSeconds.
std::string DayText(std::int64_t seconds);
// "2026-12-24 09:05:07".
std::string StampText(std::int64_t seconds);

// "received 24.12.2026".
std::string StateText(const TrackedRequest& t);

// One line for a script: the time of the request, the address, the name,
// the state, the time of the state and where the file is ("-" while it is
// not in the inbound), separated by tabs.
std::string ReportLine(const TrackedRequest& t);

// Where the mailer keeps its log and its inbound: binkd's configuration
// (may be null) names both, the Inbound setting one more inbound.
MailerPlaces PlacesOf(const config::Settings& settings, const mailer::BinkdConfig* binkd);

// What `zembrik --requests` prints: a ReportLine for each request of the
// journal (only those to `address` unless it is empty), newest first, and
// the notices of what could not be read. With `each`, each line goes to
// it as it is made instead of into the report.
struct Report {
  std::vector<std::string> lines;
  std::vector<std::string> notices;
};
Report RequestReport(const std::string& journalPath, const MailerPlaces& places, std::string_view address,
                     const std::function<void(const std::string&)>& each = {});

class History {
 public:
  // This BBS's lines of the journal and their states; every problem met
  // (a journal refused, damaged lines, a log not read) as one notice.
  void Load(const std::string& journalPath, const MailerPlaces& places, std::string_view bbsAddress);
  // Again from the same places, after a change.
  void Reload();
  // Requests already followed, for a test.
  void Take(Tracking tracking);

  const std::vector<TrackedRequest>& requests() const { return tracking_.requests; }
  const std::string& notice() const { return notice_; }

  // The newest request of that name, or of a mask that matches it, or
  // whose answer had that name; null for none.
  const TrackedRequest* Find(std::string_view fileName) const;
  viewer::PastRequest Lookup(std::string_view fileName) const;
  // The time of last change (Unix seconds) of the file of that name that
  // came for a request and is still in the inbound; 0 when there is none.
  std::int64_t CopyTime(std::string_view fileName) const;

  // The line whose Space has said once that its file came already.
  int warnedLine = 0;

 private:
  void Index();
  std::string journalPath_;
  MailerPlaces places_;
  std::string address_;
  Tracking tracking_;
  std::string notice_;
  std::unordered_map<std::string, std::size_t> byName_;  // upper-case name: index
  std::vector<std::size_t> masks_;
};

}  // namespace request
