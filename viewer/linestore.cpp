#include "viewer/linestore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "base/stop.h"

namespace viewer {

namespace {
constexpr int kMaxPages =
    (LineStore::kMaxLines + LineStore::kRecordsPerPage - 1) / LineStore::kRecordsPerPage;

// A place shared with other users and programs (/tmp) takes a name made
// afresh and exclusively: none planted there or held by a second run can
// stop the start.
bool Unique(const std::string& name) {
  const std::string_view mark = LineStore::kUniqueSwapName;
  return name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
}

// Opens the swap file for this program alone: never through a link, and
// never one that another running program holds, which must keep its lines.
int OpenSwapFile(std::string& name, const std::string& keep) {
  if (Unique(name)) {
    std::string made = name;
    const int fd = ::mkostemps(made.data(), 4, O_CLOEXEC);  // after XXXXXX: ".$$$"
    if (fd >= 0) name = made;
    return fd;
  }
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st, now;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return -1;
    }
    // The name may have been removed (by the program that held it) while
    // we waited for the lock: then ours is an orphan and we try again.
    if (::lstat(name.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
      ::close(fd);
      continue;
    }
    // Only a file this program may take over is emptied: a regular file of
    // ours with no other name, as an earlier run leaves it. Anything else
    // (a hard link to another file, a file of another user) stays as it is.
    if (st.st_uid != ::geteuid() || st.st_nlink != 1) {
      ::close(fd);
      return -1;
    }
    // The viewed file by this name, or a link to it: its lines are read
    // from it, so it must stay as it is.
    struct stat viewed;
    if (!keep.empty() && ::stat(keep.c_str(), &viewed) == 0 && viewed.st_dev == st.st_dev &&
        viewed.st_ino == st.st_ino) {
      ::close(fd);
      return -1;
    }
    if (::ftruncate(fd, 0) != 0 || ::fchmod(fd, 0600) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }
  return -1;
}
}  // namespace

LineStore::Created LineStore::Create(const std::string& swapName, std::size_t budgetBytes,
                                     const std::string& keep) {
  Created r;
  const std::size_t pages = std::min<std::size_t>(budgetBytes / kPageBytes, kMaxPages);
  std::unique_ptr<LineStore> s(new LineStore());
  try {
    s->memory_.resize(pages * kPageBytes);
    s->slots_.resize(pages);
  } catch (const std::bad_alloc&) {
    r.error = "Insufficient memory to allocate array";
    return r;
  }
  s->swapName_ = swapName;
  s->fd_ = OpenSwapFile(s->swapName_, keep);
  if (s->fd_ < 0) {
    s->swapName_.clear();  // not ours: never delete it
    r.error = "File creation error";
    return r;
  }
  if (pages < 1) {
    r.error = "Number of in-RAM pages less than 1";
    return r;  // the destructor removes the swap file again
  }
  r.store = std::move(s);
  return r;
}

LineStore::Created LineStore::Create(const std::vector<std::string>& swapNames, std::size_t budgetBytes,
                                     const std::string& keep) {
  Created r{nullptr, "File creation error"};
  for (const std::string& name : swapNames) {
    r = Create(name, budgetBytes, keep);
    // Only a place that cannot take the file sends it to the next one.
    if (r.store || r.error != "File creation error") break;
  }
  return r;
}

std::vector<std::string> SwapFallbacks(const std::function<const char*(const char*)>& environment) {
  std::vector<std::string> names;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* dir = environment(variable);
    if (dir == nullptr || dir[0] != '/') continue;
    std::string name = dir;
    if (name.back() != '/') name += '/';
    names.push_back(name + LineStore::kUniqueSwapName);
  }
  names.push_back(std::string("/tmp/") + LineStore::kUniqueSwapName);
  return names;
}

LineStore::~LineStore() { Dispose(); }

