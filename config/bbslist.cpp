/*
 * Finds the entry for the current BBS in a text list with one entry a line, and copies its values
 * into the BBS record and the settings. The entry is chosen by matching its first word, a file
 * mask, with the viewed file's name, or by its AKA when the sender's address is known; the first
 * match wins. Text after a ";" is dropped, the password is cut out, and the rest becomes a keyword
 * record from which values are read. Taking the password out first matters, because the record
 * does not know that keyword.
 */
#include "config/bbslist.h"

#include <sys/stat.h>
#include <algorithm>

#include "base/filename.h"
#include "base/text.h"
#include "fido/address.h"

namespace config {

namespace {

std::string_view FirstWord(std::string_view s) {
  const std::vector<std::string_view> words = base::Words(s);
  return words.empty() ? std::string_view() : words.front();
}

struct NameParts {
  std::string base;
  std::string ext;
};

// Base padded with blanks to 8 (a longer one kept whole), extension of at
// most 3 characters.
NameParts SplitName(std::string_view name) {
  // The name is split at its first dot: "ab.text" gives "ab" with six blanks and "tex". Without a
  // dot the extension stays empty.
  NameParts p;
  std::size_t dot = name.find('.');
  p.base = std::string(name.substr(0, dot));
  if (dot != std::string_view::npos) p.ext = std::string(name.substr(dot + 1, 3));
  if (p.base.size() < 8) p.base.resize(8, ' ');
  return p;
}

// "?" takes one character out of both texts at its place, "*" up to eight
// from its place on, only the first "*" counting.
void ApplyWildcards(std::string& mask, std::string& name) {
  // Removing the same position from both texts keeps the later characters aligned. Because bases
  // are padded, "AB?" also matches "AB": the "?" takes out one of the blanks.
  for (std::size_t p; (p = mask.find('?')) != std::string::npos;) {
    mask.erase(p, 1);
    if (p < name.size()) name.erase(p, 1);
  }
  std::size_t p = mask.find('*');
  if (p != std::string::npos) {
    // Mask characters after the "*" go with it, so "A*B" works like "A*". A base of ten characters
    // keeps two after a lone "*" and does not match.
    mask.erase(p, 8);
    if (p < name.size()) name.erase(p, 8);
  }
}

// The sender is the node listed: a zone left out of the list's address is
// any zone, and an address that names no node is no one's.
bool ListedAs(fido::FidoAddress listed, const fido::FidoAddress& sender) {
  // The address came by value, so filling in the zone leaves the caller's copy alone.
  if (listed.Zone == 0) listed.Zone = sender.Zone;
  return !fido::AddressMissing(listed) && fido::SameNode(listed, sender);
}

// Whether an entry of the list has a password.
bool HoldsPassword(const std::string& listFileName) {
  // Stops at the first password found. A list that can't be opened counts as having none, and so
  // does a keyword with no word or just "!" after it.
  NamedTextFile file;
  BindText(listFileName, file);
  OpenText(file, nullptr);
  if (file.result != 0) return false;
  std::string line;
  bool holds = false;
  while (!holds && ReadText(file, line)) {
    std::string entry = line.substr(0, line.find(';'));
    holds = !TakePassword(entry).empty();
  }
  CloseText(file);
  return holds;
}

}  // namespace

// The list is separated by 0xFF bytes. Empty pieces are skipped, long keywords cut, and those
// beyond the maximum ignored. They are stored in lower case because KeywordValue compares folded
// words with them.
void SetKeywords(KeywordLine& record, std::string_view list) {
  record.keywords.clear();
  std::size_t i = 0;
  while (i < list.size() && record.keywords.size() < KeywordLine::kMaxKeywords) {
    std::size_t end = list.find('\xFF', i);
    if (end == std::string_view::npos) end = list.size();
    if (end > i) {
      record.keywords.push_back(
          base::FoldLower(list.substr(i, std::min(end - i, KeywordLine::kMaxKeywordLength))));
    }
    i = end + 1;
  }
}

void SetKeywordLine(KeywordLine& record, std::string_view line) { record.line = base::ExpandTabs(line, 4); }

// The value is the words after the keyword up to the next known keyword, joined by single blanks.
// In "*.msg Name My BBS Aka 2:5030/1", "Name" gives "My BBS". The position is found in the folded
// text but used in the original, so folding must not change the length.
std::string KeywordValue(const KeywordLine& record, std::string_view keyword) {
  const std::string key = base::FoldLower(keyword);
  if (key.empty()) return {};
  // Found anywhere, also inside a longer word or the mask.
  std::size_t p = base::FoldLower(record.line).find(key);
  if (p == std::string::npos) return {};

  std::vector<std::string_view> words = base::Words(std::string_view(record.line).substr(p));
  std::string acc;
  // Word 0 is the keyword itself, or the rest of the word it was found in, and is not part of the
  // value.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string folded = base::FoldLower(words[i]);
    if (std::find(record.keywords.begin(), record.keywords.end(), folded) != record.keywords.end()) break;
    acc = std::string(base::TrimControl(acc));
    acc.push_back(' ');
    acc.append(words[i]);
  }
  return std::string(base::TrimControl(acc));
}

KeywordLine BbsEntryRecord(std::string_view entry) {
  KeywordLine record;
  // The literal is broken before each "A" because A is a hex digit and would otherwise be read as
  // part of the \xFF escape.
  SetKeywords(record,
              "cps\xFFName\xFF"
              "Aka\xFF"
              "Attrib");
  SetKeywordLine(record, entry);
  return record;
}

