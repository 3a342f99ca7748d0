// A whole configuration file: read into the table, then the settings taken.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text.h"
#include "config/settings.h"
#include "fido/address.h"
#include "fuzz/support.h"

constexpr std::string_view kProgramDir = "/opt/zembrik/";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzzsupport::MemFile file(text);

  config::ConfigTable table;
  int messages = 0;
  config::ReadConfig(file.name(), table, [&messages](std::string_view) { ++messages; });
  FUZZ_CHECK(table.ok);
  FUZZ_CHECK(messages == 0);
  FUZZ_CHECK(table.entries.size() <= config::ConfigTable::kMaxEntries);
  for (const std::string& e : table.entries) {
    FUZZ_CHECK(e.size() <= 255);
    const std::size_t sep = e.find('\xFF');
    FUZZ_CHECK(sep != std::string::npos);
    FUZZ_CHECK(e.find(';') == std::string::npos);
    const unsigned char first = static_cast<unsigned char>(e[0]);
    FUZZ_CHECK(first > 32 && first != '%');
    const std::string_view key = std::string_view(e).substr(0, sep);
    FUZZ_CHECK(key.find(' ') == std::string_view::npos);
    FUZZ_CHECK(base::FoldLower(key) == key);
    FUZZ_CHECK(static_cast<unsigned char>(e.back()) > 32);  // the value is trimmed
  }

  config::Settings settings;
  config::CurrentBbs bbs;
  config::TakeSettings(table, "1.08/Test", kProgramDir, "zembrik", settings, bbs);
  FUZZ_CHECK(settings.CodePage == 0 || settings.CodePage == 437 || settings.CodePage == 866);
  FUZZ_CHECK(settings.NetMail.empty() || settings.NetMail.back() == '/');
  FUZZ_CHECK(settings.OwnAddress == fido::ParseAddress(settings.Address));
  // Values are trimmed; a keyword that holds the separator byte itself
  // splits its entry elsewhere, as the table's form has it.
  const bool separatorInText = text.find('\xFF') != std::string_view::npos;
  for (const std::string* s : {&settings.Name, &settings.Address, &settings.Attrib, &settings.Picture}) {
    FUZZ_CHECK(s->size() <= 255);
    if (!separatorInText) FUZZ_CHECK(!fuzzsupport::HasControlEnds(*s));
  }
  // A place may be relative to the configuration's directory, or to HOME.
  const std::size_t prefix = fuzzsupport::PlacePrefix(kProgramDir.size());
  for (const std::string* s :
       {&settings.BBSList, &settings.Flag, &settings.Outbound, &settings.Binkd, &settings.Inbound}) {
    FUZZ_CHECK(s->size() <= prefix + 255);
    if (!separatorInText) FUZZ_CHECK(!fuzzsupport::HasControlEnds(*s));
  }
  FUZZ_CHECK(settings.NetMail.size() <= prefix + 256);
  // A setting the file never names keeps its default.
  if (config::ConfigText("cps", "", table).empty()) FUZZ_CHECK(bbs.Cps == 230);
  if (text.find_first_of("Ff") == std::string_view::npos) FUZZ_CHECK(settings.Flag.empty());

  // A MaxListSize taken is one that reads; one that does not is refused,
  // in one line.
  const std::string problem = config::SettingProblem(table);
  FUZZ_CHECK(settings.MaxListSize >= 1 && settings.MaxListSize <= 65535);
  FUZZ_CHECK(problem.find('\n') == std::string::npos && problem.size() < 100);
  if (!problem.empty()) FUZZ_CHECK(settings.MaxListSize == 256);

  config::FreeConfig(table);
  FUZZ_CHECK(table.entries.empty());
  return 0;
}
