// binkd's own configuration, read as binkd reads it: its domains with
// their outbounds and zones, our addresses, the nodes it knows, when a
// lock is stale, its inbound and its log.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fido/address.h"

namespace mailer {

// `domain NAME DIR ZONE`: the outbound of the domain's zone is DIR, every
// other zone's "DIR.zzz".
struct BinkdDomain {
  std::string name;
  std::string dir;
  std::uint16_t zone = 0;
};

// `domain NAME alias-for OTHER`.
struct BinkdAlias {
  std::string name;
  std::string domain;  // the domain it names, itself no alias
};

// Where a request to one address goes, and whether binkd will call it.
struct BinkdPlace {
  const BinkdDomain* domain = nullptr;  // null: binkd has no such domain
  std::string unknownDomain;            // the name asked for, when null
  fido::FidoAddress address;            // 4D, with the domain's name
  std::string outbound;                 // the domain's directory, its zone
  std::uint16_t outboundZone = 0;       // the zone of that directory
  bool called = false;                  // a node line (or defnode) for it
};

struct BinkdConfig {
  std::vector<std::string> files;  // the file read and its includes, in order
  std::vector<BinkdDomain> domains;
  std::vector<BinkdAlias> aliases;
  std::vector<fido::FidoAddress> addresses;   // `address`, each with its domain
  std::vector<fido::FidoAddress> nodes;       // `node` lines, each with its domain
  std::vector<fido::FidoAddress> passworded;  // the nodes whose line gives a session password
  bool defnode = false;
  // `send-if-pwd`: mail goes only in a session with a password.
  bool sendIfPwd = false;
  // `passwords FILE`: the passwords are kept there too, unread.
  bool passwordFile = false;
  // A busy lock older than this is stale; never without the setting.
  std::optional<std::chrono::seconds> killOldBsy;
  std::string inbound;           // `inbound`
  std::string inboundNonsecure;  // `inbound-nonsecure`, else the inbound
  std::string log;               // `log`, empty without one
  // Includes we have no right to read (Debian's binkd.inc, which holds
  // the session passwords, is binkd's alone): read without them.
  std::vector<std::string> unread;

  // The domain of that name or alias (any letter case); null for none.
  const BinkdDomain* Domain(std::string_view name) const;

  // The domain binkd files requests to `a` under: the `@domain` of the
  // address, else the domain of its node line, else the domain whose zone
  // is the address's zone, else the first. A 2D address takes the zone
  // of our first address.
  BinkdPlace PlaceOf(const fido::FidoAddress& a) const;

  // A node line for `a`, or a defnode; with an include unread, binkd may
  // have one there. binkd calls a point only by a line of its own: its
  // boss's line is not used for it.
  bool Calls(const fido::FidoAddress& a) const;

  // Hold mail for `a` is never sent: `send-if-pwd` and no session password
  // for it in what was read (false when an unread file may hold one).
  bool HoldNeverSent(const fido::FidoAddress& a) const;
};

// What is wrong with the configuration: one line naming the file and the
// line, or the file and the error.
struct BinkdConfigError {
  std::string message;
};

// Reads `fileName` with its includes (a relative include is taken from
// the including file's directory; a file included again is not read
// again). Keywords binkd has but that say nothing of requests are
// skipped, and so is an include we have no right to read. Throws
// BinkdConfigError for a file that cannot be read, an include that loops,
// more than 256 files or 4 MiB in all, a `domain`, `address`, `node` or
// `kill-old-bsy` line that does not read, or a relative place of
// `inbound` or `log` (binkd takes it from its own current directory).
BinkdConfig ReadBinkdConfig(const std::string& fileName);

// binkd's time values: a number of seconds, or numbers each followed by
// s, m, h, d or w ("12h", "1h30m"), in all at most 2^31 - 1 seconds as
// binkd takes them. Nothing when it does not read.
std::optional<std::chrono::seconds> ParseBinkdTime(std::string_view text);

}  // namespace mailer
