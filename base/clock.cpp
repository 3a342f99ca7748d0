/*
 * Converts between system time, local dates and a plain count of seconds, and formats dates as
 * text. SystemNow goes through LocalTime and adds the hundredths. LocalSeconds and
 * FromLocalSeconds undo each other to the second without consulting a time zone; both reckon in
 * years that start in March, so that a leap day comes last.
 */
#include "base/clock.h"

#include <cstdio>
#include <ctime>

namespace base {

DateTime LocalTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

DateTime SystemNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  DateTime d = LocalTime(ts.tv_sec);
  d.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return d;
}

namespace {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days since 1 March: 1 April has month index 1, so (153 + 2) / 5 + 1 - 1 = 31.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::int64_t LocalSeconds(const DateTime& d) {
  return DaysFromCivil(d.year, d.month, d.day) * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
}

DateTime FromLocalSeconds(std::int64_t seconds) {
  // Division rounds toward zero, so negative seconds are shifted first: -1 gives day -1 and rest
  // 86399, which is 23:59:59.
  std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  // Takes the leap days out before dividing: the last day of an era, 146096, becomes 145999 and so
  // year 399, not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  DateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.hundredths = 0;
  return t;
}

std::string TwoDigits(int v) {
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + v / 10 % 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

std::string StampText(const DateTime& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year % 10000, d.month % 100, d.day % 100,
                d.hour % 100, d.minute % 100, d.second % 100);
  return buf;
}

}  // namespace base
