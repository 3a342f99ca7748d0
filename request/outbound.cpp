#include "request/outbound.h"

#include "base/text.h"
#include "base/signal.h"
#include "viewer/filelist.h"

namespace request {

std::vector<std::string> RequestedNames(const FileRequest& r) {
  std::vector<std::string> names;
  const std::string typed = base::BlankControls(r.requestLine);
  for (int k = 1;; ++k) {
    const std::string_view word = viewer::Word(typed, k);
    if (word.empty()) break;
    names.emplace_back(word);
  }
  for (const RequestedFile& f : r.files) names.push_back(base::BlankControls(f.name));
  return names;
}

OutboundTransport::OutboundTransport(const config::Settings& settings, const config::CurrentBbs& bbs,
                                     std::chrono::milliseconds busyWait)
    : node_(fido::NodeFilesOf(settings.Outbound,
                              settings.OwnAddress.Zone != 0 ? settings.OwnAddress.Zone : bbs.BbsAddress.Zone,
                              bbs.BbsAddress)),
      flavour_(fido::FlavourOf(settings.Attrib)),
      busyWait_(busyWait) {}

std::vector<Parcel> OutboundTransport::Plan(const FileRequest& r) {
  Parcel p;
  for (std::size_t i = 0; i < r.files.size(); ++i) p.files.push_back(i);
  p.requestLine = !r.requestLine.empty();
  return {p};
}

Delivery OutboundTransport::Deliver(const FileRequest& r, const Parcel& parcel,
                                    const std::function<void()>& settle) {
  std::vector<std::string> names;
  if (parcel.requestLine) names = RequestedNames(FileRequest{r.requestLine, {}});
  for (std::size_t i : parcel.files) names.push_back(base::BlankControls(r.files[i].name));
  if (!names.empty()) {
    fido::MakeDirectories(node_.dir);
    // A stop signal ends the wait, and the run in order.
    std::optional<fido::BusyLock> lock =
        fido::BusyLock::Take(node_.Busy(), busyWait_, [] { return base::StopSignal() != 0; });
    if (const int sig = base::StopSignal()) throw base::Interrupted{sig};
    if (!lock) return Delivery::Busy;
    fido::AppendRequestFile(node_, names);
    fido::TouchFlowFile(node_, flavour_);
  }
  settle();
  return Delivery::Delivered;
}

}  // namespace request
