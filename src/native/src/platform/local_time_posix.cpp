#include "platform/local_time_posix.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr std::time_t hour = 60 * 60;
constexpr std::time_t day = 24 * hour;

struct Reading {
  bool known = false;
  std::tm local{};
};

Reading reading_at(std::time_t moment) {
  Reading reading;
  reading.known = localtime_r(&moment, &reading.local) != nullptr;
  return reading;
}

long utc_offset_at(std::time_t moment) {
  const Reading reading = reading_at(moment);
  return reading.known ? reading.local.tm_gmtoff : 0;
}

bool same_moment_of_day(const std::tm& a, const std::tm& b) {
  return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
         a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

bool reads_as(std::time_t moment, const std::tm& local) {
  const Reading reading = reading_at(moment);
  return reading.known && same_moment_of_day(reading.local, local);
}

bool in_summer_time(std::time_t moment) {
  const Reading reading = reading_at(moment);
  return reading.known && reading.local.tm_isdst > 0;
}

// A local time near a change of offset; `as_utc` is its fields read as UTC, so each moment that reads as it is
// as_utc - offset for the offset in force then. Offsets since 1980 lie between -12 and +14 hours, so each such
// moment is within a day of as_utc, and each offset lasts far longer than the hour between the samples.
std::time_t near_a_change(const std::tm& local, std::time_t as_utc) {
  std::vector<long> offsets;
  for (std::time_t moment = as_utc - day; moment <= as_utc + day; moment += hour) {
    const long offset = utc_offset_at(moment);
    if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end()) offsets.push_back(offset);
  }
  bool found = false;
  std::time_t earliest = 0;
  for (const long offset : offsets) {
    const std::time_t moment = as_utc - offset;
    if (reads_as(moment, local) && (!found || moment < earliest)) {
      earliest = moment;
      found = true;
    }
  }
  if (found) return earliest;
  // Skipped: the readings with the offsets on either side of the change, each of which lands on the other side.
  // mktime settles on the one in summer time where one is; where both or neither are, on the one its
  // remembered guess reaches first. Here that is always the reading with the offset before the change (the
  // later moment), which mktime gives after a time before the change.
  const std::time_t one = as_utc - utc_offset_at(as_utc);
  const std::time_t other = as_utc - utc_offset_at(one);
  const bool one_in_summer = in_summer_time(one);
  if (one_in_summer != in_summer_time(other)) return one_in_summer ? one : other;
  return std::max(one, other);
}

}  // namespace

// mktime reads the zone's rules again at every call, under a lock that every thread writing files would wait
// on; localtime_r uses them as read. A local time far from any change of offset names one moment, which the
// offset gives.
std::time_t seconds_of_local_time(const std::tm& local) {
  std::tm fields = local;
  const std::time_t as_utc = timegm(&fields);
  if (as_utc == static_cast<std::time_t>(-1)) return as_utc;
  constexpr std::time_t two_days = 2 * day;
  const long offset = utc_offset_at(as_utc);
  const std::time_t seconds = as_utc - offset;
  const Reading check = reading_at(seconds);
  if (utc_offset_at(seconds - two_days) != offset || utc_offset_at(seconds + two_days) != offset ||
      !check.known || check.local.tm_gmtoff != offset || !same_moment_of_day(check.local, local)) {
    return near_a_change(local, as_utc);
  }
  return seconds;
}

}  // namespace platform
