// For tests of times: TZ set for one scope, and the FILETIME of a Unix time
// worked out here, apart from the code under test.
#pragma once

#include "support/scoped_env.hpp"

#include <cstdint>
#include <ctime>
#include <string>

namespace diskorra::test {

inline constexpr std::int64_t k1601To1970 = 11'644'473'600;

inline std::uint64_t fileTimeOf(std::int64_t unixSeconds, int ms = 0) {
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

} // namespace diskorra::test
