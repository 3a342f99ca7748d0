// Which terminals the program draws on, and which are asked for keys with
// modifiers, by their terminfo entries.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "ui/curses/curses_terminal.h"

namespace ui {
namespace {

// An empty term stands for an unset TERM and is printed that way.
struct TermCase {
  const char* term;
  bool usable;
  bool modifiedKeys;
};

void PrintTo(const TermCase& c, std::ostream* os) { *os << (*c.term ? c.term : "TERM unset"); }

class TerminalCheckTest : public ::testing::TestWithParam<TermCase> {};

TEST_P(TerminalCheckTest, KnowsWhatTheTerminalCanDo) {
  const TermCase& c = GetParam();
  // Holds the reason for refusing the terminal, or nothing when it can be used, so usable is the
  // absence of a value.
  const std::optional<std::string> problem = CursesTerminal::Unusable(c.term);
  EXPECT_EQ(!problem.has_value(), c.usable) << problem.value_or("");
  if (problem) {
    // An empty name gets a message of its own, different from the one for a named terminal that
    // cannot be used.
    EXPECT_TRUE(problem->starts_with(*c.term ? "the terminal" : "TERM is not set")) << *problem;
  }
  EXPECT_EQ(CursesTerminal::TakesModifiedKeys(c.term), c.modifiedKeys);
}

// The two answers are independent: vt100 and linux can be drawn on but are not asked for modified
// keys.
INSTANTIATE_TEST_SUITE_P(Terms, TerminalCheckTest,
                         ::testing::Values(TermCase{"xterm-256color", true, true},
                                           TermCase{"xterm", true, true},
                                           TermCase{"tmux-256color", true, true},
                                           TermCase{"screen", true, true}, TermCase{"linux", true, false},
                                           TermCase{"vt100", true, false}, TermCase{"dumb", false, false},
                                           TermCase{"no-such-terminal", false, false},
                                           TermCase{"", false, false}),
                         [](const auto& info) {
                           // Test names take letters, digits and underscores, so "xterm-256color"
                           // becomes "xterm_256color" and the empty name becomes "unset".
                           std::string n;
                           for (char ch : std::string(*info.param.term ? info.param.term : "unset"))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// std::getenv returns null for an unset variable, so null must be refused without being read as a
// string.
TEST(TerminalCheckTest, NoTermIsRefused) { EXPECT_TRUE(CursesTerminal::Unusable(nullptr).has_value()); }

}  // namespace
}  // namespace ui
