// What the program prints without opening a file: the usage with --help,
// the version with --version.
#pragma once
#include <string>

namespace app {

std::string HelpText();
std::string VersionText();

}  // namespace app
