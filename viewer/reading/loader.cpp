#include "viewer/reading/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/signal.h"
#include "base/stop.h"
#include "base/text.h"
#include "fido/address.h"

namespace viewer {

namespace {
// Large reads: few system calls, and a stop signal is seen within one.
constexpr std::size_t kBlockBytes = 256 * 1024;
// A large file's first bytes are read a block at a time, for the first
// page; its rest is counted meanwhile.
constexpr std::uint64_t kCountFrom = 4 * kBlockBytes;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::string> DetectAddress(std::string_view line) {
  if (line.find(':') == std::string_view::npos) return std::nullopt;
  std::string w(line);
  std::size_t c = w.find(':');
  while (c != std::string::npos) {
    // Slashes before the colon do not count.
    std::size_t keep = 0;
    for (std::size_t i = 0; i < c; ++i)
      if (w[i] != '/') w[keep++] = w[i];
    w.erase(keep, c - keep);
    c = keep;
    const std::size_t d = w.find('/');
    if (d != std::string::npos && d - c < 6) {
      std::size_t s = c;
      while (s > 0 && IsDigit(w[s - 1])) --s;
      std::size_t e = d;
      while (e < w.size() && (IsDigit(w[e]) || w[e] == '.' || w[e] == '/')) ++e;
      std::string candidate = w.substr(s, e - s);
      const fido::FidoAddress a = fido::ParseAddress(candidate);
      if (a.Zone != 0 && a.Net != 0 && a.Node != 0) return candidate;
    }
    w.erase(c, 1);
    c = w.find(':');
  }
  return std::nullopt;
}

namespace {

// Every this many line ends a part notes where the next line begins, and
// the length of each line between: the pages of the whole text are found
// from them once the parts' first lines are known.
constexpr std::uint64_t kMarkEvery = 32;
// A length noted as this or more is read again from the file.
constexpr std::uint8_t kLongLine = 255;
// The most the notes of all parts take: a part of many short lines (a
// gigabyte of bare line feeds) gives its notes up and finds its pages in a
// second pass, so memory stays bounded whatever the text.
constexpr std::size_t kNotesBudget = std::size_t{16} << 20;

// One thread's part of a file: bytes from..to, and the byte before them.
// A line ends at CR, or at an LF with no CR before it; a Ctrl-Z ends the
// text.
struct Part {
  std::uint64_t from = 0, to = 0;
  std::uint64_t ends = 0;                   // line ends before the text's end
  std::uint64_t ctrlZ = ~std::uint64_t{0};  // the first Ctrl-Z, if any
  std::uint64_t firstLine = 0;              // the number of the line its first end ends, from 0
  std::vector<std::uint64_t> marks;         // where the line after end 1, 1 + kMarkEvery, ... begins
  std::deque<std::uint8_t> lengths;         // of the line each later end ends, up to kLongLine
  bool unnoted = false;                     // the notes given up: its pages found by a second pass
  std::vector<std::uint64_t> pageStarts;
  std::uint64_t lastNext = 0;  // where the line after its last end begins
  bool failed = false;
  std::string address;  // the first one in a line that begins in it
};

// The first address in the line that begins at `start` as it is shown
// (tabs every 8, cut to a line's length), its bytes up to `end` at most.
std::optional<std::string> AddressAt(int fd, std::uint64_t start, std::uint64_t end) {
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(end - start, LineStore::kMaxText)),
                    '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(start));
  if (n <= 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  bytes.resize(
      static_cast<std::size_t>(FindLineEnd(bytes.data(), bytes.data() + bytes.size()) - bytes.data()));
  if (bytes.find(':') == std::string::npos) return std::nullopt;
  return DetectAddress(base::ExpandTabs(bytes, 8, LineStore::kMaxText));
}

// Reads the part in blocks; `line` is called for each line end at `at`,
// `next` the place the next line begins (an LF after a CR skipped), with
// the block (read from `blockAt`) it lies in. `limit`: the text's end.
// `off`: set to call the reading off.
template <typename Line>
bool ScanPart(int fd, Part& part, std::uint64_t limit, const std::atomic<bool>& off, Line line) {
  constexpr std::size_t kBytes = 64 * 1024;
  std::vector<char> block(kBytes + 2);
  char before = 0;
  if (part.from > 0) {
    const ssize_t n = ::pread(fd, &before, 1, static_cast<off_t>(part.from - 1));
    if (n < 0) return false;
    if (n == 0) {
      // Cut before the part since it was looked at: the text ends there.
      part.ctrlZ = part.from;
      return true;
    }
  }
  const std::uint64_t to = std::min(part.to, limit);
  for (std::uint64_t at = part.from; at < to;) {
    if (base::StopSignal() != 0 || off.load(std::memory_order_relaxed)) return false;
    // A byte more than the block, to see an LF after a CR at its end.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBytes, to - at)) + 1;
    const ssize_t n = ::pread(fd, block.data(), want, static_cast<off_t>(at));
    if (n < 0) return false;
    if (n == 0) {
      // Cut since it was looked at: the text ends here.
      part.ctrlZ = at;
      return true;
    }
    std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(n), want - 1);
    const std::size_t extra = static_cast<std::size_t>(n) > size ? 1 : 0;
    const char* p = block.data();
    const char* const end = p + size;
    while (p < end) {
      const char* q = FindLineEnd(p, end);
      if (q == end) break;
      const std::uint64_t here = at + static_cast<std::uint64_t>(q - block.data());
      const char prev = q > block.data() ? q[-1] : before;
      if (*q == 0x1A) {
        part.ctrlZ = here;
        return true;
      }
      p = q + 1;
      if (*q == '\n' && prev == '\r') continue;  // the end of a CR LF, counted at the CR
      std::uint64_t next = here + 1;
      const bool lfNext = *q == '\r' && (q + 1 < end ? q[1] == '\n' : extra == 1 && q[1] == '\n');
      if (lfNext && next < limit) ++next;
      line(here, next, block.data(), at);
    }
    before = size > 0 ? block[size - 1] : before;
    at += size;
  }
  return true;
}

// From a line's start at `at`, past `count` line ends (no further than
// `limit`): where the line after them begins.
bool SkipEnds(int fd, std::uint64_t at, std::uint64_t count, std::uint64_t limit, std::vector<char>& buf,
              std::uint64_t& after) {
  bool cr = false;  // a CR ended the last line: an LF may follow it
  while ((count > 0 || cr) && at < limit) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), limit - at));
    const ssize_t n = ::pread(fd, buf.data(), want, static_cast<off_t>(at));
    if (n < 0) return false;
    if (n == 0) break;  // cut meanwhile: what the store reads there is checked
    const char* p = buf.data();
    const char* const end = p + n;
    if (cr) {
      cr = false;
      if (*p == '\n') ++p;
    }
    while (count > 0) {
      const char* q = FindLineEnd(p, end);
      if (q == end) break;
      --count;
      p = q + 1;
      if (*q == '\r') {
        if (p == end) cr = true;
        else if (*p == '\n') ++p;
      }
    }
    // Ends still to come lie past what was read.
    at += static_cast<std::uint64_t>((count > 0 ? end : p) - buf.data());
  }
  after = std::min(at, limit);
  return true;
}

