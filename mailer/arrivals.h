// Files binkd received, as its log and the inbound tell: where each was
// kept (binkd gives a second file of a name another name in the inbound,
// and logs the one it kept) and which BBS sent it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fido/address.h"
#include "mailer/binkdlog.h"

namespace mailer {

struct Arrival {
  std::string name;        // as the BBS sent it
  std::string path;        // where binkd kept it, there still
  fido::FidoAddress from;  // the session's address
  std::int64_t time = 0;   // base::LocalSeconds of its "rcvd:" line
  // `from` is another address the session's BBS presented, not the one
  // its lines name.
  bool presented = false;
};

struct Arrivals {
  std::vector<Arrival> files;         // newest first
  std::vector<std::string> problems;  // as ReadLogBack gives them
};

// The files of `log` received from the addresses `query` wants (and
// binkd's "already have" ones) that are still in one of the `inbounds`.
Arrivals ReadArrivals(const std::string& log, const std::vector<std::string>& inbounds, LogQuery query);

// The arrival that is `file` itself (the same file, not only the same
// name), under the address the session's lines name; nothing for a file
// outside the inbounds or one the last 64 MiB of the log do not tell of.
std::optional<Arrival> ArrivalOf(const std::string& file, const std::string& log,
                                 const std::vector<std::string>& inbounds);

}  // namespace mailer
