// The date and time as the messages and the log need them, from a clock
// the session owns (so tests fix it).
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace base {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

using Clock = std::function<DateTime()>;

// The local time of the system.
DateTime SystemNow();
// A time of the system (a file's, say) as a local date and time, to the
// second.
DateTime LocalTime(std::time_t t);

// Seconds of a local date and time counted from 1970-01-01 00:00 as if
// every day had 86400: for comparing and ordering times written without a
// zone. Hundredths are dropped.
std::int64_t LocalSeconds(const DateTime& d);
DateTime FromLocalSeconds(std::int64_t seconds);

// The last two decimal digits of a field, as "05" for 5 and 2005.
std::string TwoDigits(int v);
// "2026-12-24 09:05:07": the date and time to the second, as the journal
// keeps and prints them.
std::string StampText(const DateTime& d);

}  // namespace base
