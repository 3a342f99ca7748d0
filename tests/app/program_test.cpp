#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Without a file to show, the program prints its usage on standard output
// and ends with exit code 1, before it reads any file or takes the screen.
TEST(Usage, FourLines) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"zembrik"}, std::vector<std::string>{"zembrik", "", "/dn"}}) {
    SCOPED_TRACE(args.size());
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = app::Run(static_cast<int>(args.size()), argv.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "Zembrik  Ver. 1.08/Test\n       \n       Zembrik.exe   Namefile.ext\n       \n");
  }
}

}  // namespace
}  // namespace app
