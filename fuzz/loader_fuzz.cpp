// The viewer's loader over blocks of every size, against the line rules
// written out directly: the stored lines and the address found must not
// depend on where the blocks end.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "tests/support/storedline.h"
#include "ui/screen.h"
#include "viewer/reading/loader.h"
#include "viewer/view.h"

namespace {

const std::string& Dir() {
  static const std::string dir = [] {
    char name[] = "/tmp/zembrik-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(name) != nullptr);
    return std::string(name);
  }();
  return dir;
}

// One store for every input, its swap file in a directory of its own.
viewer::LineStore& Store() {
  static std::unique_ptr<viewer::LineStore> store = [] {
    auto c = viewer::LineStore::Create(Dir() + "/TmpView.$$$", 4 * viewer::LineStore::kPageBytes);
    FUZZ_CHECK(c.store != nullptr);
    return std::move(c.store);
  }();
  return *store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte: the block sizes (1 to 16, cycling) and interrupted reads.
  const std::uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t step = 1 + (flags & 0x0F);
  const bool interrupted = flags & 0x10;

  ui::Screen screen(25, 80);
  ui::Palette palette;
  viewer::ViewState view;
  config::CurrentBbs bbs;
  bbs.FromList = flags & 0x20;
  viewer::FileEntry entry;
  viewer::Viewer v{screen, palette, Store(), view, bbs, entry};
  std::size_t at = 0, call = 0;
  const viewer::ReadBlock read = [&](char* buf, std::size_t cap) -> long {
    ++call;
    if (interrupted && call % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    const std::size_t n = std::min({cap, bytes.size() - at, 1 + (step * call) % 17});
    std::memcpy(buf, bytes.data() + at, n);
    at += n;
    return static_cast<long>(n);
  };
  bool addressFound = false;
  std::string address;
  viewer::LoadText(v, read, addressFound, address);

  const std::vector<std::string> expected =
      fuzzsupport::ReferenceLines(bytes, /*lfEndsLine=*/true, viewer::LineStore::kMaxText);
  FUZZ_CHECK(view.LineCount == static_cast<int>(expected.size()));
  std::string firstAddress;
  for (int n = 1; n <= view.LineCount; ++n) {
    const std::string stored = viewer::ReadStoredLine(Store(), n);
    FUZZ_CHECK(stored == testsupport::StoredLineOf(expected[static_cast<std::size_t>(n - 1)]));
    if (firstAddress.empty() && !bbs.FromList)
      if (auto found = viewer::DetectAddress(stored)) firstAddress = *found;
  }
  FUZZ_CHECK(addressFound == !firstAddress.empty());
  FUZZ_CHECK(address == firstAddress);

  // The same bytes as a plain file, read where they lie: the same lines.
  const std::string file = Dir() + "/list.txt";
  FILE* out = std::fopen(file.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
  FUZZ_CHECK(std::fclose(out) == 0);
  auto c = viewer::LineStore::Create(Dir() + "/TmpFile.$$$", 4 * viewer::LineStore::kPageBytes);
  FUZZ_CHECK(c.store != nullptr);
  viewer::ViewState fileView;
  viewer::Viewer w{screen, palette, *c.store, fileView, bbs, entry};
  bool fileFound = false;
  std::string fileAddress, name;
  viewer::LoadFile(w, file, fileFound, fileAddress, name);
  FUZZ_CHECK(fileView.LineCount == view.LineCount);
  for (int n = 1; n <= view.LineCount; ++n)
    FUZZ_CHECK(viewer::ReadStoredLine(*c.store, n) == viewer::ReadStoredLine(Store(), n));
  FUZZ_CHECK(fileAddress == address);
  return 0;
}
