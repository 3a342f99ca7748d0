#include "request/requestlog.h"

#include <algorithm>
#include <vector>

#include "base/filename.h"
#include "base/text.h"

namespace request {

namespace {

constexpr std::size_t kMaxLine = 255;

struct Macros {
  const viewer::FileEntry& entry;
  std::string_view bbsAddressText;
  const base::DateTime& now;

  // Texts of the list and of the BBS carry no control byte into the log.
  std::string Text(char letter, bool overwriting) const {
    switch (letter) {
      case 'F':
      case 'f': return base::BlankControls(entry.FileName);
      case 'N':
      case 'n': return base::PaddedTo(base::BlankControls(base::FileBaseName(entry.FileName)), 3);
      case 'E':
      case 'e': return base::PaddedTo(base::BlankControls(base::FileExtension(entry.FileName)), 8);
      case 'D':
      case 'd': return base::BlankControls(entry.Description);
      case 'A':
      case 'a': return base::BlankControls(bbsAddressText);
      case 'T': return ClockTime(now);
      case 't': return ClockDate(now);
      case '|': return overwriting ? "\r\n " : "\r\n";
      default: return {};
    }
  }
};

bool FromList(char letter) {
  switch (letter) {
    case 'F':
    case 'f':
    case 'N':
    case 'n':
    case 'E':
    case 'e':
    case 'D':
    case 'd':
    case 'A':
    case 'a': return true;
    default: return false;
  }
}

// Expands every macro of `opener` from left to right. The search goes on
// after each inserted text, so an opener the text holds (or one it forms
// with what follows) stays as it is. `listed` marks the characters that
// came from the list or the BBS: a line break they spell ("[[|" left by
// the replacing step) is written as blanks, so the list chooses no line
// of the log.
void ExpandMacros(std::string& line, std::vector<bool>& listed, std::string_view opener, bool overwriting,
                  const Macros& m) {
  std::size_t from = 0;
  while (true) {
    const std::size_t i = line.find(opener, from);
    if (i == std::string::npos) return;
    if (i + 2 >= line.size()) {
      line.erase(i);  // an opener with no letter after it
      listed.resize(line.size());
      return;
    }
    const char letter = line[i + 2];
    std::string text = m.Text(letter, overwriting);
    if (letter == '|' && (listed[i] || listed[i + 1] || listed[i + 2])) text.assign(text.size(), ' ');
    std::size_t room = 3;
    if (overwriting && text.size() > room) room = text.size();
    room = std::min(room, line.size() - i);  // fewer where the line ends sooner
    line.replace(i, room, text);
    listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(i),
                 listed.begin() + static_cast<std::ptrdiff_t>(i + room));
    listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(i), text.size(), FromList(letter));
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    listed.resize(line.size());
    from = i + text.size();
  }
}

}  // namespace

std::string ClockTime(const base::DateTime& now) {
  std::string s;
  s += base::TwoDigits(now.hour);
  s += ':';
  s += base::TwoDigits(now.minute);
  return s;
}

std::string ClockTimeWithSeconds(const base::DateTime& now) {
  std::string s = ClockTime(now);
  s += ':';
  s += base::TwoDigits(now.second);
  return s;
}

std::string ClockDate(const base::DateTime& now) {
  std::string s;
  s += base::TwoDigits(now.day);
  s += '.';
  s += base::TwoDigits(now.month);
  s += '.';
  s += base::TwoDigits(now.year % 100);
  return s;
}

std::string ExpandPicture(std::string_view picture, const viewer::FileEntry& entry,
                          std::string_view bbsAddressText, const base::DateTime& now) {
  std::string line(picture.substr(0, kMaxLine));
  for (char& c : line)
    if (c == '_') c = ' ';
  const Macros m{entry, bbsAddressText, now};
  std::vector<bool> listed(line.size(), false);
  ExpandMacros(line, listed, "{{", false, m);
  ExpandMacros(line, listed, "[[", true, m);
  return line;
}

void AppendLogLine(config::NamedTextFile& log, std::string_view line, const config::MessageSink& sink) {
  config::AppendText(log, sink);
  if (log.result != 0 || log.fd < 0) return;
  config::WriteTextLine(log, line);
  config::CloseText(log);
}

void WriteFlagFile(std::string_view flag, std::string_view version, const base::DateTime& now,
                   const config::MessageSink& sink) {
  config::NamedTextFile file;
  config::BindText(flag, file);
  config::CreateText(file, sink);
  if (file.result != 0 || file.fd < 0) return;
  std::string text = ClockTimeWithSeconds(now);
  text += " - Ruvud NetMail - create Zembrik ";
  text += version;
  config::WriteText(file, text);
  config::CloseText(file);
}

}  // namespace request
