// NetMail as a transport: file-request messages in the NetMail directory,
// the request line first, then four files to a message.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "config/settings.h"
#include "fido/message.h"
#include "request/transport.h"

namespace request {

// NetMail's word in the journal.
inline constexpr std::string_view kByNetMail = "netmail";

// The request line as subjects of at most fido::kMaxSubject characters: the line as it
// is when it fits, else its requests (a name with its password and
// stamp), as many to a subject as fit.
std::vector<std::string> RequestLineSubjects(std::string_view requestLine);

class NetMailTransport : public Transport {
 public:
  // Fixes the values all messages of the call share (one date text).
  NetMailTransport(const config::Settings& settings, const config::CurrentBbs& bbs, const base::Clock& clock,
                   std::string_view version, fido::SerialCounter& serials);

  // A request waits while its message is there without Sent; it is taken
  // back by deleting the message, which the notice names.
  static const TransportKind& TheKind();
  const TransportKind& Kind() const override { return TheKind(); }

  // A message for the request line (more when it does not fit one
  // subject), then the marked lines four at a time: slots 1 to 4, then
  // from the last slot down; fewer when four names do not fit a subject.
  std::vector<Parcel> Plan(const FileRequest& request) override;
  // The message is written under a hidden name, settled, then named.
  // Refused without our own address, or when the NetMail directory cannot
  // take it.
  void Deliver(const FileRequest& request, const Parcel& parcel,
               const std::function<void()>& settle) override;
  std::string Summary(const FileRequest& request, const std::vector<const Parcel*>& delivered) const override;

 private:
  const config::Settings& settings_;
  const config::CurrentBbs& bbs_;
  const base::Clock& clock_;
  std::string_view version_;
  fido::SerialCounter& serials_;
  fido::MsgHeader fixed_;  // everything but the subject
};

}  // namespace request
