// FILETIME to ISO 8601.
#include "cli/file_time.hpp"

#include <gtest/gtest.h>

namespace diskorra::cli {
namespace {

TEST(FileTime, ConvertsToIso8601InUtc) {
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000; // 1970-01-01 in FILETIME ticks
    // Whole seconds print no fraction; otherwise its trailing zeros are dropped: 5'000'000 ticks
    // over give .5, a single tick .0000001. The two cases in 2100 lie 86'400 seconds apart and
    // must step from 28 February to 1 March. The case one second before kUnixEpoch checks that a
    // time below it does not wrap.
    struct Case {
        std::uint64_t fileTime;
        const char* expected;
    } cases[] = {
        {0, "1601-01-01T00:00:00Z"},
        {kUnixEpoch, "1970-01-01T00:00:00Z"},
        {kUnixEpoch - kTicksPerSecond, "1969-12-31T23:59:59Z"},
        {kUnixEpoch + 951'782'400 * kTicksPerSecond, "2000-02-29T00:00:00Z"},     // leap day of a 400-year
        {kUnixEpoch + 4'107'456'000 * kTicksPerSecond, "2100-02-28T00:00:00Z"},   // 2100 is no leap year
        {kUnixEpoch + 4'107'542'400 * kTicksPerSecond, "2100-03-01T00:00:00Z"},
        {kUnixEpoch + 1'078'144'205 * kTicksPerSecond, "2004-03-01T12:30:05Z"},
        {kUnixEpoch + 1'078'144'205 * kTicksPerSecond + 5'000'000, "2004-03-01T12:30:05.5Z"},
        {kUnixEpoch + 1'078'144'205 * kTicksPerSecond + 1, "2004-03-01T12:30:05.0000001Z"},
        {kUnixEpoch + 253'402'300'799 * kTicksPerSecond, "9999-12-31T23:59:59Z"},
    };
    for (const Case& c : cases) EXPECT_EQ(fileTimeToIso8601(c.fileTime), c.expected) << c.fileTime;
}

TEST(FileTime, TheLargestValueStillGivesADate) {
    // 18446744073709551615 ticks: the last seven digits are the fraction, and the year needs five
    // digits. Read as signed it would be -1.
    std::string text = fileTimeToIso8601(~std::uint64_t{0});
    EXPECT_EQ(text, "60056-05-28T05:36:10.9551615Z");
}

} // namespace
} // namespace diskorra::cli
