/*
 * Checks what is settled before the screen is taken: which switches are on, where the program
 * lies, which code page applies, and the answer to a call without a file. ProgramPath finds the
 * program, and ProgramDir and ProgramBase split the result into the directory and the name that
 * its other files go by. PATH, the locale values and the link to the running executable are passed
 * as arguments, so the tests need not change the environment. The usage test goes through Run as a
 * whole.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "tests/support/tempdir.h"

namespace app {
namespace {

TEST(SwitchOn, IsAPlainSubstringSearch) {
  struct Case {
    std::vector<std::string> args;
    bool dn;
  };
  // A switch counts when its name follows a slash anywhere in the collected arguments, even with
  // more letters after it. A minus behind the name turns it off, and that wins over a plain "/dn"
  // given as well.
  const Case cases[] = {
      {{"list.txt", "/DN"}, true},   {{"list.txt", "/dn"}, true},
      {{"list.txt", "/x/dn"}, true}, {{"list.txt", "/dnx"}, true},
      {{"list.txt", "/dn-"}, false}, {{"list.txt", "/dn", "/dn-"}, false},
      {{"list.txt", "dn"}, false},   {{"list.txt"}, false},
      {{"/dn"}, true},  // the file name is an argument like the others
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(SwitchOn(CollectSwitches(c.args), "dn", false), c.dn);
  }
  // With no mention of the switch, the third argument decides.
  EXPECT_TRUE(SwitchOn("", "dn", true));
  EXPECT_TRUE(SwitchOn("/\x90X", "\x82x", false));  // folded as code page 437
  // The collected text is cut at 255 characters, however long the arguments are.
  EXPECT_EQ(CollectSwitches({"f", std::string(300, '/')}).size(), 255u);
}

TEST(ProgramPath, DirectoryAndBase) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  };
  // The base loses at most 12 characters, counted from its first dot. In "name.123456789012345"
  // these are the dot and eleven digits, so "2345" stays behind the name. A dot in the directory
  // part has no effect.
  const Case cases[] = {
      {"/usr/local/bin/zembrik", "/usr/local/bin/", "zembrik"},
      {"/opt/fido/Zembrik.exe", "/opt/fido/", "Zembrik"},
      {"./zembrik", "./", "zembrik"},
      {"zembrik", "", "zembrik"},
      {"/x/a.b.c", "/x/", "a"},
      {"/x/name.123456789012345", "/x/", "name2345"},
      {"dir.d/prog", "dir.d/", "prog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ProgramDir(c.path), c.dir);
    EXPECT_EQ(ProgramBase(c.path), c.base);
  }
  EXPECT_EQ(ProgramBase("/" + std::string(70, 'n')), std::string(64, 'n'));
}

TEST(ProgramPath, ResolvedOnPathWithoutFollowingLinks) {
  testsupport::TempDir a, b;
  const std::string exe = b.Write("zembrik", "#!/bin/sh\n");
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  a.Write("zembrik", "not executable");
  std::filesystem::create_symlink(exe, a / "linked");
  // Directory a comes first, but its zembrik lacks execute permission, so the search passes on to
  // b.
  const std::string path = a.path().string() + ":" + b.path().string();
  EXPECT_EQ(ProgramPath("zembrik", path.c_str()), exe);
  // A link on PATH is taken as found: its directory is where the files are.
  std::filesystem::permissions(a / "linked", std::filesystem::perms::owner_all);
  EXPECT_EQ(ProgramPath("linked", path.c_str()), a / "linked");
  // With a link that does not exist the running executable cannot be asked, and the name comes
  // back as given.
  const std::string noLink = a / "no-such-link";
  EXPECT_EQ(ProgramPath("./zembrik", path.c_str(), noLink.c_str()), "./zembrik");
  EXPECT_EQ(ProgramPath("nowhere", path.c_str(), noLink.c_str()), "nowhere");
}

TEST(ProgramPath, NoFileByThatNameAsksTheRunningExecutable) {
  testsupport::TempDir d;
  const std::string exe = d.Write("zembrik", "#!/bin/sh\n");
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  const std::string self = d / "self";
  // The target need not exist: the link's text is the answer, so it is read and not followed.
  std::filesystem::create_symlink("/opt/fido/bin/zembrik", self);
  struct Case {
    std::string argv0;
    const char* path;
    std::string expected;
  };
  const std::string dirs = d.path().string();
  const Case cases[] = {
      // A wrapper's bare name not on PATH, or a relative name that is no file.
      {"zembrik", "/nonexistent", "/opt/fido/bin/zembrik"},
      {"zembrik", nullptr, "/opt/fido/bin/zembrik"},
      {"./zembrik-gone", "/nonexistent", "/opt/fido/bin/zembrik"},
      {"zembrik", "", "/opt/fido/bin/zembrik"},
      // A name that is a file is taken as before.
      {"zembrik", dirs.c_str(), exe},
      {exe, "/nonexistent", exe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv0);
    EXPECT_EQ(ProgramPath(c.argv0, c.path, self.c_str()), c.expected);
  }
  EXPECT_EQ(ProgramDir(ProgramPath("zembrik", "/nonexistent", self.c_str())), "/opt/fido/bin/");
  // The real link names this test's own executable.
  EXPECT_TRUE(std::filesystem::is_regular_file(ProgramPath("no-such-program", "/nonexistent")));
}

TEST(ChooseCodePage, SettingThenLocale) {
  using ui::CodePage;
  // A setting of 437 or 866 beats the locale; others, such as 850 or 0, leave the choice to the
  // first locale value that is neither null nor empty. Russian, Ukrainian and Belarusian give 866.
  // "rw_RW" shows that the first letter alone is not enough.
  EXPECT_EQ(ChooseCodePage(866, nullptr, nullptr, "en_US.UTF-8"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(437, "ru_RU.UTF-8", nullptr, nullptr), CodePage::Cp437);
  EXPECT_EQ(ChooseCodePage(850, nullptr, nullptr, "ru_RU.UTF-8"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, nullptr, nullptr, "uk_UA.UTF-8"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, nullptr, "be_BY", "en_GB"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, "C.UTF-8", nullptr, "ru_RU.UTF-8"), CodePage::Cp437);  // LC_ALL first
  EXPECT_EQ(ChooseCodePage(0, "", "", "ru"), CodePage::Cp866);
  EXPECT_EQ(ChooseCodePage(0, nullptr, nullptr, "rw_RW"), CodePage::Cp437);
  EXPECT_EQ(ChooseCodePage(0, nullptr, nullptr, nullptr), CodePage::Cp437);
}

// Without a file to show, the program prints its usage on standard output
// and ends with exit code 1, before it reads any file or takes the screen.
TEST(Usage, FourLines) {
  // An empty file name counts as none, even with a switch after it.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"zembrik"}, std::vector<std::string>{"zembrik", "", "/dn"}}) {
    SCOPED_TRACE(args.size());
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which outlive the call; the null added below ends
    // the array as in main and is not counted in argc.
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
