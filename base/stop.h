// The two ways a run stops before its normal end. Both unwind to the
// program entry, which restores the terminal and removes the swap file.
#pragma once
#include <string>
#include <utility>

namespace base {

// A condition the run cannot go on from; shown with ". Press any key to
// return to DOS." and ends with exit code 1; once the terminal is given
// back, standard error names `file` and the cause (`error`) when known.
struct FatalCondition {
  FatalCondition(std::string m, std::string f = {}, int e = 0)
      : message(std::move(m)), file(std::move(f)), error(e) {}
  std::string message;
  std::string file;  // as typed; empty: the message alone is told
  int error = 0;
};

// An I/O error in a file step nothing else handles: the terminal is
// restored, one line names the file and the error, the exit code is 1.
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
