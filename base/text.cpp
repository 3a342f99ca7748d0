/*
 * Folds case, expands tabs, trims, splits and pads byte strings, counting one byte as one
 * character. Upper-case and search folds are lookups in 256-byte tables built at compile time, and
 * two file-wide pointers choose the tables in force. FoldByCodePage moves both pointers together
 * without a lock, so it must not run while another thread folds. FoldLower and SameWithoutCase
 * ignore that choice. TrimControl and Words return views into the caller's bytes, which must
 * outlive the result, while the helpers that change text return new strings.
 */
#include "base/text.h"

#include <array>

namespace base {

unsigned char FoldLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x80: return 0x87;
    case 0x8E: return 0x84;
    case 0x8F: return 0x86;
    case 0x90: return 0x82;
    case 0x92: return 0x91;
    case 0x99: return 0x94;
    case 0x9A: return 0x81;
    case 0xA5: return 0xA4;
    default: return c;
  }
}

std::string FoldLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(FoldLower(static_cast<unsigned char>(c)));
  return r;
}

namespace {
// 0x81..0xA7 of code page 437 to their capitals.
constexpr std::array<unsigned char, 0xA7 - 0x81 + 1> kUpperHigh = {
    0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45,  // 81-8A
    0x49, 0x49, 0x49, 0x8E, 0x8F, 0x90, 0x92, 0x92, 0x4F, 0x99,  // 8B-94
    0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E,  // 95-9E
    0x9F, 0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0x41, 0x4F,        // 9F-A7
};

constexpr FoldTable Upper437() {
  FoldTable t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  // Replaces the identity for 39 bytes. 0x83, a with circumflex, reads index 2 and gives 0x41, a
  // plain A, since the page has no such capital.
  for (int c = 0x81; c <= 0xA7; ++c) t[c] = kUpperHigh[c - 0x81];
  return t;
}

constexpr FoldTable Upper866() {
  FoldTable t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  // The capitals fill one run, 0x80 to 0x9F, but the small letters two, hence two offsets: 0xA0
  // becomes 0x80 and 0xE0 becomes 0x90.
  for (int c = 0xA0; c <= 0xAF; ++c) t[c] = static_cast<unsigned char>(c - 0x20);  // a..p
  for (int c = 0xE0; c <= 0xEF; ++c) t[c] = static_cast<unsigned char>(c - 0x50);  // r..ya
  for (int c : {0xF1, 0xF3, 0xF5, 0xF7})
    t[c] = static_cast<unsigned char>(c - 1);  // yo, Ukrainian ye and yi, short u
  return t;
}

constexpr FoldTable Search866() {
  FoldTable t = Upper866();
  // Small ye, 0xA5, already folds to 0x85, so all four bytes meet there.
  t[0xF0] = t[0xF1] = 0x85;  // yo as ye
  return t;
}

constexpr FoldTable kUpper437 = Upper437(), kUpper866 = Upper866(), kSearch866 = Search866();

const FoldTable* g_upper = &kUpper437;
const FoldTable* g_search = &kUpper437;
}  // namespace

void FoldByCodePage(int page) {
  g_upper = page == 866 ? &kUpper866 : &kUpper437;
  g_search = page == 866 ? &kSearch866 : &kUpper437;
}

const FoldTable& SearchFold() { return *g_search; }

unsigned char FoldUpper(unsigned char c) { return (*g_upper)[c]; }

std::string FoldUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
  return r;
}

std::string ExpandTabs(std::string_view s, int stop, std::size_t limit) {
  std::string out;
  out.reserve(s.size() + 16);
  for (char c : s) {
    if (c == '\t') {
      // With `stop` 8 and two characters written this gives 8, so six blanks; from column 8 it
      // gives 16. `stop` is a divisor and must be above zero.
      std::size_t next = (out.size() / stop + 1) * stop;
      // With `limit` 255 a tab at column 250 would reach 256, so it and all text after it are
      // dropped.
      if (next > limit) break;
      out.append(next - out.size(), ' ');
    } else {
      if (out.size() >= limit) break;
      out.push_back(c);
    }
  }
  return out;
}

std::string BlankControls(std::string_view s) {
  // Where char is signed, bytes from 0x80 up are negative; the cast keeps them from passing as
  // controls.
  std::string r(s);
  for (char& c : r)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return r;
}

std::string_view TrimControl(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

bool SameWithoutCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::vector<std::string_view> Words(std::string_view s) {
  const auto gap = [](char c) { return c == ' ' || c == '\t'; };
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && gap(s[i])) ++i;
    const std::size_t start = i;
    while (i < s.size() && !gap(s[i])) ++i;
    // After trailing blanks `start` equals `i`, so no empty word is added.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

std::string PaddedTo(std::string_view s, std::size_t width) {
  std::string out(s);
  // The sizes are unsigned: without the test, a text longer than `width` would make the difference
  // wrap to a huge count.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string PaddedLeftTo(std::string_view s, std::size_t width) {
  std::string out(s);
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

}  // namespace base