// Cuts the first "password" and the word after it out of the entry, and returns that word without
// one leading "!". From "*.msg password !abc Aka 2:5030/1" it returns "abc" and leaves the mask
// and the Aka. Here the keyword must be a whole word, in either case.
std::string TakePassword(std::string& entry) {
  std::size_t at = 0;
  const auto nextWord = [&entry, &at](std::size_t& begin) {
    begin = entry.find_first_not_of(" \t", at);
    if (begin == std::string::npos) return std::string_view();
    at = std::min(entry.find_first_of(" \t", begin), entry.size());
    return std::string_view(entry).substr(begin, at - begin);
  };
  std::size_t begin = 0;
  for (std::string_view word = nextWord(begin); !word.empty(); word = nextWord(begin)) {
    if (!base::SameWithoutCase(word, "password")) continue;
    // The next call overwrites begin, so the keyword's place is saved first. The password is
    // copied, as the view points into the entry that is about to be replaced.
    const std::size_t keyword = begin;
    std::string password(nextWord(begin));
    // Built piece by piece: replace() here draws a false overlap warning in optimised builds.
    std::string rest = entry.substr(0, keyword);
    rest.push_back(' ');
    rest.append(entry, at, std::string::npos);
    entry = std::move(rest);
    if (!password.empty() && password.front() == '!') password.erase(0, 1);
    return password;
  }
  return {};
}

// Case counts here, so callers fold both texts first. "F*.M?G" matches "FILE.MSG": the bases
// shrink to "F" and the extensions to "MG". A mask without an extension matches only names without
// one.
bool MatchFileMask(std::string_view name, std::string_view mask) {
  NameParts m = SplitName(mask);
  NameParts n = SplitName(name);
  ApplyWildcards(m.base, n.base);
  ApplyWildcards(m.ext, n.ext);
  return m.base == n.base && m.ext == n.ext;
}

// Masks come in upper case and in the order of the list, duplicates included. Blank and comment
// lines give none, and an unreadable list gives an empty result.
std::vector<std::string> BbsListMasks(const std::string& listFileName) {
  std::vector<std::string> masks;
  NamedTextFile file;
  BindText(listFileName, file);
  OpenText(file, nullptr);
  if (file.result != 0) return masks;
  std::string line;
  while (ReadText(file, line)) {
    const std::string mask = base::FoldUpper(FirstWord(line.substr(0, line.find(';'))));
    if (!mask.empty()) masks.push_back(mask);
  }
  CloseText(file);
  return masks;
}

void ReadBbsList(const std::string& listFileName, std::string_view viewedName, CurrentBbs& bbs,
                 Settings& settings, bool& addressFound, const MessageSink& sink,
                 const fido::FidoAddress* sender) {
  NamedTextFile file;
  BindText(listFileName, file);
  OpenText(file, sink);
  std::string entry;
  bool matched = false;
  settings.BbsListFile = listFileName;
  if (file.result == 0) {
    // A mask without a "/" names the file itself, wherever it lies.
    const std::string name = base::FoldUpper(viewedName);
    const std::string_view ownName = base::OwnName(name);
    std::string line;
    // Testing matched first ends the loop before another line is read, so entry still holds the
    // matching line for the code below.
    while (!matched && ReadText(file, line)) {
      entry = line.substr(0, line.find(';'));
      if (sender != nullptr) {
        // The password is taken from a copy, as entry must keep it for later. Left in, a password
        // containing "aka" could be mistaken for the keyword.
        std::string keywords = entry;
        TakePassword(keywords);
        matched = ListedAs(fido::ParseAddress(KeywordValue(BbsEntryRecord(keywords), "AKA")), *sender);
      } else {
        const std::string mask = base::FoldUpper(FirstWord(entry));
        matched = MatchFileMask(mask.find('/') == std::string::npos ? ownName : name, mask);
      }
      bbs.FromList = matched;
    }
    CloseText(file);
  }

  if (matched) {
    addressFound = true;
    // This must come before the record is made: "password" is not among its keywords, so the
    // secret would end up in the value in front of it.
    bbs.Password = TakePassword(entry);
    const KeywordLine record = BbsEntryRecord(entry);
    bbs.ToName = KeywordValue(record, "Name");
    std::string log = KeywordValue(record, "BBSList");
    // A relative log lies beside the list.
    if (!log.empty()) settings.BBSList = ResolvePlace(log, base::DirectoryOf(listFileName));
    bbs.Attrib = KeywordValue(record, "Attrib");
    bbs.BbsAddressText = KeywordValue(record, "AKA");
    // A missing or unreadable number leaves the earlier Cps, while the texts above become empty
    // when their keyword is missing.
    if (auto cps = fido::ParseNumber(KeywordValue(record, "CPS"))) bbs.Cps = *cps;
  }
  // Any entry's password, not only this BBS's, is there for others to read.
  struct stat st;
  // With mode 0640 a list holding a password sets this, with 0600 it does not. The list is read a
  // second time only if the mode lets group or others read it.
  bbs.PasswordExposed = file.result == 0 && ::stat(listFileName.c_str(), &st) == 0 &&
                        (st.st_mode & (S_IRGRP | S_IROTH)) != 0 && HoldsPassword(listFileName);
  // A known sender is an address even without an entry. With a match the AKA text of the list is
  // kept.
  if (sender != nullptr) {
    addressFound = true;
    bbs.FromMailerLog = true;
    if (!matched) bbs.BbsAddressText = fido::FormatAddress(*sender);
  }
  bbs.BbsAddress = fido::ParseAddress(bbs.BbsAddressText);
  // Ties the password to the address it was listed for, so it has to follow the parsing above.
  if (matched) bbs.PasswordOf = bbs.BbsAddress;
}

}  // namespace config