void LineStore::Dispose() {
  if (fd_ >= 0) {
    // Only while the name still names our file: another program may have
    // put its own there meanwhile.
    struct stat mine, named;
    if (::fstat(fd_, &mine) == 0 && ::lstat(swapName_.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
        mine.st_ino == named.st_ino)
      ::unlink(swapName_.c_str());
    ::close(fd_);
    fd_ = -1;
  }
}

bool LineStore::FlushRun(int index) {
  // The pages after this one that wait in the slots after it (as a load
  // leaves them) go out in the same write.
  constexpr int kRunPages = 32;
  const Slot& first = slots_[index];
  if (!first.dirty) return true;
  int count = 1;
  while (count < kRunPages && index + count < static_cast<int>(slots_.size()) &&
         slots_[index + count].page == first.page + count && slots_[index + count].dirty)
    ++count;
  const std::uint8_t* data = memory_.data() + static_cast<std::size_t>(index) * kPageBytes;
  const std::size_t bytes = static_cast<std::size_t>(count) * kPageBytes;
  const off_t at = static_cast<off_t>(first.page) * static_cast<off_t>(kPageBytes);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pwrite(fd_, data + done, bytes - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  for (int i = 0; i < count; ++i) {
    Slot& s = slots_[index + i];
    onDisk_[s.page] = true;
    s.dirty = false;
  }
  return true;
}

bool LineStore::Reach(int page) {
  if (page < 0 || page >= kMaxPages) return false;
  if (page < static_cast<int>(slotOfPage_.size())) return true;
  // Grown a step ahead, so that a load does not grow the tables at each page.
  const std::size_t size =
      std::min<std::size_t>(std::max<std::size_t>(2 * slotOfPage_.size(), page + 1), kMaxPages);
  try {
    slotOfPage_.resize(size, -1);
    onDisk_.resize(size, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int LineStore::SlotOf(int page) {
  if (page == lastPage_) return lastSlot_;
  if (fd_ < 0 || !Reach(page)) return -1;
  int index = slotOfPage_[page];
  if (index < 0) {
    // The least recently used slot makes room.
    index = 0;
    for (int i = 1; i < static_cast<int>(slots_.size()); ++i)
      if (slots_[i].used < slots_[index].used) index = i;
    Slot& s = slots_[index];
    if (s.page >= 0) {
      if (!FlushRun(index)) return -1;
      slotOfPage_[s.page] = -1;
    }
    std::uint8_t* data = memory_.data() + static_cast<std::size_t>(index) * kPageBytes;
    if (onDisk_[page]) {
      const off_t at = static_cast<off_t>(page) * static_cast<off_t>(kPageBytes);
      std::size_t done = 0;
      while (done < kPageBytes) {
        ssize_t n = ::pread(fd_, data + done, kPageBytes - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          s.page = -1;
          return -1;
        }
        done += static_cast<std::size_t>(n);
      }
    } else {
      std::memset(data, 0, kPageBytes);
    }
    s.page = page;
    s.dirty = false;
    slotOfPage_[page] = index;
  }
  slots_[index].used = ++clock_;
  lastPage_ = page;
  lastSlot_ = index;
  return index;
}

std::uint8_t* LineStore::Record(int n) {
  if (n < 1 || n > kMaxLines) return nullptr;
  const int index = SlotOf((n - 1) / kRecordsPerPage);
  if (index < 0) {
    lastPage_ = -1;
    return nullptr;
  }
  return memory_.data() + static_cast<std::size_t>(index) * kPageBytes +
         static_cast<std::size_t>((n - 1) % kRecordsPerPage) * kRecordSize;
}

bool LineStore::Write(int n, std::string_view text) {
  std::uint8_t* rec = Record(n);
  if (rec == nullptr) return false;
  const std::size_t len = std::min<std::size_t>(text.size(), kMaxText);
  rec[0] = static_cast<std::uint8_t>(len);
  std::memcpy(rec + 1, text.data(), len);
  slots_[lastSlot_].dirty = true;
  return true;
}

std::uint8_t* LineStore::WritableRecord(int n) {
  std::uint8_t* rec = Record(n);
  if (rec != nullptr) slots_[lastSlot_].dirty = true;
  return rec;
}

const std::uint8_t* LineStore::PageInMemory(int page) const {
  if (fd_ < 0 || page < 0 || page >= static_cast<int>(slotOfPage_.size()) || slotOfPage_[page] < 0)
    return nullptr;
  return memory_.data() + static_cast<std::size_t>(slotOfPage_[page]) * kPageBytes;
}

bool LineStore::ReadPagesFromFile(int first, int count, std::uint8_t* into) {
  if (fd_ < 0 || first < 0 || count < 0 || count > kMaxPages - first) return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * kPageBytes;
  const off_t at = static_cast<off_t>(first) * static_cast<off_t>(kPageBytes);
  std::size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::pread(fd_, into + done, bytes - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // past the end: never written
    done += static_cast<std::size_t>(n);
  }
  std::memset(into + done, 0, bytes - done);
  return true;
}

bool LineStore::Read(int n, std::string& text) {
  text.clear();
  const std::uint8_t* rec = Record(n);
  if (rec == nullptr) return false;
  const std::size_t len = std::min<std::size_t>(rec[0], kMaxText);
  text.assign(reinterpret_cast<const char*>(rec + 1), len);
  return true;
}

Marker MarkerOf(std::string_view stored) {
  if (stored.empty()) return Marker::None;
  switch (static_cast<std::uint8_t>(stored[0])) {
    case MarkQueued: return Marker::Queued;
    case MarkRequested: return Marker::Requested;
    default: return Marker::None;
  }
}

std::string_view WithoutMarker(std::string_view stored) {
  return MarkerOf(stored) == Marker::None ? stored : stored.substr(1);
}

std::string WithMarker(std::string_view stored, Marker m) {
  std::string line;
  if (m == Marker::Queued) line.push_back(static_cast<char>(MarkQueued));
  if (m == Marker::Requested) line.push_back(static_cast<char>(MarkRequested));
  line += WithoutMarker(stored);
  if (line.size() > LineStore::kMaxText) line.resize(LineStore::kMaxText);
  return line;
}

void WriteStoredLine(LineStore& store, int n, std::string_view text) {
  if (!store.Write(n, text)) throw base::FatalCondition{"Error while writing to swap file"};
}

std::string ReadStoredLine(LineStore& store, int n) {
  std::string s;
  if (!store.Read(n, s)) throw base::FatalCondition{"Error while reading from swap file"};
  return s;
}

}  // namespace viewer
