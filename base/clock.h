// The date and time as the messages and the log need them, from a clock
// the session owns (so tests fix it).
#pragma once
#include <functional>

namespace base {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

using Clock = std::function<DateTime()>;

// The local time of the system.
DateTime SystemNow();

}  // namespace base
