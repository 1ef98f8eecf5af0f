#include "platform/clock.h"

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
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  secs = value;
  return true;
}

}  // namespace

ClockStatus readclock(const char* epoch, std::tm& when) {
  if (epoch) {
    std::time_t secs;
    if (!parseepoch(epoch, secs) || !gmtime_r(&secs, &when) || when.tm_year > kLastYear - 1900)
      return ClockStatus::badepoch;
    return ClockStatus::ok;
  }
  std::time_t now = std::time(nullptr);
  if (!localtime_r(&now, &when) || when.tm_year > kLastYear - 1900 || when.tm_year < 0)
    return ClockStatus::noconversion;
  return ClockStatus::ok;
}

}  // namespace quarl
