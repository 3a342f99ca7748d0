/*
 * Splits bytes from a descriptor or from memory into lines by the DOS rules. ReadLine scans what
 * is buffered and calls Fill when `pos_` reaches `len_`, so a line may span several fills. End of
 * file, Ctrl-Z and a read error are each remembered, and later calls report them again without
 * reading.
 */
#include "config/textreader.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace config {

TextReader::TextReader(int fd, std::size_t bufferSize, bool lfEndsLine)
    : fd_(fd), buf_(bufferSize), lfEndsLine_(lfEndsLine) {}

// `eof_` is set from the start, so Fill returns before it could read from descriptor -1.
TextReader::TextReader(std::string text, bool lfEndsLine)
    : fd_(-1), buf_(text.begin(), text.end()), len_(text.size()), eof_(true), lfEndsLine_(lfEndsLine) {}

bool TextReader::Fill() {
  if (eof_ || error_) return false;
  for (;;) {
    ssize_t n = ::read(fd_, buf_.data(), buf_.size());
    if (n > 0) {
      pos_ = 0;
      len_ = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    // EINTR too: a read blocked on a pipe ends on a stop signal.
    error_ = errno;
    return false;
  }
}

TextReader::Result TextReader::ReadLine(std::string& line) {
  line.clear();
  if (ended_) return Result::End;
  if (pos_ == len_ && !Fill()) return error_ ? Result::Error : Result::End;
  if (buf_[pos_] == 0x1A) {
    ended_ = true;
    return Result::End;
  }
  for (;;) {
    // Text that stops without a line end still counts as a line.
    if (pos_ == len_ && !Fill()) return error_ ? Result::Error : Result::Line;
    const char* start = buf_.data() + pos_;
    std::size_t avail = len_ - pos_;
    // The line ends at the first CR, Ctrl-Z (or LF) in what is buffered.
    std::size_t i = avail;
    if (const void* cr = std::memchr(start, '\r', avail)) i = static_cast<const char*>(cr) - start;
    // Each search covers only the bytes before the previous hit, so `i` ends at the earliest of
    // the marks.
    if (const void* z = std::memchr(start, 0x1A, i)) i = static_cast<const char*>(z) - start;
    if (lfEndsLine_)
      if (const void* lf = std::memchr(start, '\n', i)) i = static_cast<const char*>(lf) - start;
    // Bytes beyond kMaxLine are dropped but still passed over, so the next call starts at the next
    // line.
    if (line.size() < kMaxLine) line.append(start, std::min(i, kMaxLine - line.size()));
    pos_ += i;
    if (i == avail) continue;
    if (start[i] == 0x1A) {
      ended_ = true;
      return Result::Line;
    }
    ++pos_;  // the CR (or the LF)
    if (start[i] == '\n') return Result::Line;
    // The LF of a CR LF pair may be the first byte of the next fill; left there, it would begin
    // the next line.
    if (pos_ == len_ && !Fill()) return error_ ? Result::Error : Result::Line;
    if (buf_[pos_] == '\n') ++pos_;
    return Result::Line;
  }
}

}  // namespace config
