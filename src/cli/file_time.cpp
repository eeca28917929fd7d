// FILETIME (100 ns ticks since 1601-01-01 UTC) to ISO 8601.
#include "cli/file_time.hpp"

#include <cstdio>

namespace diskorra::cli {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kSecondsPerDay = 86'400;

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a day count from 0000-03-01 (days-from-civil inverted;
// counting from a March 1st puts the leap day at the end of each year).
CivilDate civilFromMarchDays(std::int64_t days) {
    std::int64_t era = days / 146097;
    std::int64_t dayOfEra = days - era * 146097;
    std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t monthIndex = (5 * dayOfYear + 2) / 153; // 0 = March
    unsigned day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    unsigned month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

std::string fileTimeToIso8601(std::uint64_t fileTime) {
    // 1601-01-01 lies 584694 days after 0000-03-01.
    constexpr std::int64_t kEpochMarchDays = 584'694;
    std::uint64_t seconds = fileTime / kTicksPerSecond;
    unsigned fraction = static_cast<unsigned>(fileTime % kTicksPerSecond);
    CivilDate date = civilFromMarchDays(kEpochMarchDays + static_cast<std::int64_t>(seconds / kSecondsPerDay));
    unsigned secondOfDay = static_cast<unsigned>(seconds % kSecondsPerDay);

    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02u", static_cast<long long>(date.year), date.month,
                  date.day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
    std::string result = text;
    if (fraction != 0) {
        std::snprintf(text, sizeof text, ".%07u", fraction);
        std::string digits = text;
        while (digits.back() == '0') digits.pop_back();
        result += digits;
    }
    return result + "Z";
}

} // namespace diskorra::cli
