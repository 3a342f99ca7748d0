/*
 * Splits names at the first "." and paths at the last "/", and reads directories to find a file
 * whose name is written in another case. A directory that cannot be opened is no error here: the
 * lookup hands back the name as given, and the listing is empty.
 */
#include "base/filename.h"

#include <dirent.h>
#include <algorithm>
#include <vector>

#include "base/text.h"

namespace base {

// Both parts go by the first dot: "LIST.TAR.GZ" gives "LIST" here and "TAR" as the extension.
std::string FileBaseName(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

std::string FileExtension(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  return std::string(name.substr(dot + 1, 3));
}

// Without a "/" rfind gives npos, and npos + 1 wraps to 0: the whole path is the name, and
// DirectoryOf gives an empty text.
std::string_view OwnName(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string_view DirectoryOf(std::string_view path) { return path.substr(0, path.rfind('/') + 1); }

bool UsableName(std::string_view name) { return name.find('\0') == std::string_view::npos; }

std::string FindWithoutCase(std::string_view dir, std::string_view name) {
  std::string fallback = std::string(dir) + std::string(name);
  std::string where = dir.empty() ? std::string(".") : std::string(dir);
  if (!UsableName(where) || name.empty()) return fallback;

  DIR* d = ::opendir(where.c_str());
  if (d == nullptr) return fallback;
  const std::string folded = FoldLower(name);
  std::vector<std::string> candidates;
  bool exact = false;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (entry == name) {
      exact = true;
      break;
    }
    if (entry.size() == name.size() && FoldLower(entry) == folded) candidates.emplace_back(entry);
  }
  ::closedir(d);
  if (exact || candidates.empty()) return fallback;
  // readdir promises no order, so taking the smallest name keeps the choice the same from run to
  // run.
  return std::string(dir) + *std::min_element(candidates.begin(), candidates.end());
}

std::vector<std::string> NamesIn(const std::string& dir, std::size_t most) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    names.emplace_back(e->d_name);
    if (names.size() >= most) break;
  }
  ::closedir(d);
  return names;
}

std::string FindWithoutCase(std::string_view path) {
  return FindWithoutCase(DirectoryOf(path), OwnName(path));
}

}  // namespace base
