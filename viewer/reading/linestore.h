// The viewed lines. A plain file is read where it lies: the store keeps an
// index of where every page of lines begins (one offset per 128 lines) and
// reads a line's text from the file when it is asked for. Text with no
// file of its own (an archive's file, a pipe) goes into the swap file as it
// comes, one line after another, with the same index. Pages read are kept
// in memory up to a budget; the marks live beside the index.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
// a line's length.
std::string WithMarker(std::string_view stored, Marker m);

// The first byte at or after `p` that ends a line or the text (CR, LF,
// Ctrl-Z), or `end`.
const char* FindLineEnd(const char* p, const char* end);

class LineStore {
 public:
  // The most lines a store holds: line numbers and the arithmetic on them
  // (a page past the last line) stay well inside an int.
  static constexpr int kMaxLines = 1'000'000'000;
  // A line keeps this many characters (tabs expanded); the rest is cut.
  static constexpr int kMaxText = 4096;
  static constexpr int kLinesPerPage = 128;
  // The most lines of a file read where it lies whose index (grown by
  // doubling) stays within `bytes`.
  static constexpr int IndexLineCap(std::uint64_t bytes) {
    const std::uint64_t lines = bytes / (2 * sizeof(std::uint64_t)) * kLinesPerPage;
    return static_cast<int>(std::min<std::uint64_t>(lines, kMaxLines));
  }
  // What a page of list lines takes in memory; the budget holds at least one.
  static constexpr std::size_t kPageBytes = static_cast<std::size_t>(kLinesPerPage) * 80;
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

  // --- filled by the load ---
  // Forgets every line, and the file read from.
  bool Clear();
  // The lines are read from `fd` (a regular file, kept open by the store
  // from a copy of it); the swap file is given up.
  bool ReadFrom(int fd);
  bool readsFile() const { return file_ >= 0; }
  // A line of the file: its text begins at `start`, the next line at `next`.
  void AddFileLine(std::uint64_t start, std::uint64_t next) {
    if (lines_ % kLinesPerPage == 0) pageStart_.push_back(start);
    ++lines_;
    lastNext_ = next;
  }
  // Lines of the file counted elsewhere: `count` more, the pages that
  // begin among them at `pageStarts`, the line after the last at `next`.
  void AddFileLines(int count, const std::vector<std::uint64_t>& pageStarts, std::uint64_t next) {
    // Made to measure: a few hundred million lines' index is not doubled.
    pageStart_.reserve(pageStart_.size() + pageStarts.size());
    pageStart_.insert(pageStart_.end(), pageStarts.begin(), pageStarts.end());
    lines_ += count;
    lastNext_ = next;
  }
  // The last line's end goes on to `next` (the LF of its CR came later).
  void ExtendLastLine(std::uint64_t next);
  // The file's lines end at `end` at the latest (a Ctrl-Z, or the end).
  void SetFileEnd(std::uint64_t end) { end_ = end; }
  // A line into the swap file: its bytes (no line end among them), cut to
  // a line's length and one byte more, which tells that it was cut.
  bool AppendLine(std::string_view bytes);
  int lines() const { return lines_; }

  // --- read and marked by the viewer ---
  // Line n (1..kMaxLines), its marker in front. Writing a line of the
  // text changes its marker only; any other text is kept beside it.
  // False when the swap file fails.
  bool Write(int n, std::string_view text);
  bool Read(int n, std::string& text);
  // Whether line n was longer than kMaxText and is cut.
  bool Cut(int n);
  // Lines first..last as `use` sees them (marker in front), until it
  // returns true: the number of that line, else 0. False in `ok` when the
  // swap file fails.
  int Scan(int first, int last, const std::function<bool(int, std::string_view)>& use, bool& ok);
  // The text's bytes as they lie (the viewed file's, or the swap file's):
  // up to `size` from `at` into `into`; the count, -1 on an error.
  long ReadText(std::uint64_t at, char* into, std::size_t size);
  // The same into a buffer of the store's own, kept for the next call;
  // false on an error.
  bool ReadText(std::uint64_t at, std::size_t size, std::string_view& bytes);
  // Where the page of lines `page` (from 0) begins in the text, and where
  // the page after it does (after the last page: where its last line ends).
  std::uint64_t PageStart(int page) const { return pageStart_[static_cast<std::size_t>(page)]; }
  std::uint64_t NextPageStart(int page) const;
  // The lines written beside the text, first..last, in order.
  std::vector<int> WrittenLines(int first, int last) const;

  // The file changed under the store: lines that are no longer where the
  // index has them read as empty. True once, the first time it is asked
  // after that happened.
  bool TakeChanged();

  // A write of the swap file failed (what is read then fails too).
  bool writeFailed() const { return writeFailed_; }

  // Closes and deletes the swap file; later calls do nothing.
  void Dispose();

  const std::string& swapName() const { return swapName_; }
  // The bytes the swap file holds.
  std::uint64_t swapBytes() const { return swapEnd_; }
  std::size_t indexBytes() const { return pageStart_.capacity() * sizeof(std::uint64_t); }

 private:
  LineStore() = default;
  struct Page {
    int page = -1;
    int count = 0;                  // lines read into it
    std::string text;               // their texts, one after another
    std::vector<std::uint32_t> at;  // where each begins in text, and the end
    std::vector<bool> cut;
    std::uint64_t used = 0;
  };
  class Reader;
  // What a page takes of the budget: its text and what is kept beside it.
  static std::size_t PageMemory(const Page& p) { return p.text.capacity() + kPageBytes / 4; }
  // Page p read with at least `need` lines; null when the swap file fails.
  const Page* PageOf(int page, int need);
  bool Fill(int page, int count, Page& into);
  bool Flush();
  int Source() const { return file_ >= 0 ? file_ : fd_; }
  bool Disposed() const { return fd_ < 0 && file_ < 0; }
  std::uint64_t End() const { return file_ >= 0 ? end_ : swapEnd_; }

  std::string swapName_;
  int fd_ = -1;    // the swap file
  int file_ = -1;  // the viewed file, when it is read where it lies
  std::size_t budget_ = kDefaultBudget;
  std::vector<std::uint64_t> pageStart_;
  std::uint64_t lastNext_ = 0;  // where the line after the last one begins
  std::uint64_t end_ = 0;
  int lines_ = 0;
  // The swap file's bytes not yet written, after those it holds.
  std::string pending_;
  std::uint64_t swapEnd_ = 0, written_ = 0;
  // What the readings of lines read into: one for a page, one for a scan.
  std::vector<char> fillBuffer_, scanBuffer_, textBuffer_;
  std::vector<Page> pages_;
  std::size_t lastPage_ = 0;  // where the last page asked for is in pages_
  std::size_t pageMemory_ = 0;
  std::uint64_t clock_ = 0;
  std::unordered_map<int, Marker> marks_;
  std::map<int, std::string> texts_;  // in order, for the search
  bool changed_ = false, told_ = false, writeFailed_ = false;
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
