// Writing to a file descriptor, for the files the program creates itself.
#pragma once
#include <string_view>

namespace base {

// Writes all of `data`, going on after an interrupted write; false with
// errno set on failure.
bool WriteAll(int fd, std::string_view data);

}  // namespace base
