// The Binkley-style outbound of a mailer: where a node's request file,
// flow files and busy lock live, and the steps on them.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fido/address.h"

namespace fido {

// A node's files: "OUTBOUND/NNNNnnnn.*" (net and node in four lower-case
// hex digits), another zone in "OUTBOUND.zzz", a point in
// "NNNNnnnn.pnt/0000pppp.*".
struct NodeFiles {
  std::string dir;   // the directory that holds them
  std::string stem;  // dir, "/" and the name without its extension

  std::string Request() const { return stem + ".req"; }
  std::string Busy() const { return stem + ".bsy"; }
  std::string Calling() const { return stem + ".csy"; }
};

// `outbound` is the base directory of `outboundZone`; a node of zone 0 is
// taken to be in it.
NodeFiles NodeFilesOf(std::string_view outbound, std::uint16_t outboundZone, const FidoAddress& node);

// How the mailer is to call: the words Crsh, Direct and Hold of the
// attributes (any letter case); a crash call before a direct one before
// a hold.
enum class Flavour { Normal, Crash, Direct, Hold };
Flavour FlavourOf(std::string_view attrib);
// ".flo", ".clo", ".dlo", ".hlo".
std::string FlowExtension(Flavour f);

// Creates `dir` and its missing parents, each with the mode the umask
// allows and in the group of `groupOf` (the outbound's root, whose zone
// directories lie beside it), else of the directory it is made in, so
// that a mailer of that group may write there. Stops the run
// (IoErrorStop naming the directory) when one cannot be made.
void MakeDirectories(const std::string& dir, const std::string& groupOf = {});

// A lock found in the way: how old it is and the process it names.
struct LockHolder {
  std::string name;
  std::chrono::seconds age{0};
  long pid = 0;             // 0: names none
  bool pidRunning = false;  // that process still runs
};

// What else counts as the mailer's lock on the node, and when a lock is
// stale.
struct LockRules {
  // Names matched in any letter case (the node's .bsy and .csy); any of
  // them there means the mailer holds the node.
  std::vector<std::string> others;
  // A lock older than this is removed and ours taken; never without it.
  std::optional<std::chrono::seconds> staleAfter;
  // Called once, when the wait begins.
  std::function<void()> waiting;
  // Filled with the lock in the way when the wait gives up.
  LockHolder* holder = nullptr;
};

// The node's busy lock, held from Take to the end of the object: created
// exclusively, as the mailer does while in session with the node.
class BusyLock {
 public:
  // Tries again every few milliseconds for `wait` while another holds the
  // lock; nothing when it is still held then, or as soon as `stop` says so.
  // Other errors stop the run.
  static std::optional<BusyLock> Take(const std::string& name, std::chrono::milliseconds wait,
                                      const std::function<bool()>& stop = {}, const LockRules& rules = {});

  BusyLock(BusyLock&& other) noexcept
      : name_(std::move(other.name_)), fd_(other.fd_), dev_(other.dev_), ino_(other.ino_) {
    other.name_.clear();
    other.fd_ = -1;
  }
  BusyLock& operator=(BusyLock&&) = delete;
  // Removes the lock only while its name still names the file made by
  // Take: never a lock another program made in its place.
  ~BusyLock();

 private:
  BusyLock(std::string name, int fd, unsigned long long dev, unsigned long long ino)
      : name_(std::move(name)), fd_(fd), dev_(dev), ino_(ino) {}
  std::string name_;
  int fd_ = -1;
  unsigned long long dev_ = 0, ino_ = 0;
};

// How long a request waits for a mailer's lock on the node by default.
inline constexpr std::chrono::seconds kLockWait{5};

// The node's busy lock, one way for every step on the node's files: its
// .bsy made by us, the mailer's .bsy or .csy in any letter case in the
// way, one older than `rules.staleAfter` (binkd's kill-old-bsy) removed;
// a stop signal ends the wait. `rules.others` is set here.
std::optional<BusyLock> TakeNodeLock(const NodeFiles& node, std::chrono::milliseconds wait, LockRules rules);

// The name a line of a request file asks for: its first word; empty for
// a blank line.
std::string RequestName(std::string_view line);

// The names waiting in a request file: the first word of each line.
std::vector<std::string> RequestFileNames(std::string_view text);

// The same of the file itself, each name in upper case (ASCII letters),
// read in blocks: a file of any length takes the memory of its names, of
// which at most about a million are kept; a stop signal ends the reading
// (base::Interrupted). Empty for a file that cannot be read or is not a
// regular one.
std::unordered_set<std::string> WaitingNames(const std::string& file);

// Takes the lines of `name` (any letter case) out of the request file
// `file`, the other lines kept byte for byte (a line ends in CR LF, a
// lone LF or a lone CR). It is read and written in
// blocks (a file of any length), the new one beside it under a fresh
// name with the old one's group and mode, then renamed over it: the
// mailer sees the old file or the new one. A file left with no name is
// removed. To be called under the node's busy lock.
struct Removal {
  bool found = false;    // the name was waiting there
  bool emptied = false;  // no other name was: the file is gone
  std::string problem;   // what failed, naming the file; empty when nothing did
};
Removal RemoveFromRequestFile(const std::string& file, std::string_view name);

// Appends to the node's request file (one already there in any letter
// case of its name, else a new one) each line (a name, and its password
// or update stamp) with CR LF whose name is not already waiting in it,
// each name once (without regard to case). A last line that ends in a
// lone CR, a lone LF or nothing is completed to CR LF first. The file is
// read in blocks (the memory needed does not grow with it), a stop signal
// looked at between them (base::Interrupted). The new lines go in with
// one write; a failed write puts the file back byte for byte (a file it
// made is removed) and stops the run. Returns the lines written.
std::vector<std::string> AppendRequestFile(const NodeFiles& node, const std::vector<std::string>& lines);

// The flow file of `flavour`, created empty (a poll) when the node has
// none of that name in any letter case; one already there is left as it
// is. True when it was made here.
bool TouchFlowFile(const NodeFiles& node, Flavour flavour);

// A whole request or none: the flow file first, then the request file's
// lines; when these cannot be written, a flow file made for them is
// removed again and the stop goes on.
std::vector<std::string> WriteRequest(const NodeFiles& node, const std::vector<std::string>& lines,
                                      Flavour flavour, bool* madePoll = nullptr);

}  // namespace fido
