// The nodelist reader: any text as a nodelist, every entry read back, its
// address found again, a search for any part, and any name as a file of a
// base name.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "fido/nodelist.h"
#include "fuzz/support.h"

namespace {

// Text fit to show: no control byte, no DEL, and no longer than the field limit. Bytes from 0x80
// up pass, as the loop reads them unsigned.
bool Shown(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return s.size() <= fido::NodeEntry::kMaxField;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string part = in.ConsumeRandomLengthString(20);
  const std::string name = in.ConsumeRandomLengthString(20);
  // Reaches past both ends of a year, so the day check below also meets values that no calendar
  // has.
  const int yearDay = in.ConsumeIntegralInRange(-5, 400);
  std::vector<fido::Nodelist> lists;
  lists.emplace_back(in.ConsumeRemainingBytesAsString());
  const fido::Nodelist& list = lists[0];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const fido::NodeEntry e = list.At(i);
    FUZZ_CHECK(Shown(e.system) && Shown(e.location) && Shown(e.sysop) && Shown(e.phone));
    const auto found = list.Find(e.address);
    // The same address may stand in several entries, so the search may answer with an earlier one,
    // but not with a later one or none.
    FUZZ_CHECK(found.has_value() && *found <= i);
    const auto lookup = fido::LookUpNode(lists, e.address);
    // The address has an entry of its own, so the answer must not come by way of the boss node.
    FUZZ_CHECK(lookup.has_value() && !lookup->viaBoss);
    for (unsigned char c : fido::DescribeNode(*lookup)) FUZZ_CHECK(c >= 0x20 && c != 0x7F);
  }
  const std::vector<std::size_t> hits = list.Search(part, fido::MakeFold(base::FoldUpper), 50);
  FUZZ_CHECK(hits.size() <= 50);
  for (std::size_t k = 0; k < hits.size(); ++k) {
    FUZZ_CHECK(hits[k] < list.size());
    // Strictly rising positions also rule out that an entry is reported twice.
    FUZZ_CHECK(k == 0 || hits[k] > hits[k - 1]);
  }
  if (const auto f = fido::NodelistDay(name, "NODELIST", yearDay)) {
    FUZZ_CHECK(f->day >= 1 && f->day <= 366);
    // The second file has the fixed day 100, so both may share a day; sorting must still keep
    // both.
    const std::vector<fido::NodelistFile> files{*f, fido::NodelistFile{"NODELIST.100", 100, false}};
    FUZZ_CHECK(fido::NewestFirst(files).size() == files.size());
  }
  return 0;
}
