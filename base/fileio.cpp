/*
 * Wraps the POSIX calls for writing to a descriptor, reading a small file whole, making
 * directories and handing new files to a group. System errors come back as values: false with
 * errno set, a status in OwnFile, or an errno number; ShareWithDirectory alone gives up silently.
 * Interrupted reads and writes are taken up again unless StopSignal() shows that the run is to
 * end.
 */
#include "base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/filename.h"
#include "base/signal.h"

namespace base {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    // EINTR is let through to the stop check below; with n at -1 nothing is taken off `data`, so
    // the same bytes are tried again.
    if (n < 0 && errno != EINTR) return false;
    if (n == 0) {  // nothing taken and no error: it would never end
      errno = EIO;
      return false;
    }
    if (n > 0) data.remove_prefix(static_cast<std::size_t>(n));
    // Data written to the end counts as success even when a stop signal has come meanwhile.
    if (data.empty()) break;
    // Interrupted, before or after some bytes: a stop signal ends it.
    if (StopSignal() != 0) {
      // After a partial write errno says nothing about the signal, so it is set here.
      errno = EINTR;
      return false;
    }
  }
  return true;
}

namespace {

OwnFile Failed(OwnFile::Status status, int error) {
  OwnFile f;
  f.status = status;
  f.error = error;
  return f;
}

std::string SizeText(std::size_t bytes) {
  // A unit is used only where it divides evenly: 1048576 gives "1 MiB", 2048 "2 KiB" and 1500
  // "1500 bytes".
  if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

OwnFile ReadOwnFile(const std::string& name, std::size_t limit) {
  // c_str() would end at the NUL and open a different file.
  if (name.find('\0') != std::string::npos) return Failed(OwnFile::Status::NotOpen, EINVAL);
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failed(OwnFile::Status::NotOpen, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    return Failed(OwnFile::Status::NotOpen, error);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Failed(OwnFile::Status::NotOpen, EISDIR);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Failed(OwnFile::Status::NotRegular, 0);
  }
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return Failed(OwnFile::Status::TooLarge, EFBIG);
  }
  OwnFile f;
  f.status = OwnFile::Status::Read;
  // One byte past the limit tells a file that grew since fstat.
  f.text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == f.text.size()) {
      // A full buffer of more than `limit` bytes proves the file too large; a smaller one grows. A
      // file that reports size 0 but has content starts with 1 byte and goes to 4098 under the
      // default limit.
      if (f.text.size() > limit) {
        ::close(fd);
        return Failed(OwnFile::Status::TooLarge, EFBIG);
      }
      f.text.resize(std::min(limit + 1, f.text.size() * 2 + 4096));
    }
    const ssize_t n = ::read(fd, f.text.data() + got, f.text.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR && StopSignal() == 0) continue;
    const int error = errno;
    ::close(fd);
    return Failed(OwnFile::Status::ReadError, error);
  }
  ::close(fd);
  f.text.resize(got);
  return f;
}

std::string OwnFileProblem(const std::string& name, const OwnFile& file, std::size_t limit) {
  switch (file.status) {
    case OwnFile::Status::Read: return {};
    case OwnFile::Status::NotRegular: return name + " is not a regular file";
    case OwnFile::Status::TooLarge: return name + " is larger than " + SizeText(limit);
    case OwnFile::Status::NotOpen:
    case OwnFile::Status::ReadError: break;
  }
  return name + ": " + std::strerror(file.error);
}

int MakeDirectories(std::string_view dir, mode_t mode) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  if (dir.empty()) return 0;
  const std::string name(dir);
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  const std::string_view parent = DirectoryOf(dir);
  // For "/var/a/b" with only "/var" there, the inner call makes "/var/a" before "b" is made below.
  if (!parent.empty() && parent != "/")
    if (const int error = MakeDirectories(parent, mode); error != 0) return error;
  if (::mkdir(name.c_str(), mode) == 0) return 0;
  const int error = errno;
  // Made meanwhile by another run, or something else there.
  if (error == EEXIST) return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  return error;
}

void ShareWithDirectory(const std::string& dir, int fd, const std::string& path) {
  struct stat parent, made;
  if (::stat(dir.empty() ? "." : dir.c_str(), &parent) != 0) return;
  if ((fd >= 0 ? ::fstat(fd, &made) : ::lstat(path.c_str(), &made)) != 0) return;
  if (made.st_gid != parent.st_gid) {
    const int got = fd >= 0 ? ::fchown(fd, static_cast<uid_t>(-1), parent.st_gid)
                            : ::lchown(path.c_str(), static_cast<uid_t>(-1), parent.st_gid);
    // Without the directory's group the wider bits would go to the wrong one.
    if (got != 0) return;
  }
  if ((parent.st_mode & S_IWGRP) == 0) return;
  // A 0600 file becomes 0660; a 0700 directory made in a 2775 one becomes 2770.
  mode_t mode = made.st_mode & 07777;
  mode |= S_IRGRP | S_IWGRP;
  if (S_ISDIR(made.st_mode)) mode |= S_IXGRP | (parent.st_mode & S_ISGID);
  if (mode == (made.st_mode & 07777)) return;
  if (fd >= 0) ::fchmod(fd, mode);
  else if (S_ISDIR(made.st_mode)) ::chmod(path.c_str(), mode);
}

}  // namespace base