// Runs `work` on each part, a thread each, and waits for them all; what
// fails in a part (memory) fails the part.
void InParallel(std::vector<Part>& parts, const std::function<void(Part&)>& work) {
  const auto run = [&work](Part& part) {
    try {
      work(part);
    } catch (...) {
      part.failed = true;
    }
  };
  std::vector<std::thread> running;
  std::size_t i = 1;
  try {
    running.reserve(parts.size());
    for (; i < parts.size(); ++i) running.emplace_back([&run, &parts, i] { run(parts[i]); });
  } catch (const std::exception&) {
    // No more threads to be had: the other parts are done here.
  }
  for (std::size_t k = i; k < parts.size(); ++k) run(parts[k]);
  if (!parts.empty()) run(parts[0]);
  for (std::thread& t : running) t.join();
}

// Where each page of lines begins in the parts before `limit`, from the
// mark nearest before it.
// A part whose notes were given up: its pages from a second read of it.
void ScanPageStarts(int fd, Part& part, std::uint64_t limit) {
  const std::atomic<bool> off{false};
  Part again;
  again.from = part.from;
  again.to = part.to;
  std::uint64_t ended = part.firstLine;
  part.failed =
      !ScanPart(fd, again, limit, off, [&](std::uint64_t, std::uint64_t next, const char*, std::uint64_t) {
        if (++ended % LineStore::kLinesPerPage == 0 && next < limit) part.pageStarts.push_back(next);
      });
}

