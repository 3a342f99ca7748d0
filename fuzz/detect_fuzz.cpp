// The first FidoNet address of a line of the viewed text, and the stored
// form of a text line.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fido/address.h"
#include "fuzz/support.h"
#include "tests/support/storedline.h"
#include "viewer/reading/linestore.h"
#include "viewer/reading/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  const auto found = viewer::DetectAddress(line);
  if (found) {
    FUZZ_CHECK(!found->empty() && found->size() <= line.size());
    // Digits, the colon, up to five bytes of any kind, then the slash
    // and digits, dots and slashes.
    const std::size_t colon = found->find(':'), slash = found->find('/');
    FUZZ_CHECK(colon != std::string::npos && slash != std::string::npos && colon < slash);
    FUZZ_CHECK(slash - colon < 6);
    FUZZ_CHECK(found->find_first_not_of("0123456789") == colon);
    FUZZ_CHECK(found->find_first_not_of("0123456789./", slash) == std::string::npos);
    const fido::FidoAddress a = fido::ParseAddress(*found);
    FUZZ_CHECK(a.Zone != 0 && a.Net != 0 && a.Node != 0);
    // What follows a blank after the address does not change it.
    FUZZ_CHECK(viewer::DetectAddress(std::string(line) + " 9:9/9 x") == found);
  }

  // A plain address after text without a colon is found as it stands.
  std::string prefix(line.substr(0, 200));
  prefix.erase(std::remove(prefix.begin(), prefix.end(), ':'), prefix.end());
  FUZZ_CHECK(viewer::DetectAddress(prefix + " 2:5020/1234 " + std::string(line)) == "2:5020/1234");

  const std::string stored = testsupport::StoredLineOf(line.substr(0, 255));
  FUZZ_CHECK(stored.size() <= static_cast<std::size_t>(viewer::LineStore::kMaxText));
  FUZZ_CHECK(stored.find('\t') == std::string::npos);
  if (line.find('\t') == std::string_view::npos) FUZZ_CHECK(stored == line.substr(0, stored.size()));
  return 0;
}
