// Stored messages from outside text: the attribute names of the Attrib
// setting, header fields of any length, and the numbering over a NetMail
// directory whose file names (and highwater mark in 1.msg) come from
// the input.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fido/address.h"
#include "fido/message.h"
#include "fuzz/support.h"

namespace fs = std::filesystem;

namespace {

// Set by LLVMFuzzerInitialize before the first input; the path itself belongs to fuzzsupport and
// is not freed here.
const fs::path* dir = nullptr;

// Only ASCII letters are folded, so "7.MSG" counts. ".msg" does not: a name needs at least one
// byte before the extension and may not start with a dot.
bool EndsWithMsg(const std::string& name) {
  if (name.size() <= 4 || name[0] == '.') return false;
  std::string ext = name.substr(name.size() - 4);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return ext == ".msg";
}

// The serial read back: eight upper-case hex digits, the DOS date of the
// day in the high word, and a low word that no date field and no second
// changes.
void CheckSerial(const base::DateTime& now) {
  const std::string serial = fido::SerialText(fido::MsgSerialValue(now));
  FUZZ_CHECK(serial.size() == 8);
  std::uint32_t value = 0;
  for (char c : serial) {
    FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    // Digits sort below letters in ASCII, so one comparison tells the two ranges apart: "1F" gives
    // 1, then 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  FUZZ_CHECK(value == fido::MsgSerialValue(now));
  // A DOS date holds the day in bits 0 to 4, the month in bits 5 to 8 and the years since 1980
  // above them: 1 January 1980 is 1 << 5 | 1 = 33.
  const std::uint32_t date = value >> 16;
  FUZZ_CHECK((date & 31) == static_cast<std::uint32_t>(now.day));
  FUZZ_CHECK((date >> 5 & 15) == static_cast<std::uint32_t>(now.month));
  FUZZ_CHECK((date >> 9) == static_cast<std::uint32_t>(now.year - 1980));
  // Each changed field moves on by one and wraps within its range: 2107 becomes 1980, month 12
  // becomes 1, second 59 becomes 0. Hour, minute and hundredths stay, so the low word must stay
  // too.
  base::DateTime other = now;
  other.year = 1980 + (now.year - 1980 + 1) % 128;
  other.month = now.month % 12 + 1;
  other.day = now.day % 31 + 1;
  other.second = (now.second + 1) % 60;
  FUZZ_CHECK((fido::MsgSerialValue(other) & 0xFFFF) == (value & 0xFFFF));
}

void CheckHeader(FuzzedDataProvider& in) {
  fido::MsgHeader h;
  h.FromName = in.ConsumeRandomLengthString(60);
  h.ToName = in.ConsumeRandomLengthString(60);
  h.Subject = in.ConsumeRandomLengthString(100);
  const base::DateTime now = fuzzsupport::ConsumeDateTime(in);
  h.Date = fido::MsgDate(now);
  FUZZ_CHECK(h.Date.size() == 19);
  h.DestNode = in.ConsumeIntegral<std::uint16_t>();
  h.Attribute = in.ConsumeIntegral<std::uint16_t>();
  const std::string bytes = fido::BuildMsgHeader(h);
  FUZZ_CHECK(bytes.size() == fido::kMsgHeaderSize);
  // Each text keeps a NUL within its field.
  const struct {
    std::size_t offset, width;
    const std::string* text;
  } fields[] = {{0, 36, &h.FromName}, {36, 36, &h.ToName}, {72, 72, &h.Subject}};
  for (const auto& f : fields) {
    // A text too long for its field loses its end: 60 bytes in a field of 36 keep 35, with the NUL
    // at offset 35. A shorter text has its NUL right behind it, so the same check serves both.
    const std::size_t n = std::min(f.text->size(), f.width - 1);
    FUZZ_CHECK(bytes.compare(f.offset, n, *f.text, 0, n) == 0);
    FUZZ_CHECK(bytes[f.offset + n] == '\0');
  }
  FUZZ_CHECK(bytes.compare(144, 19, h.Date) == 0 && bytes[163] == '\0');
  // One byte of each word is looked at, where words stored low byte first at 166 and 186 have
  // them.
  FUZZ_CHECK(static_cast<std::uint8_t>(bytes[166]) == (h.DestNode & 0xFF));
  FUZZ_CHECK(static_cast<std::uint8_t>(bytes[187]) == h.Attribute >> 8);
  CheckSerial(now);
}

// Fills the directory and works out the expected number alongside. The directory is shared by all
// inputs, so what an earlier one left must go first or it would be counted.
void CheckNumbering(FuzzedDataProvider& in) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(*dir)) fs::remove_all(e.path(), ec);
  std::int16_t highest = 0;
  const int files = in.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < files; ++i) {
    std::string name = in.ConsumeRandomLengthString(20);
    // A "/" would point outside the directory, and a NUL would end the name early in c_str(), so
    // that the file made was not the name counted below.
    std::replace(name.begin(), name.end(), '/', '_');
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    // "1.msg" is kept free for the mark below, whose exclusive open has to succeed.
    if (name.empty() || name == "." || name == ".." || name == "1.msg") continue;
    const int fd = ::open((*dir / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    ::close(fd);
    if (EndsWithMsg(name)) {
      // The number is what stands before the first dot: "12.5.msg" gives 12, and no number gives
      // 0. A parsed 40000 becomes -25536 in 16 signed bits and so cannot raise highest.
      const auto n = static_cast<std::int16_t>(fido::ParseNumber(name.substr(0, name.find('.'))).value_or(0));
      highest = std::max(highest, n);
    }
  }
  std::uint16_t mark = 0;
  if (in.ConsumeBool()) {
    const std::string content = in.ConsumeRandomLengthString(200);
    const int fd = ::open((*dir / "1.msg").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    ::close(fd);
    highest = std::max<std::int16_t>(highest, 1);
    // The mark is the word at offset 184, low byte first: 0x34 0x12 is 0x1234. Shorter content has
    // no complete word there and leaves the mark 0.
    if (content.size() >= 186)
      mark = static_cast<std::uint16_t>(static_cast<std::uint8_t>(content[184]) |
                                        static_cast<std::uint8_t>(content[185]) << 8);
  }
  // Without any positive number the answer is 1. The mark is unsigned, so it may lift the result
  // above 32767, which a file name cannot.
  std::uint16_t expected = highest > 0 ? static_cast<std::uint16_t>(highest) : 1;
  expected = std::max(expected, mark);
  FUZZ_CHECK(fido::HighestMsgNumber(dir->string() + "/") == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dir = &fuzzsupport::ScratchDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool numbering = in.ConsumeBool();
  const std::string a = in.ConsumeRandomLengthString(80);
  const std::string b = in.ConsumeRandomLengthString(80);
  // Attribute names are words: the two texts side by side give both bits.
  FUZZ_CHECK(fido::ParseAttributes(a + " " + b) == (fido::ParseAttributes(a) | fido::ParseAttributes(b)));
  CheckHeader(in);
  if (numbering) CheckNumbering(in);
  return 0;
}