void FindPageStarts(int fd, std::vector<Part>& parts, std::uint64_t limit) {
  InParallel(parts, [&](Part& part) {
    if (part.from >= limit || part.ends == 0) return;
    if (part.unnoted) return ScanPageStarts(fd, part, limit);
    std::vector<char> buf(4096);
    const std::uint64_t ends = part.firstLine + part.ends;
    const std::uint64_t page = LineStore::kLinesPerPage;
    for (std::uint64_t ended = (part.firstLine / page + 1) * page; ended <= ends; ended += page) {
      const std::uint64_t e = ended - part.firstLine - 1;  // its end's number in the part, from 0
      const std::uint64_t mark = e / kMarkEvery;
      std::uint64_t next = part.marks[mark];
      bool longer = false;
      for (std::uint64_t j = mark * kMarkEvery + 1; j <= e && !longer; ++j) {
        const std::uint8_t length = part.lengths[j - 1 - j / kMarkEvery];
        longer = length == kLongLine;
        next += length;
      }
      if (longer && !SkipEnds(fd, part.marks[mark], e % kMarkEvery, limit, buf, next)) {
        part.failed = true;
        return;
      }
      if (next < limit) part.pageStarts.push_back(next);
    }
  });
}

}  // namespace

// A count of a file's rest by several threads, begun in the background.
struct TextLoader::Count {
  int fd = -1;
  std::uint64_t from = 0, size = 0;
  bool looking = false;  // for an address, in the lines that begin in a part
  std::vector<Part> parts;
  std::atomic<bool> off{false};
  std::mutex lock;
  std::condition_variable over;
  bool done = false;
  std::thread runner;

  void Run() {
    const std::size_t budget = kNotesBudget / std::max<std::size_t>(1, parts.size());
    InParallel(parts, [this, budget](Part& part) {
      std::uint64_t start = ~std::uint64_t{0};  // the line open where the part begins is not its own
      part.failed = !ScanPart(
          fd, part, size, off,
          [&](std::uint64_t here, std::uint64_t next, const char* block, std::uint64_t blockAt) {
            if (part.unnoted) ++part.ends;
            else if (part.ends++ % kMarkEvery == 0) part.marks.push_back(next);
            else
              part.lengths.push_back(
                  static_cast<std::uint8_t>(std::min<std::uint64_t>(next - part.lastNext, kLongLine)));
            if (!part.unnoted && part.marks.size() * sizeof(std::uint64_t) + part.lengths.size() > budget) {
              part.unnoted = true;
              part.marks = {};
              part.lengths = {};
            }
            part.lastNext = next;
            if (looking && part.address.empty() && start != ~std::uint64_t{0}) {
              const bool inBlock = start >= blockAt;
              if (!inBlock || std::memchr(block + (start - blockAt), ':',
                                          static_cast<std::size_t>(here - start)) != nullptr)
                if (auto a = AddressAt(fd, start, here)) part.address = *a;
            }
            start = next;
          });
      // The line that begins in it last and ends after it; a Ctrl-Z ends
      // its bytes read as it ends the text.
      if (looking && !part.failed && part.address.empty() && part.ends > 0 && part.lastNext < size)
        if (auto a = AddressAt(fd, part.lastNext, size)) part.address = *a;
    });
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    over.notify_all();
  }

  // Waits for the threads, no longer than `until` unless `wait`.
  bool Wait(bool wait, std::chrono::steady_clock::time_point until) {
    std::unique_lock<std::mutex> hold(lock);
    if (wait) over.wait(hold, [this] { return done; });
    else over.wait_until(hold, until, [this] { return done; });
    if (!done) return false;
    hold.unlock();
    if (runner.joinable()) runner.join();
    return true;
  }

  ~Count() {
    off = true;
    if (runner.joinable()) runner.join();
  }
};

TextLoader::TextLoader(const ListTarget& v, ReadBlock read, bool& addressFound, std::string& foundAddressText)
    : v_(v),
      read_(std::move(read)),
      addressFound_(addressFound),
      foundAddressText_(foundAddressText),
      lookForAddress_(!v.bbs.FromList),
      block_(kBlockBytes) {
  Begin();
  if (!v_.store.Clear()) throw base::FatalCondition{"Error while writing to swap file"};
}

