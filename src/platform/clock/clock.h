#pragma once
// Today's date and the time of day, from the system clock unless a test fixed them.
#include <ctime>
#include <optional>

#include "platform/dbf/value.h"

namespace tav::clock {

dbf::Date today();
std::time_t now();
// Tests: fix the clock at a moment (nothing: back to the system clock).
void setFixed(std::optional<std::time_t> moment);
void setFixedDate(const dbf::Date& day);   // that day at noon, local time

}  // namespace tav::clock
