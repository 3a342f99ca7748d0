// The mailer's Binkley-style outbound as a transport: the names go into
// the BBS's request file, a flow file asks the mailer to call, all under
// the BBS's busy lock.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "fido/outbound.h"
#include "mailer/binkdconfig.h"
#include "request/transport.h"

namespace request {

// The outbound's word in the journal.
inline constexpr std::string_view kByOutbound = "outbound";

// The lines a request writes: the request line's names (each with its
// password and stamp), then the marked files; control bytes as blanks.
std::vector<std::string> RequestedNames(const FileRequest& request);

class OutboundTransport : public Transport {
 public:
  // The `Outbound` directory holds the zone of the Address setting (else
  // the BBS's zone); without it, binkd's configuration says which domain's
  // outbound, and binkd's `kill-old-bsy` when a lock is stale.
  OutboundTransport(const config::Settings& settings, const config::CurrentBbs& bbs,
                    std::chrono::milliseconds busyWait, const mailer::BinkdConfig* binkd = nullptr);

  // A request waits while its name is in the request file written (in any
  // letter case of that file's name); Del takes it out under the node's
  // busy lock, and the flow file it made while that is still an empty poll.
  static const TransportKind& TheKind();
  const TransportKind& Kind() const override { return TheKind(); }

  // One parcel: every name.
  std::vector<Parcel> Plan(const FileRequest& request) override;
  // Under the lock: the flow file, then the request file's new lines in
  // one write; the lock is gone before the parcel is settled. Refused when
  // the outbound is missing or cannot be written, or when the mailer
  // still holds the lock after the wait.
  void Deliver(const FileRequest& request, const Parcel& parcel,
               const std::function<void()>& settle) override;
  std::string Summary(const FileRequest& request, const std::vector<const Parcel*>& delivered) const override;

  const fido::NodeFiles& node() const { return node_; }

 private:
  std::string root_;            // the outbound's root, never made here
  std::string unknownDomain_;   // binkd has no domain of that name
  std::string relativeDomain_;  // binkd's domain directory, not whole
  fido::FidoAddress address_;
  fido::NodeFiles node_;
  fido::Flavour flavour_;
  std::chrono::milliseconds busyWait_;
  std::optional<std::chrono::seconds> staleAfter_;
  bool called_ = true;          // binkd has a node line for the BBS
  bool holdNeverSent_ = false;  // hold, send-if-pwd, and no password for the BBS
  std::size_t written_ = 0;     // names written; the others were already waiting
};

}  // namespace request
