// The whole run of the program, from the command line to the exit code.
#pragma once

namespace app {

int Run(int argc, char** argv);

}  // namespace app
