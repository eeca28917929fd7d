// Local time converted to a UTC FILETIME by the host's zone rules.
#include "host/local_time.hpp"
#include "support/time_zone.hpp"

#include <gtest/gtest.h>

namespace diskorra::test {
namespace {

struct ZoneCase {
    const char* tz;
    host::LocalDateTime local;
    std::int64_t utcSeconds; // the same instant in Unix time
};

TEST(DateTimeToFileTime, ConvertsLocalTimeToUtc) {
    const ZoneCase cases[] = {
        {"UTC0", {1970, 1, 1, 0, 0, 0, 0}, 0},
        {"UTC0", {2001, 2, 3, 4, 5, 6, 789}, 981173106},
        {"EST5", {2001, 2, 3, 4, 5, 6, 0}, 981191106},                    // five hours behind
        {"JST-9", {2000, 1, 1, 0, 0, 0, 0}, 946652400},                   // nine ahead: the day before in UTC
        {"EST5EDT,M3.2.0,M11.1.0", {2021, 7, 1, 12, 0, 0, 0}, 1625155200}, // daylight saving: four behind
        {"EST5EDT,M3.2.0,M11.1.0", {2021, 1, 15, 12, 0, 0, 0}, 1610730000},
        {"UTC0", {1601, 1, 1, 0, 0, 0, 0}, -k1601To1970},                  // FILETIME zero
    };
    for (const ZoneCase& c : cases) {
        ScopedZone zone(c.tz);
        EXPECT_EQ(host::dateTimeToFileTime(c.local), fileTimeOf(c.utcSeconds, c.local.millisecond))
            << c.tz << " " << c.local.year << "-" << c.local.month << "-" << c.local.day;
    }
}

} // namespace
} // namespace diskorra::test
