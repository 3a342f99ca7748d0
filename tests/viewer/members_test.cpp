// Which file of an archive is shown, and its row in the pick list.
#include "viewer/reading/members.h"
#include "viewer/memberlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archives.h"

namespace viewer {
namespace {

// MemberToShow gives the index to show without asking, or -1 when the user has to pick.
// LargestText gives the row that the pick list starts on.
TEST(ChooseMember, TheOneTextElseTheOnlyFileElseAPick) {
  auto m = [](bool text, std::int64_t size) {
    ArchiveMember a;
    a.text = text;
    a.size = size;
    return a;
  };
  struct Case {
    const char* what;
    std::vector<ArchiveMember> members;
    int shown, highlighted;
  };
  // Only texts compete for the highlight: of two pictures the first is taken though the second is
  // larger. An unknown size is -1 and so loses to any known one.
  const Case cases[] = {
      {"one text", {m(true, 10)}, 0, 0},
      {"one text among pictures", {m(false, 99), m(true, 10), m(false, 5)}, 1, 1},
      {"only a picture", {m(false, 99)}, 0, 0},
      {"two pictures", {m(false, 9), m(false, 99)}, -1, 0},
      {"two texts, the second larger", {m(true, 10), m(false, 500), m(true, 20)}, -1, 2},
      {"two texts, the first larger", {m(true, 30), m(true, 20)}, -1, 0},
      {"a size unknown", {m(true, -1), m(true, 20)}, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MemberToShow(c.members), c.shown);
    EXPECT_EQ(LargestText(c.members), c.highlighted);
  }
}

TEST(MemberRow, NameSizeAndDate) {
  ArchiveMember a;
  a.name = "FILES.TXT";
  a.size = 123456;
  a.modified = testsupport::kMemberTime;
  a.dated = true;
  const std::string row = MemberRow(a, 73);
  EXPECT_EQ(row.size(), 73u);
  EXPECT_EQ(row.substr(0, 11), " FILES.TXT ");
  // The size, two blanks, the date and a last blank are 19 characters. Asking for 20 also proves
  // that the row ends there.
  EXPECT_EQ(row.substr(row.find("123456"), 20), "123456  15.06.1997 ");
  ArchiveMember unknown;
  unknown.name = std::string(100, 'n');
  const std::string long_ = MemberRow(unknown, 73);
  EXPECT_EQ(long_.size(), 73u);
  EXPECT_EQ(long_.substr(0, 2), " n");
  // The long name is cut after 47 characters: 1 blank, 47 and 25 make 73. With no size or date
  // set, the last 25 stay blank.
  EXPECT_EQ(long_.substr(long_.find_last_of('n') + 1), std::string(25, ' '));
}

}  // namespace
}  // namespace viewer
