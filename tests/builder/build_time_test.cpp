// The time in a built image: local time converted to a UTC FILETIME, the
// clock at the build, or SOURCE_DATE_EPOCH for reproducible builds.
#include "builder/build_time.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace diskorra::test {
namespace {

constexpr std::int64_t k1601To1970 = 11'644'473'600;

std::uint64_t fileTimeOf(std::int64_t unixSeconds, int ms = 0) {
    return std::uint64_t(unixSeconds + k1601To1970) * 10'000'000ULL + std::uint64_t(ms) * 10'000ULL;
}

// TZ for one scope, with the C library told before and after.
class ScopedZone {
public:
    explicit ScopedZone(const std::string& tz) : env_("TZ", tz) { ::tzset(); }
    ~ScopedZone() { ::tzset(); }

private:
    ScopedEnv env_;
};

std::uint64_t imageFileTime(const std::string& image) {
    const std::string vd = readRange(image, 0x10000 + 28, 8);
    return std::uint64_t(le32(vd, 0)) | std::uint64_t(le32(vd, 4)) << 32;
}

struct ZoneCase {
    const char* tz;
    LocalDateTime local;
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
        EXPECT_EQ(dateTimeToFileTime(c.local), fileTimeOf(c.utcSeconds, c.local.millisecond))
            << c.tz << " " << c.local.year << "-" << c.local.month << "-" << c.local.day;
    }
}

TEST(BuildTime, ClockAtTheBuildInUtc) {
    ScopedEnv noEpoch("SOURCE_DATE_EPOCH", std::nullopt);
    ScopedZone zone("EST5"); // a zone mix-up would be five hours off
    TempDir dir;
    NullReportSink sink;
    using namespace std::chrono;
    const auto before = floor<milliseconds>(system_clock::now());
    createISO(dir / "out.iso", dir.path(), sink);
    const auto after = system_clock::now();
    auto asFileTime = [](auto t) {
        return fileTimeOf(0) + std::uint64_t(duration_cast<microseconds>(t.time_since_epoch()).count()) * 10;
    };
    const std::uint64_t recorded = imageFileTime(dir / "out.iso");
    EXPECT_GE(recorded, asFileTime(before));
    EXPECT_LE(recorded, asFileTime(after));
}

TEST(BuildTime, SourceDateEpochMakesBuildsIdentical) {
    const std::int64_t epoch = 1'234'567'890;
    ScopedEnv fixed("SOURCE_DATE_EPOCH", std::to_string(epoch));
    TempDir dir;
    makeDirs(dir / "root/sub");
    writeFile(dir / "root/a", patterned(3000, 1));
    writeFile(dir / "root/sub/b", "b");
    NullReportSink sink;
    createISO(dir / "one.iso", dir / "root", sink);
    {
        ScopedZone zone("JST-9"); // the instant is UTC whatever the zone
        createISO(dir / "two.iso", dir / "root", sink);
    }
    EXPECT_EQ(imageFileTime(dir / "one.iso"), fileTimeOf(epoch));
    EXPECT_TRUE(readFile(dir / "one.iso") == readFile(dir / "two.iso")) << "the two images differ";
}

} // namespace
} // namespace diskorra::test
