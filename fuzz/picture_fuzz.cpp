// The request log template with any texts put in: file name, description
// and BBS address may hold the openers "{{" and "[[" themselves.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fuzz/support.h"
#include "request/requestlog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  viewer::FileEntry entry;
  entry.Valid = true;
  entry.FileName = in.ConsumeRandomLengthString(80);
  entry.Description = in.ConsumeRandomLengthString(300);
  const std::string address = in.ConsumeRandomLengthString(60);
  const base::DateTime now = fuzzsupport::ConsumeDateTime(in);
  const std::string picture = in.ConsumeRemainingBytesAsString();

  const std::string line = request::ExpandPicture(picture, entry, address, now);
  FUZZ_CHECK(line.size() <= 255);

  // A template without macros is only cut and has its "_" made blanks.
  std::string plain = picture.substr(0, 255);
  std::replace(plain.begin(), plain.end(), '_', ' ');
  if (plain.find("{{") == std::string::npos && plain.find("[[") == std::string::npos)
    FUZZ_CHECK(line == plain);

  // Text of the list chooses no line of the log: without a "|" or a
  // control byte in the template, the line has no control byte.
  if (picture.find('|') == std::string::npos &&
      std::none_of(plain.begin(), plain.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    FUZZ_CHECK(
        std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }));

  // Inserted text is never searched for openers of its own pass; its
  // control bytes are blanks.
  const std::string d = base::BlankControls(entry.Description.substr(0, 255));
  FUZZ_CHECK(request::ExpandPicture("[[D", entry, address, now) == d);
  if (d.find("[[") == std::string::npos) FUZZ_CHECK(request::ExpandPicture("{{D", entry, address, now) == d);
  FUZZ_CHECK(request::ExpandPicture("[[A", entry, address, now) ==
             base::BlankControls(address.substr(0, 255)));
  FUZZ_CHECK(request::ExpandPicture("{{T", entry, address, now) == request::ClockTime(now));
  return 0;
}