TextLoader::TextLoader(const ListTarget& v, int fd, bool& addressFound, std::string& foundAddressText)
    : v_(v),
      fd_(fd),
      addressFound_(addressFound),
      foundAddressText_(foundAddressText),
      lookForAddress_(!v.bbs.FromList),
      block_(kBlockBytes) {
  Begin();
  if (!v_.store.ReadFrom(fd)) throw base::FatalCondition{"Error while trying to read file"};
  StartCount(kCountFrom);
}

void TextLoader::Begin() {
  TextState& s = v_.view;
  s.LeftColumn = 1;
  s.TopLine = 1;
  s.LineCount = 0;
  s.TextCut = false;
  cap_ = std::min(s.LineCap, LineStore::kMaxLines);
  // A file read where it lies: its index is kept within MaxListSize.
  if (fd_ >= 0) cap_ = std::min(cap_, LineStore::IndexLineCap(s.TextLimit));
}

bool TextLoader::Step(std::chrono::steady_clock::time_point until) {
  if (done_) return true;
  // A time already passed asks for one step at least: the count's end.
  bool wait = std::chrono::steady_clock::now() >= until;
  try {
    do {
      if (count_ && total_ >= count_->from) {
        if (!Settle(wait, until)) return false;
      } else {
        done_ = !Block();
      }
      wait = false;
    } while (!done_ && std::chrono::steady_clock::now() < until);
  } catch (...) {
    // Kept for Finish, so that the frame around the load can be completed first.
    kept_ = std::current_exception();
    done_ = true;
  }
  // Ended before the count's place (a Ctrl-Z, the line cap): not needed.
  if (done_) DropCount();
  return done_;
}

void TextLoader::Finish(bool draw) {
  try {
    while (!done_ && !kept_ && count_ && total_ < count_->from) done_ = !Block();
    if (!done_ && !kept_ && count_) Settle(true, {});
  } catch (...) {
    kept_ = std::current_exception();
    done_ = true;
  }
  DropCount();
  // A CR at a block's end is settled first: its LF, if any, is its line's.
  while (!done_ && skipLf_) done_ = !Block();
  if (!done_ && !kept_) {
    try {
      done_ = CountRest();
    } catch (...) {
      kept_ = std::current_exception();
      done_ = true;
    }
  }
  while (!done_) done_ = !Block();
  if (kept_) std::rethrow_exception(kept_);
  if (draw && v_.redraw) v_.redraw();
}

long TextLoader::ReadSome(char* buf, std::size_t cap) {
  if (fd_ < 0) return read_(buf, cap);
  return static_cast<long>(::pread(fd_, buf, cap, static_cast<off_t>(total_)));
}

bool TextLoader::EndLine(const char* from, const char* to, std::uint64_t next, bool colon) {
  std::string_view bytes;
  if (!inLine_ || !Carrying()) {
    bytes = std::string_view(from, static_cast<std::size_t>(to - from));
    if (!Carrying() && inLine_) bytes = {};
  } else {
    if (from != to) Carry(from, to);
    bytes = carry_;
  }
  if (fd_ < 0) {
    if (!v_.store.AppendLine(bytes)) throw base::FatalCondition{"Error while writing to swap file"};
  } else {
    v_.store.AddFileLine(lineStart_, next);
    lineStart_ = next;
  }
  if (colon && lookForAddress_ && !addressFound_ && !bytes.empty() &&
      std::memchr(bytes.data(), ':', bytes.size()) != nullptr) {
    // The line as it is shown: tabs every 8, cut to a line's length.
    const std::string shown = base::ExpandTabs(bytes.substr(0, LineStore::kMaxText), 8, LineStore::kMaxText);
    if (auto found = DetectAddress(shown)) {
      foundAddressText_ = *found;
      addressFound_ = true;
    }
  }
  carry_.clear();
  inLine_ = false;
  return ++v_.view.LineCount < cap_;
}

TextLoader::~TextLoader() = default;

void TextLoader::DropCount() { count_.reset(); }

