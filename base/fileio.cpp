#include "base/fileio.h"

#include <cerrno>
#include <unistd.h>

#include "base/signal.h"

namespace base {

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno != EINTR) return false;
    if (n == 0) {  // nothing taken and no error: it would never end
      errno = EIO;
      return false;
    }
    if (n > 0) data.remove_prefix(static_cast<std::size_t>(n));
    if (data.empty()) break;
    // Interrupted, before or after some bytes: a stop signal ends it.
    if (StopSignal() != 0) {
      errno = EINTR;
      return false;
    }
  }
  return true;
}

}  // namespace base
