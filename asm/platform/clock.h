// The run's clock: the current local time, or SOURCE_DATE_EPOCH in UTC when
// the environment sets it, so that builds and tests are reproducible.
#pragma once

#include <ctime>

namespace quarl {

enum class ClockStatus { ok, badepoch, noconversion };

// epoch is the value of SOURCE_DATE_EPOCH, or null when it is not set.
// Accepts only decimal digits whose time converts to a year up to 9999.
ClockStatus readclock(const char* epoch, std::tm& when);

// secs seconds after 1970 in UTC, worked out here rather than by the C
// library, whose range differs from host to host (Windows' stops at year
// 3000); false before 1970 and past year 9999.
bool splitutc(std::time_t secs, std::tm& when);

}  // namespace quarl
