// The request log template with any texts put in: file name, description
// and BBS address may hold the openers "{{" and "[[" themselves.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fido/requestlog.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  viewer::FileEntry entry;
  entry.Valid = true;
  entry.FileName = in.ConsumeRandomLengthString(80);
  entry.Description = in.ConsumeRandomLengthString(300);
  const std::string address = in.ConsumeRandomLengthString(60);
  const base::DateTime now = fuzzsupport::ConsumeDateTime(in);
  const std::string picture = in.ConsumeRemainingBytesAsString();

  const std::string line = fido::ExpandPicture(picture, entry, address, now);
  FUZZ_CHECK(line.size() <= 255);

  // A template without macros is only cut and has its "_" made blanks.
  std::string plain = picture.substr(0, 255);
  std::replace(plain.begin(), plain.end(), '_', ' ');
  if (plain.find("{{") == std::string::npos && plain.find("[[") == std::string::npos)
    FUZZ_CHECK(line == plain);

  // Inserted text is never searched for openers of its own pass.
  const std::string d = entry.Description.substr(0, 255);
  FUZZ_CHECK(fido::ExpandPicture("[[D", entry, address, now) == d);
  if (d.find("[[") == std::string::npos) FUZZ_CHECK(fido::ExpandPicture("{{D", entry, address, now) == d);
  FUZZ_CHECK(fido::ExpandPicture("[[A", entry, address, now) == address.substr(0, 255));
  FUZZ_CHECK(fido::ExpandPicture("{{T", entry, address, now) == fido::ClockTime(now));
  return 0;
}
