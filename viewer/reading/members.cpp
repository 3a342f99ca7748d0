/*
 * Picks an archive member by index from its text flag and size alone.
 */
#include "viewer/reading/members.h"

namespace viewer {

int MemberToShow(const std::vector<ArchiveMember>& members) {
  int text = -1, texts = 0;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].text) {
      text = static_cast<int>(i);
      ++texts;
    }
  // With several texts, `text` is merely the last one seen.
  if (texts == 1) return text;
  if (members.size() == 1) return 0;
  return -1;
}

int LargestText(const std::vector<ArchiveMember>& members) {
  int best = -1;
  // Equal sizes keep the earlier: texts of 5, 9, 9 give 1.
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].text && (best < 0 || members[i].size > members[static_cast<std::size_t>(best)].size))
      best = static_cast<int>(i);
  return best < 0 ? 0 : best;
}

}  // namespace viewer
