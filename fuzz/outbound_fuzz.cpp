// The outbound from outside text: a request file that another program
// wrote, the names appended to it, one taken out again, and the names of
// any node's files.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>
#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/filename.h"
#include "base/stop.h"
#include "fido/outbound.h"
#include "fuzz/support.h"

namespace fs = std::filesystem;

namespace {

// Set once before the first input; each run writes its request file here and removes it at its
// end.
const fs::path* dir = nullptr;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameWithoutCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool Waiting(const std::vector<std::string>& names, const std::string& n) {
  for (const std::string& w : names)
    if (SameWithoutCase(w, n)) return true;
  return false;
}

// Lower case only. An empty string passes, so callers check the length as well.
bool IsHex(const std::string& s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CheckNames(FuzzedDataProvider& in) {
  fido::FidoAddress a;
  a.Zone = in.ConsumeIntegral<std::uint16_t>();
  a.Net = in.ConsumeIntegral<std::uint16_t>();
  a.Node = in.ConsumeIntegral<std::uint16_t>();
  a.Point = in.ConsumeBool() ? in.ConsumeIntegral<std::uint16_t>() : 0;
  const std::uint16_t zone = in.ConsumeIntegral<std::uint16_t>();
  const fido::NodeFiles f = fido::NodeFilesOf("/o", zone, a);
  const std::string name(base::OwnName(f.stem));
  FUZZ_CHECK(name.size() == 8 && IsHex(name));
  FUZZ_CHECK(f.stem == f.dir + "/" + name);
  const bool sameZone = a.Zone == 0 || a.Zone == zone;
  const std::string base = f.dir.substr(0, f.dir.find('/', 1));
  FUZZ_CHECK(sameZone ? base == "/o"
                      : base.size() >= 6 && base.substr(0, 3) == "/o." && IsHex(base.substr(3)));
  FUZZ_CHECK((a.Point != 0) == (f.dir.size() > 4 && f.dir.substr(f.dir.size() - 4) == ".pnt"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dir = &fuzzsupport::ScratchDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  CheckNames(in);

  // Names as the program gives them: words without blanks or control bytes.
  std::vector<std::string> names;
  const int count = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < count; ++i) {
    std::string n = in.ConsumeRandomLengthString(16);
    std::string word;
    for (char c : n)
      if (static_cast<unsigned char>(c) > 0x20) word += c;
    names.push_back(word);
  }
  const std::string old = in.ConsumeRemainingBytesAsString();
  const fido::NodeFiles node = fido::NodeFilesOf(dir->string(), 2, {2, 1, 1, 0});
  {
    std::ofstream out(node.Request(), std::ios::binary | std::ios::trunc);
    out.write(old.data(), static_cast<std::streamsize>(old.size()));
  }
  const std::vector<std::string> before = fido::RequestFileNames(old);
  for (const std::string& w : before) {
    FUZZ_CHECK(!w.empty());
    FUZZ_CHECK(w.find_first_of(" \t\r\n") == std::string::npos);
  }
  const std::vector<std::string> written = fido::AppendRequestFile(node, names);
  const std::string now = ReadAll(node.Request());
  // The old text stays byte for byte, its last line completed to CR LF
  // (a lone LF written over); what follows is whole CR LF lines.
  std::string kept = old;
  if (!written.empty() && !old.empty()) {
    if (old.back() == '\r') {
      kept += '\n';
    } else if (old.back() != '\n') {
      kept += "\r\n";
    } else if (old.size() == 1 || old[old.size() - 2] != '\r') {
      kept.back() = '\r';
      kept += '\n';
    }
  }
  FUZZ_CHECK(now.compare(0, kept.size(), kept) == 0);
  std::string added = now.substr(std::min(kept.size(), now.size()));
  std::string expected;
  for (const std::string& w : written) expected += w + "\r\n";
  FUZZ_CHECK(added == expected);
  // Every name waits now, each once among the new lines.
  const std::vector<std::string> after = fido::RequestFileNames(now);
  for (const std::string& n : names)
    if (!n.empty()) FUZZ_CHECK(Waiting(after, n));
  for (std::size_t i = 0; i < written.size(); ++i) {
    FUZZ_CHECK(!Waiting(before, written[i]));
    for (std::size_t j = i + 1; j < written.size(); ++j) FUZZ_CHECK(!SameWithoutCase(written[i], written[j]));
  }
  // Del: a name waiting is found and waits no longer; the file shrinks,
  // or goes when no name is left in it.
  if (!names.empty() && !names[0].empty()) {
    const fido::Removal r = fido::RemoveFromRequestFile(node.Request(), names[0]);
    FUZZ_CHECK(r.problem.empty());
    FUZZ_CHECK(r.found);
    FUZZ_CHECK(r.emptied == !fs::exists(node.Request()));
    if (!r.emptied) {
      const std::string left = ReadAll(node.Request());
      FUZZ_CHECK(left.size() < now.size());
      FUZZ_CHECK(!Waiting(fido::RequestFileNames(left), names[0]));
    }
  }
  fs::remove(node.Request());
  return 0;
}
