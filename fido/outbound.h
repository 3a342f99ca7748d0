// The Binkley-style outbound of a mailer: where a node's request file,
// flow files and busy lock live, and the steps on them.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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

// Creates `dir` and its missing parents. Stops the run (IoErrorStop
// naming the directory) when one cannot be made.
void MakeDirectories(const std::string& dir);

// The node's busy lock, held from Take to the end of the object: created
// exclusively, as the mailer does while in session with the node.
class BusyLock {
 public:
  // Tries again every few milliseconds for `wait` while another holds the
  // lock; nothing when it is still held then, or as soon as `stop` says so.
  // Other errors stop the run.
  static std::optional<BusyLock> Take(const std::string& name, std::chrono::milliseconds wait,
                                      const std::function<bool()>& stop = {});

  BusyLock(BusyLock&& other) noexcept : name_(std::move(other.name_)) { other.name_.clear(); }
  BusyLock& operator=(BusyLock&&) = delete;
  ~BusyLock();

 private:
  explicit BusyLock(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

// The names waiting in a request file: the first word of each line.
std::vector<std::string> RequestFileNames(std::string_view text);

// Appends to the node's request file (one already there in any letter
// case of its name, else a new one) a line with CR LF for each name not
// already waiting in it, each name once (without regard to case). The new
// lines go in with one write; a failed write puts the file back to its old
// length and stops the run. Returns the names written.
std::vector<std::string> AppendRequestFile(const NodeFiles& node, const std::vector<std::string>& names);

// The flow file of `flavour`, created empty (a poll) when the node has
// none of that name in any letter case; one already there is left as it is.
void TouchFlowFile(const NodeFiles& node, Flavour flavour);

}  // namespace fido
