// The configuration file: the keyword table and the settings taken from it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/textfile.h"
#include "fido/address.h"

namespace config {

struct ConfigTable {
  static constexpr std::size_t kMaxEntries = 200;
  std::vector<std::string> entries;  // keyword in lower case, byte 255, value
  bool ok = false;
};

// The defaults of the numbers the table reads, which the fields start with.
inline constexpr std::uint16_t kDefaultCps = 230;
inline constexpr int kDefaultMaxListSize = 256;  // MiB

struct Settings {
  std::string Name;
  std::string Address;
  fido::FidoAddress OwnAddress;
  std::string NetMail;
  std::string Attrib;
  std::string Picture;
  std::string BBSList;
  std::string Flag;
  std::string Outbound;  // the mailer's Binkley-style outbound; empty: NetMail messages
  std::string Binkd;     // binkd's configuration file; empty: none
  std::string Inbound;   // where the mailer puts the files that come; empty: none named
  int CodePage = 0;      // 437 or 866 when set to one of them, else 0
  // Every Nodelist line: a nodelist file or a base name, relative ones
  // within the configuration's directory.
  std::vector<std::string> Nodelist;
  int MaxListSize = kDefaultMaxListSize;  // MiB of a viewed list read at most, 1 to 65535
  // The directory of the configuration read (empty or ending in "/"):
  // relative places in the settings and the BBS list are taken from it.
  std::string ConfigDir;
  // The BBS list read at start, which F5 appends to.
  std::string BbsListFile;
};

// The name the requests go to while the BBS's SysOp is not known.
inline constexpr std::string_view kUnknownSysOp = "SysOp...";

// The BBS the requests go to.
struct CurrentBbs {
  std::string ToName = std::string(kUnknownSysOp);
  std::string BbsAddressText;
  fido::FidoAddress BbsAddress;
  std::uint16_t Cps = kDefaultCps;
  bool FromList = false;
  std::string Attrib;  // the entry's own flavour and attributes; empty: the setting's
  // The nodelist's SysOp of BbsAddress, shown while ToName is not set;
  // empty when the nodelist has none.
  std::string NodelistSysOp;
  // The entry's request password, added to every name asked of the BBS;
  // never shown, logged or kept elsewhere.
  std::string Password;
  fido::FidoAddress PasswordOf;  // the entry's address: another one typed gets no password
  // The BBS list holding it can be read by others than us.
  bool PasswordExposed = false;
  // The BBS is the one binkd's log says sent the viewed file.
  bool FromMailerLog = false;
  // The request dialog completed a blank address to our own node: no BBS
  // to send a request to.
  bool BlankMadeOurs = false;
};

// A 2D or 3D address of the BBS completed by our address (OwnAddress), as
// the request dialog does, except that a net's host (node 0) stays its
// host; no address (net and node 0) stays none.
fido::FidoAddress CompletedBbsAddress(const fido::FidoAddress& a, const Settings& settings);

void ReadConfig(const std::string& fileName, ConfigTable& table, const MessageSink& sink);
std::string ConfigText(std::string_view keyword, std::string_view def, const ConfigTable& table);
// The values of every line of the keyword, in their order.
std::vector<std::string> ConfigTexts(std::string_view keyword, const ConfigTable& table);
std::uint16_t ConfigNumber(std::string_view keyword, std::uint16_t def, const ConfigTable& table);
void FreeConfig(ConfigTable& table);

// The keywords of every setting the program reads, in their order.
std::vector<std::string_view> SettingKeywords();

// A place named in the configuration or the BBS list: "~/" at its start is
// the home directory ($HOME), a relative one is taken from `dir` (empty or
// ending in "/"), an absolute one stays as it is.
std::string ResolvePlace(std::string_view place, std::string_view dir);

// Takes every setting out of the table, each with its default where no
// line names it; places are resolved against `programDir`, the
// configuration's directory.
void TakeSettings(const ConfigTable& table, std::string_view version, std::string_view programDir,
                  std::string_view programBase, Settings& settings, CurrentBbs& bbs);

// What is wrong with a setting of ours that does not read (MaxListSize
// 0, -1, abc or 65536), as one line; empty when nothing is.
std::string SettingProblem(const ConfigTable& table);

}  // namespace config