bool TextLoader::StartCount(std::uint64_t from) {
  constexpr std::uint64_t kWorth = std::uint64_t{16} << 20;
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  // A file with holes is read a block at a time, which passes over them.
  const bool holes = static_cast<std::uint64_t>(st.st_blocks) * 512 < size;
  if (size < from + kWorth || holes) return false;
  // A thread for every 8 MiB, as many as the machine has, up to 16.
  const unsigned cores = std::max(2u, std::min(16u, std::thread::hardware_concurrency()));
  const unsigned threads =
      static_cast<unsigned>(std::clamp<std::uint64_t>((size - from) >> 23, 2, std::uint64_t{cores}));
  auto count = std::make_unique<Count>();
  count->fd = fd_;
  count->from = from;
  count->size = size;
  count->looking = lookForAddress_ && !addressFound_;
  count->parts.resize(threads);
  const std::uint64_t share = (size - from) / threads + 1;
  for (unsigned i = 0; i < threads; ++i) {
    count->parts[i].from = std::min(size, from + i * share);
    count->parts[i].to = std::min(size, count->parts[i].from + share);
  }
  try {
    count->runner = std::thread([c = count.get()] { c->Run(); });
  } catch (const std::system_error&) {
    return false;  // no thread to be had: a block at a time
  }
  count_ = std::move(count);
  return true;
}

bool TextLoader::CountRest() {
  if (counted_ || (!count_ && !StartCount(total_))) return false;
  return Settle(true, {});
}

bool TextLoader::Settle(bool wait, std::chrono::steady_clock::time_point until) {
  if (!count_->Wait(wait, until)) return false;
  const bool taken = TakeCount();
  DropCount();
  counted_ = true;
  if (taken) done_ = true;
  return true;
}

bool TextLoader::TakeCount() {
  base::ThrowIfStopped();
  std::vector<Part>& parts = count_->parts;
  for (const Part& part : parts)
    if (part.failed) throw base::FatalCondition{"Error while trying to read file"};
  std::uint64_t limit = count_->size, lines = static_cast<std::uint64_t>(v_.view.LineCount);
  for (Part& part : parts) {
    part.firstLine = lines;
    lines += part.ends;
    if (part.ctrlZ != ~std::uint64_t{0}) {
      limit = part.ctrlZ;
      break;
    }
  }
  // Near the line cap, the lines are counted one block at a time.
  if (lines + 1 >= static_cast<std::uint64_t>(cap_)) return false;
  const std::uint64_t from = count_->from;
  // The LF of a CR that ended the blocks' last line.
  if (skipLf_) {
    skipLf_ = false;
    char c = 0;
    if (from < limit && ::pread(fd_, &c, 1, static_cast<off_t>(from)) == 1 && c == '\n') {
      lineStart_ = from + 1;
      v_.store.ExtendLastLine(lineStart_);
    }
  }
  // The first address: in the line open where the count began, else in
  // the first part that has one.
  if (lookForAddress_ && !addressFound_) {
    std::optional<std::string> found;
    if (lineStart_ < limit) found = AddressAt(fd_, lineStart_, limit);
    for (std::size_t i = 0; !found && count_->looking && i < parts.size() && parts[i].from < limit; ++i)
      if (!parts[i].address.empty()) found = parts[i].address;
    if (found) {
      foundAddressText_ = *found;
      addressFound_ = true;
    }
  }
  FindPageStarts(fd_, parts, limit);
  // A second pass called off by a stop signal is no read error.
  base::ThrowIfStopped();
  for (const Part& part : parts)
    if (part.failed) throw base::FatalCondition{"Error while trying to read file"};
  // The page of the line open where the parts begin.
  const int count = v_.view.LineCount;
  std::vector<std::uint64_t> starts;
  std::size_t want = 1;
  for (const Part& part : parts) want += part.pageStarts.size();
  starts.reserve(want);
  std::uint64_t next = lineStart_;
  if (count % LineStore::kLinesPerPage == 0 && limit > lineStart_) starts.push_back(lineStart_);
  for (Part& part : parts) {
    if (part.from >= limit) break;
    starts.insert(starts.end(), part.pageStarts.begin(), part.pageStarts.end());
    std::vector<std::uint64_t>().swap(part.pageStarts);  // each copy let go as it is made
    if (part.ends > 0) next = part.lastNext;
  }
  std::uint64_t total = lines - static_cast<std::uint64_t>(count);
  // A last line without its end ends with the text.
  if (limit > next) {
    ++total;
    next = limit;
  }
  // A text changed between the count's passes may have other pages than
  // its lines: each page keeps a start, and where nothing stands as the
  // index has it, the store shows the change.
  const auto pageOf = [](std::uint64_t lines) {
    return (lines + LineStore::kLinesPerPage - 1) / LineStore::kLinesPerPage;
  };
  const std::uint64_t pages =
      pageOf(static_cast<std::uint64_t>(count) + total) - pageOf(static_cast<std::uint64_t>(count));
  starts.resize(static_cast<std::size_t>(pages), limit);
  v_.view.LineCount = count + static_cast<int>(total);
  v_.store.AddFileLines(static_cast<int>(total), starts, next);
  v_.store.SetFileEnd(limit);
  total_ = limit;
  inLine_ = false;
  return true;
}
void TextLoader::NoteCut(const char* from, const char* to, bool ended, bool afterCr) {
  if (afterCr && from < to && *from == '\n') {
    ++from;
    afterCr = false;
  }
  // A Ctrl-Z right there ends the text as the cap does.
  bool more = from < to && *from != 0x1A;
  if (from == to && !ended) {
    // A byte more from the source, past the LF of the last line's CR,
    // says whether the text went on.
    char c = 0;
    const auto readOne = [&] {
      long n;
      while ((n = ReadSome(&c, 1)) < 0 && errno == EINTR) base::ThrowIfStopped();
      if (n > 0) total_ += static_cast<std::uint64_t>(n);
      return n;
    };
    long n = readOne();
    if (afterCr && n == 1 && c == '\n') n = readOne();
    more = n > 0 && c != 0x1A;
  }
  v_.view.TextCut = more;
}

