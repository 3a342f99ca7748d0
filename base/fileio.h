// Writing to a file descriptor, for the files the program creates itself
// and for the terminal, and reading the small files that are the
// program's own (configuration, BBS list, a mailer's configuration, a
// journal).
#pragma once
#include <sys/types.h>
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// Writes all of `data`; false with errno set on failure. An interrupted
// write goes on, unless a stop signal has arrived: then it fails with
// EINTR, so that a write blocked on a reader that does not read ends with
// the run. Safe inside a signal handler.
bool WriteAll(int fd, std::string_view data);

// The most an own file may hold: more is no file of ours (an endless
// device, a sparse file of a terabyte, a wrong name).
constexpr std::size_t kOwnFileLimit = 1024 * 1024;

struct OwnFile {
  enum class Status {
    Read,        // `text` holds the whole file
    NotOpen,     // the open failed (`error`: ENOENT, EACCES, EISDIR, ...)
    NotRegular,  // a FIFO, a device, a socket: never read, never waited for
    TooLarge,    // more than the limit: not read past it
    ReadError,   // a read failed (`error`; EINTR when a stop signal came)
  };
  Status status = Status::NotOpen;
  int error = 0;
  std::string text;
};

// Reads file `name` whole when it is a regular file of at most `limit`
// bytes. The open never blocks (a FIFO nobody writes) and takes no
// controlling terminal; a symbolic link is followed. Memory stays within
// the limit whatever the file claims or turns out to hold.
OwnFile ReadOwnFile(const std::string& name, std::size_t limit = kOwnFileLimit);

// The line that refuses a file ReadOwnFile did not read, naming it:
// "NAME is not a regular file", "NAME is larger than 1 MiB", or NAME and
// the error's text. Empty for Read.
std::string OwnFileProblem(const std::string& name, const OwnFile& file, std::size_t limit = kOwnFileLimit);

// Makes directory `dir` and each missing one above it with `mode` (less
// the umask), leaving those that are there as they are. 0 when `dir` is a
// directory then, else the errno of the first that could not be made.
int MakeDirectories(std::string_view dir, mode_t mode);

// A file or directory just made in `dir` (`fd` open on it, or -1 and
// `path`) for a mailer of the directory's group: it takes that group, and
// while the directory is group-writable it is made group-readable and
// -writable whatever the umask (a directory also group-searchable and,
// as its parent, set-group-id), so that the mailer can read and remove it.
// Where we may not, it stays as it was made.
void ShareWithDirectory(const std::string& dir, int fd, const std::string& path);

}  // namespace base
