// What the loader should store for one text line, written apart from the
// loader's own code: tabs every 8, cut to a line's length.
#pragma once
#include <string>
#include <string_view>

#include "base/text.h"
#include "viewer/reading/linestore.h"

namespace testsupport {

inline std::string StoredLineOf(std::string_view textLine) {
  std::string s = textLine.find('\t') == std::string_view::npos
                      ? std::string(textLine.substr(0, viewer::LineStore::kMaxText))
                      : base::ExpandTabs(textLine, 8, viewer::LineStore::kMaxText + 8);
  if (s.size() > viewer::LineStore::kMaxText) s.resize(viewer::LineStore::kMaxText);
  return s;
}

}  // namespace testsupport
