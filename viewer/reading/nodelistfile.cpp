#include "viewer/reading/nodelistfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <memory>
#include <optional>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/signal.h"
#include "base/stop.h"
#include "viewer/reading/archive.h"
#include "viewer/reading/members.h"

namespace viewer {

namespace {

constexpr std::size_t kBlock = 256 * 1024;
constexpr std::size_t kLimit = fido::Nodelist::kMaxBytes;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads through `read` up to the limit; false when it failed on the way.
bool ReadUpTo(const ReadBlock& read, std::string& out, std::size_t limit) {
  while (out.size() < limit) {
    base::ThrowIfStopped();
    const std::size_t at = out.size();
    // Into the room reserved, else a block more.
    const std::size_t room = out.capacity() > at ? out.capacity() - at : kBlock;
    out.resize(at + std::min(room, limit - at));
    const long n = read(out.data() + at, out.size() - at);
    if (n <= 0) {
      out.resize(at);
      return n == 0;
    }
    out.resize(at + static_cast<std::size_t>(n));
  }
  return true;
}

// A regular file opened without waiting; -1 with `why` otherwise.
int OpenRegular(const std::string& name, std::string& why, struct stat& st) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return -1;
  }
  return fd;
}

ReadBlock FromFd(int fd) {
  return [fd](char* buf, std::size_t cap) -> long {
    for (;;) {
      const ssize_t n = ::read(fd, buf, cap);
      if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
  };
}

// What a cached text begins with: the packed file it came from, as it is now.
std::string CacheHeader(const std::string& fileName, const struct stat& st) {
  return "zembrik nodelist cache 1 " + std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
         std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + " " + fileName + "\n";
}

// One cache for the files of one base name: next week's list takes the
// place of this week's, so the cache does not grow week by week.
std::string CacheName(const std::string& cacheDir, const std::string& fileName) {
  const std::size_t dot = base::OwnName(fileName).rfind('.');
  const std::string base =
      dot != std::string::npos ? fileName.substr(0, base::DirectoryOf(fileName).size() + dot) : fileName;
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : base) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return cacheDir + "/nodelist-" + hex;
}

bool ReadCache(const std::string& cacheName, const std::string& header, std::string& text) {
  std::string why;
  struct stat st;
  Fd f{OpenRegular(cacheName, why, st)};
  if (f.fd < 0) return false;
  // Believed only when ours and no one else could write it; else built afresh.
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size < header.size() || size > kLimit + header.size()) return false;
  std::string head(header.size(), '\0');
  if (::pread(f.fd, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size()) || head != header)
    return false;
  if (::lseek(f.fd, static_cast<off_t>(header.size()), SEEK_SET) < 0) return false;
  text.reserve(static_cast<std::size_t>(size - header.size()) + 1);
  return ReadUpTo(FromFd(f.fd), text, kLimit);
}

// Written under a name of its own and renamed into place, so a reader
// never sees half of it; a cache that cannot be written is only slower.
void WriteCache(const std::string& cacheDir, const std::string& cacheName, const std::string& header,
                const std::string& text) {
  base::MakeDirectories(cacheDir, 0700);
  const std::string temp = cacheName + "." + std::to_string(::getpid()) + ".new";
  Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
  if (f.fd < 0) return;
  const bool ok = base::WriteAll(f.fd, header) && base::WriteAll(f.fd, text) && ::fsync(f.fd) == 0;
  ::close(f.fd);
  f.fd = -1;
  if (!ok || ::rename(temp.c_str(), cacheName.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

NodelistText ReadNodelistFile(const std::string& fileName, const std::string& cacheDir) {
  NodelistText r;
  // Only a packed list is ever cached: a cache that matches the file as
  // it is now spares loading libarchive and unpacking.
  struct stat st;
  const bool regular = ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::string header = regular ? CacheHeader(fileName, st) : std::string();
  const std::string cacheName = cacheDir.empty() || !regular ? std::string() : CacheName(cacheDir, fileName);
  if (!cacheName.empty() && ReadCache(cacheName, header, r.text)) return r;
  r.text.clear();

  std::unique_ptr<ArchiveFile> archive;
  try {
    archive = ArchiveFile::Open(fileName, ui::CodePage::Cp437);  // the member names are not shown
  } catch (const base::FatalCondition& fatal) {
    r.problem = fatal.message;
    return r;
  }
  if (!archive) {
    // Plain: a regular file, never waited for, within the bound.
    base::OwnFile f = base::ReadOwnFile(fileName, kLimit);
    r.problem = base::OwnFileProblem(fileName, f, kLimit);
    r.text = std::move(f.text);
    return r;
  }

  const ArchiveMember& member = archive->members()[static_cast<std::size_t>(LargestText(archive->members()))];
  bool whole = true;
  try {
    // A byte past the bound tells a list too large, or a bomb.
    archive->Read(member, [&](const ReadBlock& read) { whole = ReadUpTo(read, r.text, kLimit + 1); });
  } catch (const base::FatalCondition& fatal) {
    r.problem = fatal.message;
    return r;
  }
  if (r.text.size() > kLimit) {
    r.text.clear();
    r.problem = archive->Complaint(member.name + " is larger than 64 MiB");
    return r;
  }
  if (!whole) {
    r.problem = archive->Complaint("the archive is damaged; what came before the damage is read");
    return r;
  }
  if (!cacheName.empty()) WriteCache(cacheDir, cacheName, header, r.text);
  return r;
}

Nodelists LoadNodelists(const std::vector<std::string>& settings, const std::string& cacheDir) {
  struct Read {
    std::string name;
    std::int64_t written;
    NodelistText text;
  };
  std::vector<Read> read;
  Nodelists n;
  const auto said = [](const std::string& name, const std::string& problem) {
    return problem.rfind(name, 0) == 0 ? problem : name + ": " + problem;
  };
  for (const std::string& setting : settings) {
    const std::vector<std::string> names = fido::ResolveNodelist(setting);
    if (names.empty()) {
      n.problems.push_back(setting + ": no nodelist of that name");
      continue;
    }
    // The newest that reads whole; one that cannot be read is said, and
    // the one before it is taken, or what the newest gave before damage.
    std::optional<Read> partial;
    bool taken = false;
    for (const std::string& name : names) {
      if (std::any_of(read.begin(), read.end(), [&](const Read& r) { return r.name == name; })) {
        taken = true;
        break;
      }
      struct stat st;
      const std::int64_t written = ::stat(name.c_str(), &st) == 0 ? st.st_mtim.tv_sec : 0;
      Read r{name, written, ReadNodelistFile(name, cacheDir)};
      if (r.text.problem.empty()) {
        read.push_back(std::move(r));
        taken = true;
        break;
      }
      n.problems.push_back(said(name, r.text.problem));
      if (!partial && !r.text.text.empty()) partial = std::move(r);
    }
    if (!taken && partial) read.push_back(std::move(*partial));
  }
  std::stable_sort(read.begin(), read.end(),
                   [](const Read& a, const Read& b) { return a.written > b.written; });
  for (Read& r : read) {
    n.lists.emplace_back(std::move(r.text.text), r.name);
    // Said where the dialog finds no entry: one of these lines may have held it.
    if (const std::size_t k = n.lists.back().skipped(); k > 0)
      n.problems.push_back(r.name + ": skipped " + std::to_string(k) +
                           (k == 1 ? " line that is no entry" : " lines that are no entries"));
  }
  return n;
}

}  // namespace viewer
