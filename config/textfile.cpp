#include "config/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/fileio.h"
#include "base/filename.h"
#include "base/stop.h"
#include "base/text.h"

namespace config {

namespace {

constexpr std::size_t kFlushSize = 8192;

// Opens `name` with `flags`; -1 with errno set on failure. EINTR is not
// tried again: only a stop signal interrupts, and the run is ending.
int OpenName(const std::string& name, int flags, mode_t mode = 0666) {
  if (!base::UsableName(name)) {
    errno = EINVAL;
    return -1;
  }
  // For writing, a FIFO that nobody reads would block the open for good:
  // it fails at once (ENXIO) and the file counts as not created.
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  const int fd = ::open(name.c_str(), flags | O_CLOEXEC | (writing ? O_NONBLOCK : 0), mode);
  if (fd < 0 || !writing) return fd;
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void Flush(NamedTextFile& file) {
  if (file.out.empty()) return;
  bool ok = base::WriteAll(file.fd, file.out);
  int error = errno;
  file.out.clear();  // what failed is not written twice
  if (!ok) throw base::IoErrorStop{file.name, error};
}

// Closes whatever is open without a word, dropping the reader.
void Release(NamedTextFile& file) {
  file.reader.reset();
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  file.writing = false;
  file.out.clear();
}

void Opened(NamedTextFile& file, int fd, bool writing) {
  file.fd = fd;
  file.writing = writing;
  file.out.clear();
  file.result = 0;
}

}  // namespace

NamedTextFile::~NamedTextFile() {
  if (fd >= 0 && writing && !out.empty()) base::WriteAll(fd, out);
  Release(*this);
}

void BindText(std::string_view name, NamedTextFile& file) { file.name = std::string(name); }

void OpenText(NamedTextFile& file, const MessageSink& sink) {
  if (file.fd >= 0) Release(file);
  // Read whole and within a bound: a FIFO, a device or a file without end
  // would hang the start or fill the memory.
  base::OwnFile own = base::ReadOwnFile(file.name);
  switch (own.status) {
    case base::OwnFile::Status::Read: break;
    case base::OwnFile::Status::NotOpen:
      file.result = own.error;
      if (sink) sink(std::string("\x04 Not open ") + file.name);
      return;
    case base::OwnFile::Status::NotRegular:
    case base::OwnFile::Status::TooLarge:
      throw base::RefusedFile{base::OwnFileProblem(file.name, own) +
                              ": not read (it must be a text file of at most 1 MiB)"};
    case base::OwnFile::Status::ReadError: throw base::IoErrorStop{file.name, own.error};
  }
  Release(file);
  file.result = 0;
  // The program's own files may come from a Linux editor: a lone LF ends a line too.
  file.reader = std::make_unique<TextReader>(std::move(own.text), true);
}

void CreateText(NamedTextFile& file, const MessageSink& sink) {
  if (file.fd >= 0) Release(file);
  int fd = OpenName(file.name, O_WRONLY | O_CREAT | O_TRUNC, file.createMode);
  if (fd < 0) {
    file.result = errno;
    if (sink) sink("Not greate " + file.name);
    return;
  }
  Opened(file, fd, true);
}

void AppendText(NamedTextFile& file, const MessageSink& sink) {
  if (file.fd >= 0) Release(file);
  int fd = OpenName(file.name, O_WRONLY | O_APPEND);
  if (fd < 0) {
    CreateText(file, sink);
    CloseText(file);
    fd = OpenName(file.name, O_WRONLY | O_APPEND);
  }
  if (fd < 0) {
    file.result = errno;
    return;
  }
  Opened(file, fd, true);
}

bool ReadText(NamedTextFile& file, std::string& line) {
  if (!file.reader) throw base::IoErrorStop{file.name, EBADF};
  switch (file.reader->ReadLine(line)) {
    case TextReader::Result::Line: return true;
    case TextReader::Result::End: return false;
    case TextReader::Result::Error: break;
  }
  throw base::IoErrorStop{file.name, file.reader->error()};
}

void WriteText(NamedTextFile& file, std::string_view text) {
  if (file.fd < 0 || !file.writing) throw base::IoErrorStop{file.name, EBADF};
  file.out.append(text);
  if (file.out.size() >= kFlushSize) Flush(file);
}

void WriteTextLine(NamedTextFile& file, std::string_view text) {
  WriteText(file, text);
  WriteText(file, "\r\n");
}

void CloseText(NamedTextFile& file) {
  // Nothing is open after a failed open or create: nothing to close.
  if (file.fd < 0) {
    Release(file);
    return;
  }
  int error = 0;
  if (file.writing && !file.out.empty()) {
    if (!base::WriteAll(file.fd, file.out)) error = errno;
  }
  file.out.clear();
  file.reader.reset();
  // The descriptor is gone after close whatever it reports, EINTR included.
  if (::close(file.fd) != 0 && error == 0 && errno != EINTR) error = errno;
  file.fd = -1;
  file.writing = false;
  if (error != 0) throw base::IoErrorStop{file.name, error};
}

}  // namespace config
