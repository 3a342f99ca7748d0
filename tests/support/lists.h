// The file lists the tests open: numbered lines, and a list of file
// entries whose BBS the first line names.
#pragma once
#include <cstddef>
#include <string>

namespace testsupport {

// "Line " and the number, zero-padded to at least `width` digits.
inline std::string LineLabel(int i, int width = 3) {
  const std::string num = std::to_string(i);
  const std::size_t pad =
      num.size() < static_cast<std::size_t>(width) ? static_cast<std::size_t>(width) - num.size() : 0;
  return "Line " + std::string(pad, '0') + num;
}

// `before`, the number and `after` ("F12.ZIP"), built by appending: GCC's
// -Wrestrict misreads a literal added to a temporary string.
inline std::string Numbered(const char* before, int i, const char* after = "") {
  std::string s = before;
  return s.append(std::to_string(i)).append(after);
}

// Lines 1 to n, each its label and CR LF.
inline std::string NumberedLines(int n, int width = 3) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += LineLabel(i, width) + "\r\n";
  return s;
}

// A list naming its BBS in the first line, then `n` file entries whose
// descriptions are `description` and the file's number.
inline std::string FileList(int n, const std::string& description = "file number") {
  std::string s = "Files of The Test BBS, 2:5020/1234\r\n";
  for (int i = 1; i <= n; ++i)
    s +=
        "FILE" + std::to_string(i) + ".ZIP  12K  01-02-97  " + description + " " + std::to_string(i) + "\r\n";
  return s;
}

}  // namespace testsupport
