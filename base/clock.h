// The date and time as the messages and the log need them, from a clock
// the session owns (so tests fix it).
#pragma once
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

// The last two decimal digits of a field, as "05" for 5 and 2005.
std::string TwoDigits(int v);

}  // namespace base
