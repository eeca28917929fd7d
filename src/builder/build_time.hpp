// The time recorded in a built image's volume descriptor, as a Windows FILETIME.
#pragma once

#include <cstdint>
#include <optional>

namespace diskorra {

struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// 100-nanosecond ticks since 1601-01-01 UTC of a date and time in the host's
// local time zone, converted to UTC by the host's own rules.
std::uint64_t dateTimeToFileTime(const LocalDateTime& local);

// The local date and time now, to the millisecond.
LocalDateTime localDateTimeNow();

// The build time: the instant in SOURCE_DATE_EPOCH when that is set (so two
// builds of one tree are identical), otherwise the local clock now. Throws
// ImageError when SOURCE_DATE_EPOCH is set but not a count of seconds.
std::uint64_t buildFileTime();

// The instant in SOURCE_DATE_EPOCH, nullopt when it is not set; throws as above.
std::optional<std::uint64_t> fixedFileTime();

} // namespace diskorra
