// The viewed lines: fixed records of 79 bytes (a length byte and up to 78
// characters), as many as the list has, found by arithmetic. Pages of
// records stay in memory up to a budget; the rest lives in the swap file.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

// A stored line's first byte may mark it: queued for a request, or
// already requested. A list line that begins with one of these bytes in
// the file itself counts as marked too.
inline constexpr std::uint8_t MarkQueued = 0xFF;
inline constexpr std::uint8_t MarkRequested = 0xFE;

enum class Marker { None, Queued, Requested };

Marker MarkerOf(std::string_view stored);
// The line's text: the stored line without its marker.
std::string_view WithoutMarker(std::string_view stored);
// The line's text with marker `m` in front (none: the text alone), cut to
// a record's length.
std::string WithMarker(std::string_view stored, Marker m);

class LineStore {
 public:
  // The most lines a store holds: line numbers and the arithmetic on them
  // (a page past the last line) stay well inside an int.
  static constexpr int kMaxLines = 1'000'000'000;
  static constexpr int kRecordSize = 79;
  static constexpr int kMaxText = 78;
  static constexpr int kRecordsPerPage = 128;
  static constexpr std::size_t kDefaultBudget = 1u << 20;
  static constexpr const char* kSwapName = "TmpView.$$$";
  // A swap name ending so is made unique (the Xs replaced) and created
  // exclusively, as the places shared with others need.
  static constexpr const char* kUniqueSwapName = "TmpView.XXXXXX.$$$";

  // Creation fails with one of the three console messages.
  struct Created {
    std::unique_ptr<LineStore> store;
    std::string error;  // empty on success
  };
  // `keep` (the viewed file) is never taken for the swap file, whatever its name.
  static Created Create(const std::string& swapName = kSwapName, std::size_t budgetBytes = kDefaultBudget,
                        const std::string& keep = {});
  // The swap file under the first of `swapNames` that can take it.
  static Created Create(const std::vector<std::string>& swapNames, std::size_t budgetBytes = kDefaultBudget,
                        const std::string& keep = {});

  ~LineStore();  // closes and deletes the swap file
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;

  // Line n (1..kMaxLines). False when the swap file fails.
  bool Write(int n, std::string_view text);
  bool Read(int n, std::string& text);
  // Record n to be written in place: its length byte, then up to 78 bytes.
  // Null when the swap file fails.
  std::uint8_t* WritableRecord(int n);

  // For reading many records at once (search): a page holds records
  // page * 128 + 1 on, each of kRecordSize bytes.
  static constexpr std::size_t kPageBytes = static_cast<std::size_t>(kRecordsPerPage) * kRecordSize;
  // The page's records when it is in memory, else null; what is in memory
  // stays as it is.
  const std::uint8_t* PageInMemory(int page) const;
  // Pages first..first+count-1 as the swap file holds them, into `into`
  // (count pages of bytes); pages never written read as empty records.
  // Meant for pages not in memory, and leaves memory as it is.
  bool ReadPagesFromFile(int first, int count, std::uint8_t* into);

  // Closes and deletes the swap file; later calls do nothing.
  void Dispose();

  const std::string& swapName() const { return swapName_; }
  int pagesInMemory() const { return static_cast<int>(slots_.size()); }

 private:
  LineStore() = default;
  struct Slot {
    int page = -1;
    bool dirty = false;
    std::uint64_t used = 0;
  };
  // The memory slot holding `page`, loading it first; -1 on failure.
  int SlotOf(int page);
  // Room for `page` in the tables of pages; false past the last page.
  bool Reach(int page);
  // Where record n lies in memory, its page loaded first; null on failure.
  std::uint8_t* Record(int n);
  // Writes the slot's page, and the dirty pages that follow it in the next
  // slots, in one write.
  bool FlushRun(int index);

  std::string swapName_;
  int fd_ = -1;
  std::vector<std::uint8_t> memory_;  // slots × page bytes
  std::vector<Slot> slots_;
  std::vector<int> slotOfPage_;
  std::vector<bool> onDisk_;
  std::uint64_t clock_ = 0;
  int lastPage_ = -1, lastSlot_ = -1;
};

// The store's operations as the viewer uses them: a failure ends the run
// through the fatal path.
void WriteStoredLine(LineStore& store, int n, std::string_view text);
std::string ReadStoredLine(LineStore& store, int n);

// Where the swap file goes when the current directory cannot take it, in
// order: $XDG_RUNTIME_DIR, $TMPDIR, /tmp (a variable that is unset or not
// an absolute path is passed over), each under a name of its own. `environment` gives a variable's
// value, null when unset.
std::vector<std::string> SwapFallbacks(
    const std::function<const char*(const char*)>& environment = std::getenv);

}  // namespace viewer
