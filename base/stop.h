// The two ways a run stops before its normal end. Both unwind to the
// program entry, which restores the terminal and removes the swap file.
#pragma once
#include <string>

namespace base {

// A condition the run cannot go on from; shown with ". Press any key to
// return to DOS." and ends with exit code 1.
struct FatalCondition {
  std::string message;
};

// An I/O error in a file step nothing else handles: the terminal is
// restored, one line names the file and the error, the exit code is the
// error number.
struct IoErrorStop {
  std::string file;
  int error = 0;
};

// One of the program's own files that is no file of its kind (a FIFO, a
// device, larger than its bound): the run does not start; `line` names
// the file and why, the exit code is 1.
struct RefusedFile {
  std::string line;
};

}  // namespace base
