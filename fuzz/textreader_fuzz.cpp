// The text-line reader over a pipe or an in-memory file, in both line-end
// modes and with any buffer size, against the rules written out directly.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/textreader.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool lfEndsLine = flags & 1;
  // A pipe takes 64 KB before its reader must run.
  const bool pipe = (flags & 2) && bytes.size() <= 65536;
  const std::size_t bufferSize = (flags & 4) ? 8192 : 1 + (flags >> 3);

  int fd = -1;
  std::unique_ptr<fuzzsupport::MemFile> mem;
  if (pipe) {
    int p[2];
    FUZZ_CHECK(::pipe2(p, O_CLOEXEC) == 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(p[1], bytes.data() + done, bytes.size() - done);
      FUZZ_CHECK(n > 0);
      done += static_cast<std::size_t>(n);
    }
    ::close(p[1]);
    fd = p[0];
  } else {
    mem = std::make_unique<fuzzsupport::MemFile>(bytes);
    fd = mem->fd();
  }

  config::TextReader reader(fd, bufferSize, lfEndsLine);
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    const auto r = reader.ReadLine(line);
    FUZZ_CHECK(r != config::TextReader::Result::Error);
    if (r == config::TextReader::Result::End) {
      FUZZ_CHECK(line.empty());
      break;
    }
    FUZZ_CHECK(line.size() <= config::TextReader::kMaxLine);
    FUZZ_CHECK(line.find_first_of("\r\x1A") == std::string::npos);
    if (lfEndsLine) FUZZ_CHECK(line.find('\n') == std::string::npos);
    lines.push_back(line);
    FUZZ_CHECK(lines.size() <= bytes.size());
  }
  // After the end it stays at the end.
  FUZZ_CHECK(reader.ReadLine(line) == config::TextReader::Result::End);
  FUZZ_CHECK(lines == fuzzsupport::ReferenceLines(bytes, lfEndsLine));
  if (pipe) ::close(fd);
  return 0;
}
