// Helpers of the configuration tests: a directory of their own, collected
// messages, DOS lines, binary bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/support/tempdir.h"

namespace config::testing {

// The shared temporary directory, with the names these tests use.
class TempDir : public testsupport::TempDir {
 public:
  // The directory with a trailing "/".
  std::string dir() const { return testsupport::TempDir::path().string() + "/"; }
  std::string path(std::string_view name) const { return dir() + std::string(name); }
  static std::string Read(const std::string& p) { return testsupport::ReadAll(p); }
};

// Collects the one-line messages of the text-file routines.
struct Messages {
  std::vector<std::string> lines;
  auto sink() {
    return [this](std::string_view line) { lines.emplace_back(line); };
  }
};

// A file of lines ended by CR LF.
inline std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Bytes of every value in an order no text has, repeatable.
inline std::string BinaryNoise(std::size_t size) {
  std::string bytes(size, '\0');
  unsigned state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace config::testing
