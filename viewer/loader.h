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

#include "viewer/view.h"

namespace viewer {

// Reads up to cap bytes into buf: the count, 0 at the end, -1 with errno set on an error.
using ReadBlock = std::function<long(char* buf, std::size_t cap)>;

// The lines of one text into the store: a line ends at CR (an LF right
// after it is skipped), Ctrl-Z ends the text, tabs every 8, each line cut
// to 78, as many lines as the store holds and at most the view's TextLimit
// bytes (TextCut tells whether more was left). Looks for an address while
// `addressFound` is false. Before each block it looks at the stop signal:
// one that has arrived ends the run in order (base::Interrupted). Ends by
// drawing the page. A read error ends the run through the fatal path.
void LoadText(Viewer& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText);

// A load in steps, so that other work (the frame opening) can run between
// them; LoadText is one that runs to its end.
class TextLoader {
 public:
  TextLoader(Viewer& v, ReadBlock read, bool& addressFound, std::string& foundAddressText);
  TextLoader(const TextLoader&) = delete;
  TextLoader& operator=(const TextLoader&) = delete;
  // Reads blocks until the text is loaded or `until` has passed (at least
  // one block); true once loaded. An error or a stop signal ends the load
  // and is kept for Finish.
  bool Step(std::chrono::steady_clock::time_point until);
  // True once there is nothing left to read (the end, or a kept error).
  bool Loaded() const { return done_; }
  // Loads what is left and draws the page, or throws what a step kept.
  void Finish();

 private:
  bool Block();                                   // false once the text has ended
  bool Take(const char* text, std::size_t size);  // false once the store is full
  // Notes whether text follows a stop at a bound: `from`..`to` of the
  // block, else (unless the text `ended` there) the source; `afterCr`: an
  // LF first is the end of the last line.
  void NoteCut(const char* from, const char* to, bool ended, bool afterCr);
  void Carry(const char* from, const char* to);
  bool EndOpenLine();

  Viewer v_;
  ReadBlock read_;
  bool& addressFound_;
  std::string& foundAddressText_;
  bool lookForAddress_;
  std::vector<char> block_;
  std::string carry_;    // the first bytes of a line begun in an earlier block
  bool inLine_ = false;  // a line has begun and not ended
  bool skipLf_ = false;  // the last block ended with the CR of a line
  bool done_ = false;
  std::uint64_t total_ = 0;
  std::exception_ptr kept_;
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
  static std::unique_ptr<EarlyFileLoad> Begin(Viewer& v, const std::string& fileName, bool& addressFound,
                                              std::string& foundAddressText, std::string& viewedFileName);
  // Any file, opened by the name as typed (a FIFO waits for its writer).
  // Errors end the run through the fatal path.
  static std::unique_ptr<EarlyFileLoad> Open(Viewer& v, const std::string& fileName, bool& addressFound,
                                             std::string& foundAddressText, std::string& viewedFileName);
  ~EarlyFileLoad();
  EarlyFileLoad(const EarlyFileLoad&) = delete;
  EarlyFileLoad& operator=(const EarlyFileLoad&) = delete;

  bool Step(std::chrono::steady_clock::time_point until) { return loader_.Step(until); }
  bool Loaded() const { return loader_.Loaded(); }
  // The rest of the load, the page drawn, the file closed; errors end the
  // run through the fatal path, a stop signal with base::Interrupted.
  void Finish();

 private:
  EarlyFileLoad(int fd, std::string name, Viewer& v, bool& addressFound, std::string& foundAddressText);
  int fd_;
  std::string name_;  // as typed, for the line that names a failure
  TextLoader loader_;
};

// Opens `fileName` and reads it through LoadText. Errors end the run
// through the fatal path.
void LoadFile(Viewer& v, const std::string& fileName, bool& addressFound, std::string& foundAddressText,
              std::string& viewedFileName);

// The first candidate address of the line that parses with zone, net and
// node all non-zero.
std::optional<std::string> DetectAddress(std::string_view line);

}  // namespace viewer
