// Key sequences for scripted sessions; single keys by the program's
// names ("PgDn"_key, ui/keyname.h).
#pragma once
#include <string_view>
#include <vector>

#include "ui/key.h"

namespace testsupport {

// The characters of `text` as keys.
inline std::vector<ui::Key> Typed(std::string_view text) {
  std::vector<ui::Key> k;
  // Each byte makes one key, so a two-byte UTF-8 letter makes two. The cast keeps high bytes
  // positive: 0x84 goes in as 132, not as -124 where char is signed.
  for (char c : text) k.push_back(ui::Key::Char(static_cast<std::uint8_t>(c)));
  return k;
}

inline std::vector<ui::Key> Join(std::vector<std::vector<ui::Key>> parts) {
  std::vector<ui::Key> all;
  // Parts keep their order, and an empty one adds nothing.
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Two sequences one after the other (`using testsupport::operator+;`).
inline std::vector<ui::Key> operator+(std::vector<ui::Key> a, const std::vector<ui::Key>& b) {
  // The left side is a copy, so x + x reads an unchanged x while it appends.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace testsupport
