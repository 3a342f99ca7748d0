// Reads a text file by the DOS rules: a line ends at CR, an LF right after
// it is skipped, Ctrl-Z ends the text, a line keeps its first 255 bytes.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace config {

class TextReader {
 public:
  enum class Result { Line, End, Error };

  // Reads from `fd`, which stays owned by the caller. With `lfEndsLine` a
  // lone LF ends a line too (files written by Linux editors).
  explicit TextReader(int fd, std::size_t bufferSize = 8192, bool lfEndsLine = false);
  // Reads the whole text `text`, already in memory.
  TextReader(std::string text, bool lfEndsLine);

  // The next line into `line`; End when no byte is left or the next byte
  // is Ctrl-Z; Error with `error` set when the read fails.
  Result ReadLine(std::string& line);
  int error() const { return error_; }

  static constexpr std::size_t kMaxLine = 255;

 private:
  bool Fill();  // false at end of file or on error

  int fd_;
  std::vector<char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
  bool lfEndsLine_;
  bool ended_ = false;  // Ctrl-Z seen
  int error_ = 0;
};

}  // namespace config
