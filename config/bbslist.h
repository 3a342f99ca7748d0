// The BBS list: entries that name a BBS's file lists by a file-name mask.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace config {

struct KeywordLine {
  static constexpr std::size_t kMaxKeywords = 10;
  static constexpr std::size_t kMaxKeywordLength = 20;
  std::vector<std::string> keywords;  // lower case
  std::string line;
};

void SetKeywords(KeywordLine& record, std::string_view list);  // words split at byte 255
void SetKeywordLine(KeywordLine& record, std::string_view line);
std::string KeywordValue(const KeywordLine& record, std::string_view keyword);

// An entry's line (without its comment) with the keywords of the BBS
// list, for KeywordValue.
KeywordLine BbsEntryRecord(std::string_view entry);

// The word after a word "Password" (any case) of an entry, without a
// leading "!"; `entry` is left without the two, so that no letters of
// the password are read as another keyword. Empty when there is none.
std::string TakePassword(std::string& entry);

// Both already in upper case.
bool MatchFileMask(std::string_view name, std::string_view mask);

// The masks of every entry of the list, in upper case; none when it
// cannot be read.
std::vector<std::string> BbsListMasks(const std::string& listFileName);

// Reads the list and fills `bbs`, `settings.BBSList` and `addressFound`
// from the first entry whose mask matches `viewedName` (the first
// argument as typed): a mask without a "/" is matched against the name
// after its last "/", one with a "/" against all of it. A relative
// BBSList of the entry lies beside the list. BbsAddress is parsed from
// BbsAddressText always; `settings.BbsListFile` names the list. An entry's
// Password stands before its Name, where a reader without that keyword
// passes over it. With a `sender` (the BBS the mailer's log says sent the
// file) the first entry of that address wins whatever its mask, and
// without one the BBS is the sender with no entry of its own.
void ReadBbsList(const std::string& listFileName, std::string_view viewedName, CurrentBbs& bbs,
                 Settings& settings, bool& addressFound, const MessageSink& sink,
                 const fido::FidoAddress* sender = nullptr);

}  // namespace config
