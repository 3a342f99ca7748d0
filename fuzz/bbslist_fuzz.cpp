// The BBS list: a viewed name, a keyword and list text. Every line is
// matched as a mask and split into keyword values; then the whole text is
// read as the list file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "config/bbslist.h"
#include "fido/address.h"
#include "fuzz/support.h"

namespace {

void CheckValue(const std::string& value, const config::KeywordLine& record) {
  FUZZ_CHECK(!fuzzsupport::HasControlEnds(value));
  FUZZ_CHECK(value.size() <= record.line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string viewed = in.ConsumeRandomLengthString(80);
  const std::string keyword = in.ConsumeRandomLengthString(30);
  const std::string text = in.ConsumeRemainingBytesAsString();
  const std::string name = base::FoldUpper(viewed);

  // Line by line, as the list reader cuts them (and longer ones too).
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", from);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(from, end - from);
    const std::string mask = base::FoldUpper(line.substr(0, line.find_first_of(" \t;")));
    config::MatchFileMask(name, mask);
    FUZZ_CHECK(config::MatchFileMask(mask, mask));
    FUZZ_CHECK(config::MatchFileMask(name, name));

    config::KeywordLine record;
    config::SetKeywords(record,
                        "cps\xFFName\xFF"
                        "Aka\xFF" +
                            keyword);
    FUZZ_CHECK(record.keywords.size() <= config::KeywordLine::kMaxKeywords);
    for (const std::string& k : record.keywords)
      FUZZ_CHECK(!k.empty() && k.size() <= config::KeywordLine::kMaxKeywordLength);
    config::SetKeywordLine(record, line);
    FUZZ_CHECK(record.line.size() <= 255);
    FUZZ_CHECK(record.line.find('\t') == std::string::npos);
    for (std::string_view k : {"Name", "AKA", "cps", "BBSList"})
      CheckValue(config::KeywordValue(record, k), record);
    CheckValue(config::KeywordValue(record, keyword), record);
    from = end + 1;
  }

  fuzzsupport::MemFile file(text);
  config::CurrentBbs bbs;
  config::Settings settings;
  settings.BBSList = "default.frq";
  bool addressFound = false;
  config::ReadBbsList(file.name(), viewed, bbs, settings, addressFound, [](std::string_view) {
    FUZZ_CHECK(false);  // the list opens
  });
  FUZZ_CHECK(addressFound == bbs.FromList);
  FUZZ_CHECK(bbs.BbsAddress == fido::ParseAddress(bbs.BbsAddressText));
  if (!bbs.FromList) {
    FUZZ_CHECK(bbs.ToName == "SysOp...");
    FUZZ_CHECK(bbs.BbsAddressText.empty());
    FUZZ_CHECK(bbs.Cps == config::kDefaultCps);
    FUZZ_CHECK(settings.BBSList == "default.frq");
  }
  for (const std::string* s : {&bbs.ToName, &bbs.BbsAddressText})
    FUZZ_CHECK(s->size() <= 255 && !fuzzsupport::HasControlEnds(*s));
  // A log's place may be beside the list or under HOME.
  const std::size_t prefix = fuzzsupport::PlacePrefix(file.name().size());
  FUZZ_CHECK(settings.BBSList.size() <= prefix + 255 && !fuzzsupport::HasControlEnds(settings.BBSList));
  // A password is one word of a request file's line.
  FUZZ_CHECK(bbs.Password.find_first_of(" \t") == std::string::npos);

  // Known by who sent the list: that address's entry, else the sender itself.
  const fido::FidoAddress sender = fido::ParseAddress("2:5020/1234@fidonet");
  config::CurrentBbs sent;
  config::Settings sentSettings;
  bool sentFound = false;
  config::ReadBbsList(file.name(), viewed, sent, sentSettings, sentFound, nullptr, &sender);
  FUZZ_CHECK(sentFound && sent.FromMailerLog);
  FUZZ_CHECK(sent.BbsAddress == fido::ParseAddress(sent.BbsAddressText));
  if (!sent.FromList) FUZZ_CHECK(sent.BbsAddressText == fido::FormatAddress(sender));
  else FUZZ_CHECK(sent.BbsAddress.Net == 5020 && sent.BbsAddress.Node == 1234);
  return 0;
}
