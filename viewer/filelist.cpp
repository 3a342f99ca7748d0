/*
 * Splits a file-list line into blank-separated words and reads from them a file name, a size in
 * bytes and a description. ParseEntry and DescribeEntry each cut the line to kEntryText first and
 * fill separate fields of the same FileEntry, so neither depends on the other having run. Both
 * find their columns through Word, which returns views into the caller's line; what goes into the
 * entry is copied.
 */
#include "viewer/filelist.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "fido/address.h"

namespace viewer {

std::string_view Word(std::string_view line, int k) {
  std::size_t i = 0;
  for (int n = 1;; ++n) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) return {};
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    if (n == k) return line.substr(i, j - i);
    i = j;
  }
}

bool IsFileName(std::string_view word) {
  if (word.size() < 3) return false;
  if (word.find_first_of(",?*") != std::string_view::npos) return false;
  // No file system names a file with a control byte; a NUL would cut the
  // subject of the message that requests it.
  for (char c : word)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  // p is the index just after the first dot, or 0 without one. "README.TXT" gives p = 7 and 3
  // characters left, so it passes; ".TXT" fails on p = 1, and a word without a dot passes only at
  // exactly 3 characters.
  const std::size_t dot = word.find('.');
  const std::size_t p = dot == std::string_view::npos ? 0 : dot + 1;
  return p <= 9 && p != 1 && word.size() - p <= 3;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A real number in full: sign, digits with at most one ".", an exponent.
bool ReadReal(std::string_view s, double& value) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t mantissa = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  // Neither a digit nor a dot was read, which also turns away an empty string, so s[0] below
  // exists.
  if (i == mantissa) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == digits) return false;
  }
  if (i != s.size()) return false;
  const bool negative = s[0] == '-';
  // from_chars takes no leading plus, so the sign is dropped here and a minus is applied at the
  // end.
  if (s[0] == '+' || s[0] == '-') s.remove_prefix(1);
  if (s == ".") {
    value = 0;
    return true;
  }
  // Not strtod: the locale must not change what a "." means.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars leaves value unset when out of range, so the exponent's sign decides: "1E-999"
  // becomes 0, "1E999" infinity.
  if (r.ec == std::errc::result_out_of_range) {
    const std::size_t e = s.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (negative) value = -value;
  return true;
}

}  // namespace

void ParseEntry(std::string_view line, FileEntry& entry) {
  line = line.substr(0, kEntryText);
  entry.FileName = std::string(Word(line, 1));
  double multiplier = 1;
  std::string_view s = Word(line, 2);
  // K, M and G are binary multiples, in either case.
  if (!s.empty()) {
    const char unit = base::FoldUpper(static_cast<unsigned char>(s.back()));
    multiplier = unit == 'K' ? 1024.0 : unit == 'M' ? 1048576.0 : unit == 'G' ? 1073741824.0 : 1.0;
    if (multiplier != 1) s.remove_suffix(1);
  }
  double number = 0;
  if (!ReadReal(s, number)) {
    // SizeBytes keeps its earlier value here, while FileName is already replaced.
    entry.Valid = false;
    return;
  }
  entry.Valid = IsFileName(entry.FileName);
  // Sizes beyond what the field holds are kept at its limits.
  const double bytes = std::trunc(multiplier * number);
  constexpr double kMax = static_cast<double>(std::numeric_limits<long long>::max());
  // As a double kMax rounds up to 2^63, one past the largest long long, so the comparison must be
  // strict for the cast below to stay in range. Infinity ends up here too.
  if (!(bytes < kMax)) entry.SizeBytes = std::numeric_limits<long long>::max();
  else if (!(bytes > -kMax)) entry.SizeBytes = -std::numeric_limits<long long>::max();
  else entry.SizeBytes = static_cast<long long>(bytes);
}

void DescribeEntry(std::string_view line, FileEntry& entry) {
  std::string_view l = line.substr(0, kEntryText);
  entry.Description.clear();
  const std::size_t bracket = l.find(']');
  if (bracket != std::string_view::npos) {
    entry.Description = std::string(base::TrimControl(l.substr(bracket + 1)));
    return;
  }
  std::string_view w = Word(l, 4);
  if (fido::ParseNumber(w)) w = Word(l, 5);
  // The blanks on both sides keep the search from matching inside a longer word; k + 1 then drops
  // the leading one. Without a match the whole cut line becomes the description.
  std::string needle(1, ' ');
  needle += w;
  needle += ' ';
  const std::size_t k = l.find(needle);
  if (k != std::string_view::npos) l.remove_prefix(k + 1);
  entry.Description = std::string(base::TrimControl(l));
}

}  // namespace viewer
