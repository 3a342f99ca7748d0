// Loading the viewed file into the line store, and finding the first
// FidoNet address in its text.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/reading/listtarget.h"

namespace viewer {

// Reads up to cap bytes into buf: the count, 0 at the end, -1 with errno set on an error.
using ReadBlock = std::function<long(char* buf, std::size_t cap)>;

// The lines of one text into the store: a line ends at CR (an LF right
// after it is skipped) or a lone LF, Ctrl-Z ends the text, as many lines as
// the view's LineCap; text with no file of its own goes into the swap file,
// at most the view's TextLimit bytes of it (TextCut tells whether more was
// left). Looks for an address (in the line as shown: tabs every 8, cut to
// LineStore::kMaxText) while `addressFound` is false. Before each block it
// looks at the stop signal: one that has arrived ends the run in order
// (base::Interrupted). Ends by drawing the page. A read error ends the run
// through the fatal path.
void LoadText(const ListTarget& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText);

// A load in steps, so that other work (the frame opening) can run between
// them; LoadText is one that runs to its end.
class TextLoader {
 public:
  // The text read through `read` into the swap file.
  TextLoader(const ListTarget& v, ReadBlock read, bool& addressFound, std::string& foundAddressText);
  // A regular file, indexed where it lies and read by the store from a
  // copy of `fd`: of any length, up to the line cap.
  TextLoader(const ListTarget& v, int fd, bool& addressFound, std::string& foundAddressText);
  TextLoader(const TextLoader&) = delete;
  TextLoader& operator=(const TextLoader&) = delete;
  ~TextLoader();  // a count still running is called off
  // Reads blocks until the text is loaded or `until` has passed (at least
  // one block); true once loaded. An error or a stop signal ends the load
  // and is kept for Finish.
  bool Step(std::chrono::steady_clock::time_point until);
  // True once there is nothing left to read (the end, or a kept error).
  bool Loaded() const { return done_; }
  // Loads what is left and draws the page (unless not to `draw`), or
  // throws what a step kept.
  void Finish(bool draw = true);

 private:
  // A new text: the view at its start, the line cap taken.
  void Begin();
  bool Block();  // false once the text has ended
  // Reads the next block of at most `cap` bytes; 0 at the source's end.
  long Fill(std::size_t cap);
  // After a CR that ended the last block: an LF first is its line's end.
  const char* PastLfOfCr(const char* p);
  // A sparse file's hole after the block passed over, or the rest of the
  // file when no data follows.
  void SkipHole();
  // The rest of a large regular file counted by several threads at once,
  // where the line cap is far; false when it is left to Block.
  bool CountRest();
  // A count of a large regular file from `from` on, begun in the
  // background; false when it is not worth it.
  bool StartCount(std::uint64_t from);
  // Once the blocks have come to where the count began: waits for it (no
  // longer than `until`, unless `wait`) and takes its lines, or leaves
  // them to Block near the line cap. False while it still runs.
  bool Settle(bool wait, std::chrono::steady_clock::time_point until);
  // Takes the count's lines into the store; false when left to Block.
  bool TakeCount();
  void DropCount();
  long ReadSome(char* buf, std::size_t cap);
  // The line that ends at `to` of the block (begun at `from`, or earlier
  // when carried); the next begins at block offset `next`. False once the
  // line cap is reached.
  // `colon`: the line may hold one, so an address.
  bool EndLine(const char* from, const char* to, std::uint64_t next, bool colon);
  // Notes whether text follows a stop at a bound: `from`..`to` of the
  // block, else (unless the text `ended` there) the source; `afterCr`: an
  // LF first is the end of the last line.
  void NoteCut(const char* from, const char* to, bool ended, bool afterCr);
  void Carry(const char* from, const char* to);
  bool EndOpenLine();
  bool Carrying() const { return fd_ < 0 || (lookForAddress_ && !addressFound_); }

  ListTarget v_;
  ReadBlock read_;
  int fd_ = -1;  // the regular file read where it lies
  bool& addressFound_;
  std::string& foundAddressText_;
  bool lookForAddress_;
  std::vector<char> block_;
  std::string carry_;    // the first bytes of a line begun in an earlier block
  bool inLine_ = false;  // a line has begun and not ended
  bool skipLf_ = false;  // the last block ended with the CR of a line
  bool done_ = false;
  std::uint64_t total_ = 0;      // bytes read
  std::uint64_t blockAt_ = 0;    // the file offset of the block
  std::uint64_t lineStart_ = 0;  // the file offset of the open line
  int cap_ = 0;                  // the lines loaded at most
  std::exception_ptr kept_;
  struct Count;
  std::unique_ptr<Count> count_;  // the count running in the background
  bool counted_ = false;          // and over, its lines left to Block
};

// The viewed file's name as the status line and the BBS list see it: the
// name as typed, cut to this length.
inline constexpr std::size_t kViewedNameMax = 64;

// The viewed file loaded in steps: while the screen opens, and a page at a
// time once it is up.
class EarlyFileLoad {
 public:
  // Null unless `fileName` is a regular file that opens at once (a FIFO,
  // a device or an error is left to Open once the screen is up).
  static std::unique_ptr<EarlyFileLoad> Begin(const ListTarget& v, const std::string& fileName,
                                              bool& addressFound, std::string& foundAddressText,
                                              std::string& viewedFileName);
  // Any file, opened by the name as typed (a FIFO waits for its writer).
  // Errors end the run through the fatal path.
  static std::unique_ptr<EarlyFileLoad> Open(const ListTarget& v, const std::string& fileName,
                                             bool& addressFound, std::string& foundAddressText,
                                             std::string& viewedFileName);
  ~EarlyFileLoad();
  EarlyFileLoad(const EarlyFileLoad&) = delete;
  EarlyFileLoad& operator=(const EarlyFileLoad&) = delete;

  bool Step(std::chrono::steady_clock::time_point until) { return loader_->Step(until); }
  bool Loaded() const { return loader_->Loaded(); }
  // The rest of the load, the page drawn, the file closed; errors end the
  // run through the fatal path, a stop signal with base::Interrupted.
  void Finish();

 private:
  EarlyFileLoad(int fd, std::string name, const ListTarget& v, bool& addressFound,
                std::string& foundAddressText);
  int fd_;
  std::string name_;  // as typed, for the line that names a failure
  std::unique_ptr<TextLoader> loader_;
};

// Opens `fileName` and reads it through LoadText. Errors end the run
// through the fatal path.
void LoadFile(const ListTarget& v, const std::string& fileName, bool& addressFound,
              std::string& foundAddressText, std::string& viewedFileName);

// The first candidate address of the line that parses with zone, net and
// node all non-zero.
std::optional<std::string> DetectAddress(std::string_view line);

}  // namespace viewer
