#include "app/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Without a file to show, the program prints its usage on standard output
// and ends with the code of a wrong command line, before it reads any
// file or takes the screen.
TEST(Usage, FourLinesAndTheWayToMore) {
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
    EXPECT_EQ(code, 2);
    EXPECT_EQ(out,
              "Zembrik  Ver. 1.08/Test\n       \n       Zembrik.exe   Namefile.ext\n       \n"
              "Usage: zembrik FILE [/dn] (zembrik --help for more)\n");
  }
}

// Arguments past the address of --requests are an error: one line on
// standard error saying what is wrong and how the command goes.
TEST(Usage, ExtraArgumentsOfRequestsAreOneLineOnStandardError) {
  std::vector<std::string> args = {"zembrik", "--requests", "2:5020/1234", "more"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = app::Run(static_cast<int>(args.size()), argv.data());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "zembrik: --requests takes one ADDRESS at most, not also more (usage: zembrik --requests [ADDRESS])\n");
  EXPECT_EQ(code, 2);
}

}  // namespace
}  // namespace app
