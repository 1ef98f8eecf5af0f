/*
 * Turns a clock reading into broken-down time, either from a SOURCE_DATE_EPOCH string parsed as
 * decimal seconds and split in UTC with chrono calendar arithmetic, or from the host's current
 * time split in local time by the C library. readclock picks the path by whether epoch is null,
 * and both paths refuse a year past 9999.
 */
#include "platform/clock.h"

#include <chrono>
#include <limits>

namespace quarl {

namespace {

constexpr int kLastYear = 9999;  // a timestamp holds four year digits

bool parseepoch(const char* text, std::time_t& secs) {
  if (*text == '\0') return false;
  std::time_t value = 0;
  constexpr std::time_t limit = std::numeric_limits<std::time_t>::max();
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    int digit = *p - '0';
    // Rejects a digit that would overflow: value*10+digit stays within limit only while value <=
    // (limit-digit)/10.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  secs = value;
  return true;
}

// The last second of year 9999, in UTC.
constexpr std::time_t kLastSecond = 253402300799;

// The host's local time (localtime_r is POSIX; Windows has localtime_s,
// its arguments the other way round).
bool splitlocal(std::time_t secs, std::tm& when) {
#ifdef _WIN32
  return localtime_s(&when, &secs) == 0;
#else
  return localtime_r(&secs, &when) != nullptr;
#endif
}

}  // namespace

bool splitutc(std::time_t secs, std::tm& when) {
  if (secs < 0 || secs > kLastSecond) return false;
  using namespace std::chrono;
  const sys_seconds at{seconds{secs}};
  const sys_days day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{at - day};
  when = std::tm{};
  when.tm_year = static_cast<int>(ymd.year()) - 1900;
  when.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  when.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  when.tm_wday = static_cast<int>(weekday{day}.c_encoding());
  // Days since January 1 of the same year, so February 1 gives 31.
  when.tm_yday = static_cast<int>((day - sys_days{ymd.year() / January / 1}).count());
  when.tm_hour = static_cast<int>(time.hours().count());
  when.tm_min = static_cast<int>(time.minutes().count());
  when.tm_sec = static_cast<int>(time.seconds().count());
  return true;
}

ClockStatus readclock(const char* epoch, std::tm& when) {
  if (epoch) {
    std::time_t secs;
    if (!parseepoch(epoch, secs) || !splitutc(secs, when) || when.tm_year > kLastYear - 1900)
      return ClockStatus::badepoch;
    return ClockStatus::ok;
  }
  std::time_t now = std::time(nullptr);
  // Only local time can fall before 1900 (tm_year < 0); the epoch path starts at 1970.
  if (!splitlocal(now, when) || when.tm_year > kLastYear - 1900 || when.tm_year < 0)
    return ClockStatus::noconversion;
  return ClockStatus::ok;
}

}  // namespace quarl
