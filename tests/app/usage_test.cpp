/*
 * Compares the version text whole, but the help text by its first line, some required words and
 * its final newline, so its other wording may change freely.
 */
#include "app/usage.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

TEST(UsageText, HelpAndVersionTexts) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with("Usage: zembrik FILE [/dn]\n")) << help;
  for (const char* word :
       {"--help", "--version", "/dn", "XDG_CONFIG_HOME", "/etc/zembrik/", "ZEMBRIK_CONFIG"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(VersionText(), "zembrik 1.08/Test\n");
}

}  // namespace
}  // namespace app
