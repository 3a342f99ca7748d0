// The mailer's Binkley-style outbound as a transport: the names go into
// the BBS's request file, a flow file asks the mailer to call, all under
// the BBS's busy lock.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fido/outbound.h"
#include "request/transport.h"

namespace request {

// The names a request asks for: the words of the request line, then the
// marked files; control bytes as blanks.
std::vector<std::string> RequestedNames(const FileRequest& request);

class OutboundTransport : public Transport {
 public:
  // The outbound of the Outbound setting holds the zone of the Address
  // setting; without an address, the BBS's zone.
  OutboundTransport(const config::Settings& settings, const config::CurrentBbs& bbs,
                    std::chrono::milliseconds busyWait);

  // One parcel: every name.
  std::vector<Parcel> Plan(const FileRequest& request) override;
  // Under the lock: the request file's new lines in one write, then the
  // flow file; the lock is gone before the parcel is settled. Busy when
  // the mailer still holds the lock after the wait.
  Delivery Deliver(const FileRequest& request, const Parcel& parcel,
                   const std::function<void()>& settle) override;

  const fido::NodeFiles& node() const { return node_; }

 private:
  fido::NodeFiles node_;
  fido::Flavour flavour_;
  std::chrono::milliseconds busyWait_;
};

}  // namespace request
