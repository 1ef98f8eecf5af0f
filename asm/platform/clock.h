// The run's clock: the current local time, or SOURCE_DATE_EPOCH in UTC when
// the environment sets it, so that builds and tests are reproducible.
#pragma once

#include <ctime>

namespace quarl {

enum class ClockStatus { ok, badepoch, noconversion };

// epoch is the value of SOURCE_DATE_EPOCH, or null when it is not set.
// Accepts only decimal digits whose time converts to a year up to 9999.
ClockStatus readclock(const char* epoch, std::tm& when);

}  // namespace quarl
