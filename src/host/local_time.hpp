// The host's clock and time zone: local dates and times, and the instants they name.
#pragma once

#include <cstdint>

namespace diskorra::host {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// 100-nanosecond ticks since 1601-01-01 UTC (a Windows FILETIME) of a date and
// time in the host's local time zone, converted to UTC by the host's own rules.
std::uint64_t dateTimeToFileTime(const LocalDateTime& local);

// The local date and time now, to the millisecond.
LocalDateTime localDateTimeNow();

} // namespace diskorra::host