void TextLoader::Carry(const char* from, const char* to) {
  constexpr std::size_t kKeep = LineStore::kMaxText + 1;
  if (carry_.size() < kKeep)
    carry_.append(from, std::min<std::size_t>(static_cast<std::size_t>(to - from), kKeep - carry_.size()));
}

bool TextLoader::EndOpenLine() {
  if (inLine_) EndLine(nullptr, nullptr, total_, true);
  if (fd_ >= 0) v_.store.SetFileEnd(total_);
  inLine_ = false;
  return false;
}

long TextLoader::Fill(std::size_t cap) {
  long n;
  while ((n = ReadSome(block_.data(), cap)) < 0) {
    // A read blocked on a pipe returns on any signal; only a stop signal ends it.
    if (errno != EINTR) throw base::FatalCondition{"Error while trying to read file", "", errno};
    base::ThrowIfStopped();
  }
  blockAt_ = total_;
  total_ += static_cast<std::uint64_t>(n);
  return n;
}

const char* TextLoader::PastLfOfCr(const char* p) {
  skipLf_ = false;
  if (*p != '\n') return p;
  ++p;
  if (fd_ >= 0) {
    lineStart_ = blockAt_ + static_cast<std::uint64_t>(p - block_.data());
    v_.store.ExtendLastLine(lineStart_);
  }
  return p;
}

void TextLoader::SkipHole() {
  const off_t data = ::lseek(fd_, static_cast<off_t>(total_), SEEK_DATA);
  if (data > static_cast<off_t>(total_)) total_ = static_cast<std::uint64_t>(data);
  else if (data < 0 && errno == ENXIO) {
    struct stat st;
    if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > total_)
      total_ = static_cast<std::uint64_t>(st.st_size);
  }
}

