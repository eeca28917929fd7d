/*
 * Converts FILETIME ticks to and from Unix time and prints them as ISO 8601 text. kEpoch and
 * kUnixEpoch, both worked out from calendar dates, tie the two time scales together. A FILETIME
 * may use all 64 unsigned bits while chrono's counts here are signed, so toUnix and toIso8601
 * divide as unsigned before anything becomes signed.
 */
#include "image/file_time.hpp"

#include <cstdio>

namespace diskorra::file_time {
namespace {

using namespace std::chrono;

constexpr sys_days kEpoch = year(1601) / January / 1;
// 134,774 days, or 11,644,473,600 seconds, held in ticks.
constexpr Ticks kUnixEpoch = sys_days(year(1970) / January / 1) - kEpoch;

// The Gregorian calendar repeats every 400 years, which are exactly this many
// days; chrono's year ends at 32767, so the later FILETIMEs are dated by
// whole cycles from the first.
constexpr std::int64_t kDaysPer400Years = 146'097;

} // namespace

std::uint64_t fromUnix(std::int64_t seconds, int milliseconds) {
    const Ticks since = kUnixEpoch + std::chrono::seconds(seconds) + std::chrono::milliseconds(milliseconds);
    // A negative count would wrap to a huge unsigned value, so it becomes 0, which is also what
    // 1601-01-01 00:00 gives.
    return since.count() < 0 ? 0 : std::uint64_t(since.count());
}

std::optional<UnixTime> toUnix(std::uint64_t fileTime) {
    const std::uint64_t epoch = std::uint64_t(kUnixEpoch.count());
    if (fileTime < epoch) return std::nullopt;
    // Ticks past 1970 reach 2^64 - 1 less the epoch, beyond a signed count: divided unsigned.
    const std::uint64_t since = fileTime - epoch;
    constexpr std::uint64_t kPerSecond = Ticks::period::den;
    constexpr std::uint64_t kNanosecondsPerTick = std::nano::den / Ticks::period::den;
    // 15,000,000 ticks past 1970 give 1 second and 500,000,000 nanoseconds.
    return UnixTime{std::int64_t(since / kPerSecond), std::int64_t(since % kPerSecond * kNanosecondsPerTick)};
}

std::string toIso8601(std::uint64_t fileTime) {
    constexpr std::uint64_t kTicksPerDay = std::uint64_t(Ticks(days(1)).count());
    const std::uint64_t dayCount = fileTime / kTicksPerDay;
    const Ticks ofDay(std::int64_t(fileTime % kTicksPerDay));

    // The largest value holds 21,350,398 days: 146 cycles and 20,236 days. The remainder falls in
    // 1656, and 1656 + 146 * 400 is 60056.
    const std::int64_t cycles = std::int64_t(dayCount) / kDaysPer400Years;
    const year_month_day date(kEpoch + days(std::int64_t(dayCount) % kDaysPer400Years));
    const hh_mm_ss<Ticks> time(ofDay);

    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                  static_cast<long long>(int(date.year()) + 400 * cycles), unsigned(date.month()), unsigned(date.day()),
                  static_cast<long long>(time.hours().count()), static_cast<long long>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    std::string result = text;
    // 5,000,000 ticks print as ".5000000" and end as ".5"; since the fraction is not 0, the
    // trimming stops at a digit before the dot.
    if (const auto fraction = time.subseconds().count(); fraction != 0) {
        std::snprintf(text, sizeof text, ".%07lld", static_cast<long long>(fraction));
        std::string digits = text;
        while (digits.back() == '0') digits.pop_back();
        result += digits;
    }
    return result + "Z";
}

} // namespace diskorra::file_time
