// The local calendar date and time of day.
#pragma once

#include <cstdint>

// From the platform clock in local time (UTC time 0 when the platform cannot tell); while
// the test harness's fixed clock runs, the fixed date 1 November 2002, a Friday, at the
// fixed clock's time of day. DayOfWeek counts from Sunday = 0.
void appGetDateTime(int32_t& Year, int32_t& Month, int32_t& DayOfWeek, int32_t& Day, int32_t& Hour, int32_t& Min,
                    int32_t& Sec, int32_t& MSec);
