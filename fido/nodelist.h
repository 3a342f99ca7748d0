// The FidoNet nodelist: its text kept in memory with an index of its
// entries by address, the lookup of one address (a point through its
// boss) and the search by part of a system's or SysOp's name. Point lists
// in the Boss format read the same way.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fido/address.h"

namespace fido {

// The keyword of an entry; Node for an empty one.
enum class NodeKind : std::uint8_t { Node, Zone, Region, Host, Hub, Pvt, Hold, Down, Point };

struct NodeEntry {
  FidoAddress address;
  NodeKind kind = NodeKind::Node;
  // Underscores as blanks, control bytes as blanks, each cut to kMaxField.
  std::string system, location, sysop, phone;
  std::string flags;  // the fields after the speed, comma-separated as listed
  static constexpr std::size_t kMaxField = 255;
  // Whether `flag` is one of the flags (case-blind; "IBN" also for
  // "IBN:24555").
  bool HasFlag(std::string_view flag) const;
};

// Upper case of every byte, by the code page in force (base::SearchFold).
using ByteFold = base::FoldTable;
// The table of a folding function.
ByteFold MakeFold(unsigned char (*fold)(unsigned char));

class Nodelist {
 public:
  // What is read of one nodelist at most; a real one is a few megabytes.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  // Indexes `text` (cut to kMaxBytes; Ctrl-Z ends it). `name` says where
  // it came from.
  explicit Nodelist(std::string text, std::string name = {});

  const std::string& name() const { return name_; }
  std::size_t size() const { return slots_.size(); }
  // Lines that are neither an entry, a comment nor empty.
  std::size_t skipped() const { return skipped_; }

  // The i-th entry in the list's order.
  NodeEntry At(std::size_t i) const;
  // The entry of exactly this address (the first when listed twice; a
  // domain is not looked at: a nodelist does not say its network's). A
  // list without a Zone line before an entry (a net's segment) gives that
  // entry for any zone.
  std::optional<std::size_t> Find(const FidoAddress& a) const;
  // Entries whose system or SysOp name holds `part`, both folded by
  // `fold`, underscores taken as blanks; at most `limit`, in the list's order.
  std::vector<std::size_t> Search(std::string_view part, const ByteFold& fold, std::size_t limit) const;

 private:
  struct Number {
    std::uint16_t zone, net, node, point;
    friend bool operator==(const Number&, const Number&) = default;
  };
  struct Slot {
    Number address;
    NodeKind kind;
    bool anyZone;
    std::uint32_t offset, length;  // the line in text_
  };
  void Index();
  std::string_view Line(std::size_t i) const;

  std::string text_;
  std::string name_;
  std::vector<Slot> slots_;
  std::size_t skipped_ = 0;
};

// The entry found for an address in several lists (the first list first).
struct NodeLookup {
  NodeEntry entry;
  std::size_t list = 0;
  bool viaBoss = false;  // a point not listed itself: its boss's entry
};
std::optional<NodeLookup> LookUpNode(const std::vector<Nodelist>& lists, const FidoAddress& a);

// The SysOp's name listed for exactly this address (a point's boss is
// another person); empty when none.
std::string ListedSysOp(const std::vector<Nodelist>& lists, const FidoAddress& a);

// One line for the operator: system, location, the flags IBN, INA and CM,
// and Pvt, Hold or Down in words; a point found through its boss says so.
std::string DescribeNode(const NodeLookup& found);
// For a request to a node that is Down or Hold, or is not in the lists:
// what the operator should know; empty otherwise.
std::string RequestCaution(const std::vector<Nodelist>& lists, const FidoAddress& a);

// A file a Nodelist setting may mean: BASE.nnn (nnn the day of the year)
// or BASE.Xnn packed (X a letter, nn the day's last two digits).
struct NodelistFile {
  std::string name;
  int day = 0;  // 1..366
  bool packed = false;
  int year = 0;  // the year of the day, from the file's date; 0: not known
};
// Reads the day from a name's extension against `base` (case-blind);
// nothing when the name is not one of the base's files. A packed file's
// hundreds come from `yearDay`, the day of the year it was written (0..365).
std::optional<NodelistFile> NodelistDay(std::string_view fileName, std::string_view base, int yearDay);
// The files, the newest first (indexes into `files`): by year and day when
// every file's year is known; else the days lie on the year's circle, and
// the newest is the one before its widest gap, so 004 follows 362; older
// ones follow back around the circle. A plain file goes before a packed
// one of the same day.
std::vector<std::size_t> NewestFirst(const std::vector<NodelistFile>& files);
// The files a setting may mean: the file itself when it exists, else those
// of its base name in its directory, the newest first; none when there
// is none.
std::vector<std::string> ResolveNodelist(const std::string& setting);

}  // namespace fido
