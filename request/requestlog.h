// The request log, a line per requested file laid out by the Picture
// template, and the flag file that tells the mailer NetMail is waiting.
#pragma once
#include <string>
#include <string_view>

#include "base/clock.h"
#include "config/textfile.h"
#include "viewer/filelist.h"

namespace request {

// "hh:mm", "hh:mm:ss", "dd.mm.yy".
std::string ClockTime(const base::DateTime& now);
std::string ClockTimeWithSeconds(const base::DateTime& now);
std::string ClockDate(const base::DateTime& now);

// The log line for `entry` by the template `picture`: "_" becomes a blank,
// then the replacing macros ("{{" and a letter), then the overwriting ones
// ("[[" and a letter); at most 255 characters. Text a macro inserts is not
// searched again for openers of its own kind, so the expansion always ends.
std::string ExpandPicture(std::string_view picture, const viewer::FileEntry& entry,
                          std::string_view bbsAddressText, const base::DateTime& now);

// `line` and CR LF at the end of the log, opened and closed for it. A log
// that can be neither opened nor created has had its line shown through
// `sink` and is skipped: the request goes on.
void AppendLogLine(config::NamedTextFile& log, std::string_view line, const config::MessageSink& sink);

// The flag file, replaced: "hh:mm:ss - Ruvud NetMail - create Zembrik "
// and `version`, no line end. One that cannot be created has had its line
// shown through `sink`; nothing else happens.
void WriteFlagFile(std::string_view flag, std::string_view version, const base::DateTime& now,
                   const config::MessageSink& sink);

}  // namespace request
