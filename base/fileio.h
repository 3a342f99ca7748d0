// Writing to a file descriptor, for the files the program creates itself
// and for the terminal.
#pragma once
#include <string_view>

namespace base {

// Writes all of `data`; false with errno set on failure. An interrupted
// write goes on, unless a stop signal has arrived: then it fails with
// EINTR, so that a write blocked on a reader that does not read ends with
// the run. Safe inside a signal handler.
bool WriteAll(int fd, std::string_view data);

}  // namespace base