bool TextLoader::Block() {
  base::ThrowIfStopped();
  const std::uint64_t bound = fd_ < 0 ? v_.view.TextLimit : ~std::uint64_t{0};
  // Up to where the count began, and no further.
  const std::uint64_t stop = count_ ? count_->from : bound;
  if (total_ >= bound) {
    NoteCut(nullptr, nullptr, false, skipLf_);
    return EndOpenLine();
  }
  const long n =
      Fill(static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), std::min(bound, stop) - total_)));
  if (n == 0) return EndOpenLine();
  const char* const begin = block_.data();
  const char* p = begin;
  const char* const end = p + n;
  const auto at = [&](const char* q) { return blockAt_ + static_cast<std::uint64_t>(q - begin); };
  if (skipLf_) p = PastLfOfCr(p);
  bool found = false;
  // Where the next colon lies, looked for once per place: only a line with
  // one can hold an address.
  const bool looking = lookForAddress_ && !addressFound_;
  const char* colon = looking ? nullptr : end;
  const auto colonBefore = [&](const char* from, const char* to) {
    if (colon == nullptr || (colon < from && colon != end)) {
      const void* c = std::memchr(from, ':', static_cast<std::size_t>(end - from));
      colon = c != nullptr ? static_cast<const char*>(c) : end;
    }
    return colon < to || (inLine_ && carry_.find(':') != std::string::npos);
  };
  for (;;) {
    const char* q = FindLineEnd(p, end);
    if (q == end) {
      if (p < end) {
        if (Carrying()) Carry(p, end);
        inLine_ = true;
      }
      break;
    }
    found = true;
    if (*q == 0x1A) {
      // Ctrl-Z ends the text: what lies after it is never looked at.
      if (inLine_ || q > p) EndLine(p, q, at(q), looking && colonBefore(p, q));
      if (fd_ >= 0) v_.store.SetFileEnd(at(q));
      return false;
    }
    const bool byCr = *q == '\r';
    const char* next = q + 1;
    const bool lfToCome = byCr && next == end;
    if (byCr && next < end && *next == '\n') ++next;
    if (!EndLine(p, q, at(next), looking && !addressFound_ && colonBefore(p, q))) {
      NoteCut(next, end, false, lfToCome);
      if (fd_ >= 0) v_.store.SetFileEnd(at(next));
      return false;
    }
    p = next;
    if (lfToCome) {
      skipLf_ = true;
      break;
    }
  }
  if (fd_ >= 0) {
    v_.store.SetFileEnd(total_);
    // A block of one line's middle: a hole after it holds no line end.
    if (!found && inLine_) SkipHole();
  }
  return true;
}

void LoadText(const ListTarget& v, const ReadBlock& read, bool& addressFound, std::string& foundAddressText) {
  TextLoader loader(v, read, addressFound, foundAddressText);
  loader.Finish();
}

EarlyFileLoad::EarlyFileLoad(int fd, std::string name, const ListTarget& v, bool& addressFound,
                             std::string& foundAddressText)
    : fd_(fd), name_(std::move(name)) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    loader_ = std::make_unique<TextLoader>(v, fd, addressFound, foundAddressText);
  else
    loader_ = std::make_unique<TextLoader>(
        v, [fd](char* buf, std::size_t cap) { return static_cast<long>(::read(fd, buf, cap)); }, addressFound,
        foundAddressText);
}

EarlyFileLoad::~EarlyFileLoad() {
  loader_.reset();  // its count reads fd_ until then
  if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<EarlyFileLoad> EarlyFileLoad::Begin(const ListTarget& v, const std::string& fileName,
                                                    bool& addressFound, std::string& foundAddressText,
                                                    std::string& viewedFileName) {
  // Only a regular file is opened here. A FIFO is not even opened: that
  // would let a waiting writer go on, to a reader about to close again.
  struct stat st;
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  // Without waiting, should the name have become a FIFO since.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  viewedFileName = fileName.substr(0, kViewedNameMax);
  return std::unique_ptr<EarlyFileLoad>(new EarlyFileLoad(fd, fileName, v, addressFound, foundAddressText));
}

void EarlyFileLoad::Finish() {
  try {
    loader_->Finish();
  } catch (base::FatalCondition& f) {
    if (f.file.empty()) f.file = name_;
    throw;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw base::FatalCondition{"Error while trying to close file", name_, errno};
}

std::unique_ptr<EarlyFileLoad> EarlyFileLoad::Open(const ListTarget& v, const std::string& fileName,
                                                   bool& addressFound, std::string& foundAddressText,
                                                   std::string& viewedFileName) {
  // Linux names are case-sensitive: the file is opened by the name as typed.
  viewedFileName = fileName.substr(0, kViewedNameMax);
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw base::FatalCondition{"Error while trying to open file", fileName, errno};
  std::unique_ptr<EarlyFileLoad> load(new EarlyFileLoad(fd, fileName, v, addressFound, foundAddressText));
  // The size is asked for and not used; a pipe has none and is read all the same.
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0 ? errno != ESPIPE : ::lseek(fd, 0, SEEK_END) < 0 || ::lseek(fd, here, SEEK_SET) < 0)
    throw base::FatalCondition{"Error while trying to read file", fileName, errno};
  return load;
}

void LoadFile(const ListTarget& v, const std::string& fileName, bool& addressFound,
              std::string& foundAddressText, std::string& viewedFileName) {
  EarlyFileLoad::Open(v, fileName, addressFound, foundAddressText, viewedFileName)->Finish();
}

}  // namespace viewer
