// FILETIME, the time stamp of a volume: 100-nanosecond ticks since
// 1601-01-01 00:00 UTC, and its conversions to Unix time and ISO 8601.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>

namespace diskorra::file_time {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// The FILETIME of a Unix time (seconds since 1970 and milliseconds); 0 for a
// time before 1601.
std::uint64_t fromUnix(std::int64_t seconds, int milliseconds = 0);

// The Unix time of a FILETIME; nullopt for one before 1970.
struct UnixTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};
std::optional<UnixTime> toUnix(std::uint64_t fileTime);

// "YYYY-MM-DDThh:mm:ss[.fffffff]Z", in UTC, for every value up to the largest
// (year 60056), with the fraction's trailing zeros left out.
std::string toIso8601(std::uint64_t fileTime);

} // namespace diskorra::file_time
