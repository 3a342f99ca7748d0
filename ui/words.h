// Word moves of the editing widgets: words are separated by blanks.
#pragma once
#include <cstddef>
#include <string>

namespace ui {

// The start of the word before `p`.
inline std::size_t WordLeft(const std::string& t, std::size_t p) {
  while (p > 0 && t[p - 1] == ' ') --p;
  while (p > 0 && t[p - 1] != ' ') --p;
  return p;
}

// The start of the next word, or the end of the text.
inline std::size_t WordRight(const std::string& t, std::size_t p) {
  while (p < t.size() && t[p] != ' ') ++p;
  while (p < t.size() && t[p] == ' ') ++p;
  return p;
}

}  // namespace ui
