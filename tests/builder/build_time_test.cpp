// The time in a built image: the clock at the build, or SOURCE_DATE_EPOCH
// for reproducible builds.
#include "builder/build_time.hpp"
#include "builder/create_iso.hpp"
#include "build_support.hpp"
#include "support/temp_dir.hpp"
#include "support/time_zone.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace diskorra::test {
namespace {

// The time is stored as two little-endian halves, low first. The high one is widened before the
// shift, as a 32-bit value can't be shifted by 32.
std::uint64_t imageFileTime(const std::string& image) {
    const std::string vd = readRange(image, 0x10000 + 28, 8);
    return std::uint64_t(le32(vd, 0)) | std::uint64_t(le32(vd, 4)) << 32;
}

TEST(BuildTime, ClockAtTheBuildInUtc) {
    // A value inherited from the environment would replace the clock under test.
    ScopedEnv noEpoch("SOURCE_DATE_EPOCH", std::nullopt);
    ScopedZone zone("EST5"); // a zone mix-up would be five hours off
    TempDir dir;
    NullReportSink sink;
    using namespace std::chrono;
    // Rounded down so that a recorded time cut to whole milliseconds still passes the lower bound.
    const auto before = floor<milliseconds>(system_clock::now());
    createISO(dir / "out.iso", dir.path(), sink);
    const auto after = system_clock::now();
    auto asFileTime = [](auto t) {
        // File times count units of 100 nanoseconds, ten to a microsecond: 1.5 seconds after the
        // epoch adds 15,000,000 to fileTimeOf(0).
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
    // Equality alone would also hold if both images carried the same wrong time, so one is checked
    // against the epoch.
    EXPECT_EQ(imageFileTime(dir / "one.iso"), fileTimeOf(epoch));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both images in full.
    EXPECT_TRUE(readFile(dir / "one.iso") == readFile(dir / "two.iso")) << "the two images differ";
}

} // namespace
} // namespace diskorra::test
