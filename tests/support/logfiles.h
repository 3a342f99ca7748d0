// binkd logs as the tests write them: lines in binkd's shape, and files
// dated like the mailer leaves them.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>
#include <cstdio>
#include <ctime>
#include <string>

#include "base/clock.h"

namespace testsupport {

// "+ 25 Dec 11:42:02 [18560] " and the text.
inline std::string BinkdLine(int day, const char* month, const char* time, int pid, const std::string& text) {
  // Day 5 is written as "05". A head longer than 63 characters is cut by snprintf, while `text`
  // has no limit.
  char head[64];
  std::snprintf(head, sizeof head, "+ %02d %s %s [%d] ", day, month, time, pid);
  return head + text + "\n";
}

// A line of binkd's dated `minutesAgo` before now, in local time.
inline std::string BinkdLineAgo(int minutesAgo, int pid, const std::string& text) {
  // Subtracting in seconds before the split into fields lets the day and month roll back: 30
  // minutes before 00:10 on 1 May gives 30 Apr 23:40.
  const std::time_t t = std::time(nullptr) - minutesAgo * 60;
  std::tm tm{};
  ::localtime_r(&t, &tm);
  // Room for a three-letter month and "11:42:02", each with its closing NUL.
  char month[4], time[9];
  std::strftime(month, sizeof month, "%b", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  return BinkdLine(tm.tm_mday, month, time, pid, text);
}

// Size and speed are fixed text; only the path and the address vary.
inline std::string SentLine(int day, const char* month, const char* time, int pid, const std::string& path,
                            const std::string& addr) {
  return BinkdLine(day, month, time, pid, "sent: " + path + " (26, 26.00 CPS, " + addr + ")");
}
inline std::string RcvdLine(int day, const char* month, const char* time, int pid, const std::string& name,
                            const std::string& addr) {
  return BinkdLine(day, month, time, pid, "rcvd: " + name + " (7, 7.00 CPS, " + addr + ")");
}
// `ok` changes just the status word: a failed session still reports 1/1 files.
inline std::string DoneLine(int day, const char* month, const char* time, int pid, const std::string& addr,
                            bool ok) {
  return BinkdLine(day, month, time, pid,
                   "done (to " + addr + (ok ? ", OK" : ", failed") + ", S/R: 1/1 (26/7 bytes))");
}

// The file's time of last change, in local time.
inline void SetChanged(const std::string& path, const base::DateTime& d) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so December 1997 becomes 97 and 11.
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  // -1 has mktime work out daylight saving itself; 0 would shift summer times by an hour.
  tm.tm_isdst = -1;
  // Access time first, then modification time, both the same.
  const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The file is complete only after gzclose has flushed the data and written the gzip trailer.
inline void WriteGzip(const std::string& path, const std::string& text) {
  gzFile gz = ::gzopen(path.c_str(), "wb");
  ::gzwrite(gz, text.data(), static_cast<unsigned>(text.size()));
  ::gzclose(gz);
}

// Nothing is range-checked here.
inline base::DateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  base::DateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  d.hour = hour;
  d.minute = minute;
  d.second = second;
  return d;
}

}  // namespace testsupport
