// FILETIME to Unix time and ISO 8601.
#include "image/file_time.hpp"

#include <gtest/gtest.h>

namespace diskorra::file_time {
namespace {

// FILETIME counts ticks of 100 nanoseconds from 1601, so 10,000,000 make a second. The fraction
// drops its trailing zeros and is left out on whole seconds: 5,000,000 extra ticks print as .5, a
// single one as .0000001.
TEST(FileTime, ConvertsToIso8601InUtc) {
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;
    constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000; // 1970-01-01 in FILETIME ticks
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
    for (const Case& c : cases) EXPECT_EQ(toIso8601(c.fileTime), c.expected) << c.fileTime;
}

// The top of the 64-bit range must not overflow on the way to a date: the year takes five digits,
// and the last seven digits of 18446744073709551615 come out as the fraction.
TEST(FileTime, TheLargestValueStillGivesADate) {
    std::string text = toIso8601(~std::uint64_t{0});
    EXPECT_EQ(text, "60056-05-28T05:36:10.9551615Z");
}

TEST(FileTime, ConvertsToAndFromUnixTime) {
    constexpr std::uint64_t kUnixEpoch = 116'444'736'000'000'000;
    constexpr std::int64_t k1601 = -11'644'473'600; // 1601-01-01 in Unix seconds
    struct Case {
        std::int64_t seconds;
        int milliseconds;
        std::uint64_t fileTime;
    } cases[] = {
        {0, 0, kUnixEpoch},
        {981'173'106, 789, kUnixEpoch + 9'811'731'067'890'000},
        {-1, 0, kUnixEpoch - 10'000'000},
        {k1601, 0, 0},
        {k1601, 1, 10'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fromUnix(c.seconds, c.milliseconds), c.fileTime) << c.seconds;
        // Rows with negative seconds must come back empty, though fromUnix takes them. In the row
        // with 789 milliseconds the way back gives 789,000,000 nanoseconds.
        const auto back = toUnix(c.fileTime);
        ASSERT_EQ(back.has_value(), c.seconds >= 0) << c.seconds;
        if (back) {
            EXPECT_EQ(back->seconds, c.seconds);
            EXPECT_EQ(back->nanoseconds, c.milliseconds * 1'000'000LL);
        }
    }
    // A time before tick 0 is held at 0; an unsigned count would otherwise wrap to a date far
    // ahead.
    EXPECT_EQ(fromUnix(k1601 - 1), 0u) << "before 1601";
    const auto last = toUnix(~std::uint64_t{0});
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->seconds, std::int64_t((~std::uint64_t{0} - kUnixEpoch) / 10'000'000));
    // The epoch is a whole number of seconds, so taking it off leaves the 9,551,615 odd ticks,
    // times 100 nanoseconds.
    EXPECT_EQ(last->nanoseconds, 955'161'500);
}

} // namespace
} // namespace diskorra::file_time
