// The moment that a local time of the process's zone names, as the POSIX file times are set from it.
#pragma once

#include <ctime>

namespace platform {

// The seconds since the epoch of a valid local date and time (tm_year, tm_mon, tm_mday, tm_hour, tm_min,
// tm_sec; the other fields are not read), by the zone's rules at that date. A time that the clocks repeat is
// the earlier of its two moments. A time that they skip is read as glibc's mktime reads it: with the offset,
// of the two on either side of the change, that puts it in summer time, and where both or neither do, with the
// offset before the change. -1 when the date has no seconds in time_t.
//
// Called from every thread that writes files, at once: it reads the zone only through localtime_r and timegm,
// which keep nothing between calls, so the answer depends on the local time and the zone alone. mktime keeps its last
// offset process-wide as the first guess of its next call, and at a repeated time answers the occurrence that
// guess reaches first.
std::time_t seconds_of_local_time(const std::tm& local);

}  // namespace platform
