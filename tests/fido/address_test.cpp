/*
 * Checks, with tables of inputs and expected results, how addresses written as
 * zone:net/node.point@domain are read, written, completed and compared. The rule for a single
 * number comes first, because address fields wrap the same way: 70000 gives 4464 both alone and as
 * a net. Reading is lenient, so a field that cannot be read becomes 0 instead of failing the whole
 * address. Formatted text is fed back into the parser, so a change to either side must keep the
 * round trip. The tests share no state and can run in any order.
 */
#include "fido/address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fido {
namespace {

struct NumberCase {
  // A std::string, not a char pointer, so that a row can hold an embedded NUL with its length
  // given explicitly.
  std::string text;
  // nullopt means the text is no number at all, which differs from a 0 that was read, as from "0"
  // or "65536".
  std::optional<std::uint16_t> expected;
};

TEST(ParseNumberTest, ReadsTheNumberRule) {
  // The value is kept modulo 65536: 70000 - 65536 = 4464, and -1 becomes 65535. Decimal input must
  // first fit a signed 32-bit integer, so 2147483647 reads and 2147483648 does not, while hex
  // after $ may fill all 32 bits. Spaces are accepted around the number but not inside it or after
  // the sign, and a tab is refused.
  const NumberCase cases[] = {
      {"0", 0},
      {"960", 960},
      {"  960", 960},
      {"960   ", 960},
      {"+960", 960},
      {"-1", 65535},
      {"-0", 0},
      {"70000", 4464},
      {"65535", 65535},
      {"65536", 0},
      {"0000000000000000000042", 42},
      {"2147483647", 65535},
      {"-2147483648", 0},
      {"$3C0", 960},
      {"$3c0", 960},
      {"-$1", 65535},
      {"$FFFFFFFF", 65535},
      {"$0000000000010", 16},
      // What does not read.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"-$", std::nullopt},
      {"abc", std::nullopt},
      {"960x", std::nullopt},
      {"9 60", std::nullopt},
      {"- 1", std::nullopt},
      {"+-1", std::nullopt},
      {"$G", std::nullopt},
      {"0x10", std::nullopt},
      {"12.5", std::nullopt},
      {"960\t", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {std::string("12\0", 3), std::nullopt},
  };
  for (const NumberCase& c : cases) {
    // EXPECT_EQ does not stop the loop, so the trace is what tells which row failed.
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(ParseNumber(c.text), c.expected);
  }
}

struct AddressCase {
  std::string text;
  FidoAddress expected;
};

TEST(ParseAddressTest, TakesWhatItCanAndZeroForTheRest) {
  // A field counts at most five characters: node 4567890 gives 45678. One bad field leaves the
  // others intact, as in "2:1 23/45", where only the net becomes 0. The two split literals are
  // deliberate: joined, "\0" and the 3 would form one octal escape, and "\xFF" would swallow the 2
  // as another hex digit.
  const AddressCase cases[] = {
      {"", {0, 0, 0, 0}},
      {"no digits here", {0, 0, 0, 0}},
      {"2:123/45.6", {2, 123, 45, 6}},
      {"2:123/45", {2, 123, 45, 0}},
      {"123/45", {0, 123, 45, 0}},
      {"45", {0, 0, 45, 0}},
      {"2:123", {2, 0, 0, 0}},
      {"2:123/45.6 (main line)", {2, 123, 45, 6}},
      {"2:123/45.", {2, 123, 45, 0}},
      {"2:123/4567890", {2, 123, 45678, 0}},
      {"2:123/45.1234567", {2, 123, 45, 12345}},
      {"Address 2:123/45", {0, 123, 45, 0}},
      {"2: 123 /45", {2, 123, 45, 0}},
      {"2:1 23/45", {2, 0, 45, 0}},
      {"1.2/3", {0, 0, 0, 0}},
      {"2:70000/-1.$10", {2, 4464, 65535, 16}},
      {"45.6", {0, 0, 45, 6}},
      {"2:/45", {2, 0, 45, 0}},
      {"/", {0, 0, 0, 0}},
      {":1", {0, 0, 0, 0}},
      {std::string("2:12\0"
                   "3/4",
                   8),
       {2, 0, 4, 0}},
      {"\xFF\xFF"
       "2:5/6.7",
       {0, 5, 6, 7}},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    FidoAddress a = ParseAddress(c.text);
    // The four numbers are compared one by one, so a failure names the wrong field; the domain has
    // its own test below.
    EXPECT_EQ(a.Zone, c.expected.Zone);
    EXPECT_EQ(a.Net, c.expected.Net);
    EXPECT_EQ(a.Node, c.expected.Node);
    EXPECT_EQ(a.Point, c.expected.Point);
  }
}

TEST(ParseAddressTest, SurvivesLongAndOddTexts) {
  std::string text(10000, '/');
  text += "12345";
  // Digits behind a long run of separators must not land in any field.
  EXPECT_EQ(ParseAddress(text), (FidoAddress{0, 0, 0, 0}));
  std::string dots(300, '.');
  EXPECT_EQ(ParseAddress(dots + "7"), (FidoAddress{0, 0, 0, 0}));
  // Five of the 300 nines are taken, and 99999 - 65536 = 34463.
  EXPECT_EQ(ParseAddress("1:2/3." + std::string(300, '9')), (FidoAddress{1, 2, 3, 34463}));
}

struct DomainCase {
  std::string text;
  FidoAddress expected;
};

TEST(ParseAddressTest, TakesTheDomainRightAfterTheNumbers) {
  // The domain must follow the numbers directly: a space before @ loses it. A space after it ends
  // it, giving "fido", but a $ inside drops it whole.
  const DomainCase cases[] = {
      {"21:1/100@fsxnet", {21, 1, 100, 0, "fsxnet"}},
      {"2:5020/1234.5@fidonet", {2, 5020, 1234, 5, "fidonet"}},
      {"2:5020/1234@fido7", {2, 5020, 1234, 0, "fido7"}},
      {"2:5020/1234@fidonet.org ; comment", {2, 5020, 1234, 0, "fidonet.org"}},
      {"2:5020/1234 @fidonet", {2, 5020, 1234, 0, ""}},
      {"2:5020/1234@", {2, 5020, 1234, 0, ""}},
      {"2:5020/1234@fido net", {2, 5020, 1234, 0, "fido"}},
      {"2:5020/1234@fi$do", {2, 5020, 1234, 0, ""}},
      {"user@example.org", {0, 0, 0, 0, ""}},
  };
  for (const DomainCase& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(ParseAddress(c.text), c.expected);
    // Starts from the expected address, not the text, since the text may carry comments or omit
    // the point.
    EXPECT_EQ(ParseAddress(FormatAddress(c.expected)), c.expected);
  }
  // A zero point is still written out, and the 4D form differs only in leaving off the domain.
  EXPECT_EQ(FormatAddress({21, 1, 100, 0, "fsxnet"}), "21:1/100.0@fsxnet");
  EXPECT_EQ(FormatAddress4D({21, 1, 100, 0, "fsxnet"}), "21:1/100.0");
}

struct FormatCase {
  FidoAddress address;
  std::string expected;
};

TEST(FormatAddressTest, WritesTheFullForm) {
  const FormatCase cases[] = {
      {{2, 123, 45, 0}, "2:123/45.0"},
      {{0, 0, 0, 0}, "0:0/0.0"},
      {{2, 5020, 1042, 7}, "2:5020/1042.7"},
      {{65535, 65535, 65535, 65535}, "65535:65535/65535.65535"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(FormatAddress(c.address), c.expected);
    EXPECT_EQ(ParseAddress(FormatAddress(c.address)), c.address);
  }
}

struct CompleteCase {
  FidoAddress address;
  FidoAddress expected;
};

TEST(CompleteAddressTest, FillsZoneNetNodeButNeverThePoint) {
  const FidoAddress own{2, 123, 45, 6};
  // Zero stands for "not given" in zone, net and node. An all-zero address becomes 2:123/45.0, not
  // .6, so our own point is not passed on to another address.
  const CompleteCase cases[] = {
      {{0, 0, 100, 0}, {2, 123, 100, 0}}, {{3, 0, 0, 5}, {3, 123, 45, 5}}, {{0, 0, 0, 0}, {2, 123, 45, 0}},
      {{1, 0, 7, 0}, {1, 123, 7, 0}},     {{5, 6, 7, 8}, {5, 6, 7, 8}},
  };
  for (const CompleteCase& c : cases) {
    SCOPED_TRACE(FormatAddress(c.address));
    EXPECT_EQ(FormatAddress(CompleteAddress(c.address, own)), FormatAddress(c.expected));
  }
}

TEST(SameNodeTest, TheNumbersWhateverTheDomain) {
  // The point takes part in the comparison although the domain does not: 1234.1 and 1234.0 differ.
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"2:5020/1234@fidonet", "2:5020/1234.0", true}, {"21:1/100@fsxnet", "21:1/100@othernet", true},
      {"2:5020/1234.1", "2:5020/1234.0", false},      {"1:5020/1234", "2:5020/1234", false},
      {"2:5021/1234", "2:5020/1234", false},          {"2:5020/1235", "2:5020/1234", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(SameNode(ParseAddress(c.a), ParseAddress(c.b)), c.same);
    // The swapped call checks that the answer does not depend on argument order.
    EXPECT_EQ(SameNode(ParseAddress(c.b), ParseAddress(c.a)), c.same);
  }
}

}  // namespace
}  // namespace fido
