// A line of the viewed list taken apart as a file entry, with its
// description and the transfer time the status line shows.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "viewer/filelist.h"
#include "viewer/status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string_view cut = line.substr(0, viewer::kEntryText);

  viewer::FileEntry entry;
  entry.SizeBytes = 12345;
  viewer::ParseEntry(line, entry);
  FUZZ_CHECK(entry.FileName == viewer::Word(cut, 1));
  FUZZ_CHECK(entry.FileName.find(' ') == std::string::npos);
  if (entry.Valid) FUZZ_CHECK(viewer::IsFileName(entry.FileName));
  FUZZ_CHECK(entry.Description.empty());  // ParseEntry leaves it alone

  viewer::DescribeEntry(line, entry);
  FUZZ_CHECK(!fuzzsupport::HasControlEnds(entry.Description));
  FUZZ_CHECK(cut.find(entry.Description) != std::string_view::npos);

  // The status line's time for every line speed the dialog allows.
  for (long long cps : {1LL, 230LL, 5000LL}) {
    const std::string t = viewer::TransferTime(entry.SizeBytes / cps);
    FUZZ_CHECK(t.size() == 7 && t[1] == ':' && t[4] == ':');
    for (std::size_t i : {0, 2, 3, 5, 6}) FUZZ_CHECK(t[i] >= '0' && t[i] <= '9');
    FUZZ_CHECK(t[2] <= '5' && t[5] <= '5');
  }

  // Words: every word is a run without blanks, and the k-th word of the
  // line is the first word of the rest.
  std::string_view rest = cut;
  for (int k = 1; k <= 6; ++k) {
    const std::string_view w = viewer::Word(cut, k);
    FUZZ_CHECK(w.find(' ') == std::string_view::npos);
    FUZZ_CHECK(w == viewer::Word(rest, 1));
    if (w.empty()) break;
    rest = rest.substr(rest.find(w) + w.size());
  }
  return 0;
}
