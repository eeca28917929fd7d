// The build time: local clock or SOURCE_DATE_EPOCH, as a UTC FILETIME.
#include "builder/build_time.hpp"

#include "host/local_time.hpp"
#include "image/file_time.hpp"
#include "image/image_error.hpp"

#include <cstdlib>
#include <string>

namespace diskorra {
namespace {

// Takes the build time from the environment when it is given there, and from the host's local
// clock otherwise.
constexpr std::int64_t kLatestEpoch = 253'402'300'799; // 9999-12-31 23:59:59 UTC

} // namespace

std::uint64_t buildFileTime() {
    return fixedFileTime().value_or(host::dateTimeToFileTime(host::localDateTimeNow()));
}

std::optional<std::uint64_t> fixedFileTime() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    // An empty variable counts as unset.
    if (!fixed || !*fixed) return std::nullopt;
    const std::string text = fixed;
    std::int64_t seconds = 0;
    for (char c : text) {
        // The limit is tested before each multiplication, so seconds stays far below overflow
        // however many digits follow; signs, spaces and fractions are refused.
        if (c < '0' || c > '9' || seconds > kLatestEpoch)
            throw ImageError(ErrorKind::Refused, "SOURCE_DATE_EPOCH is not a valid time: " + text);
        seconds = seconds * 10 + (c - '0');
    }
    // The loop tests the value before adding a digit, so the last digit's result is checked here.
    if (seconds > kLatestEpoch) throw ImageError(ErrorKind::Refused, "SOURCE_DATE_EPOCH is not a valid time: " + text);
    return file_time::fromUnix(seconds, 0);
}

} // namespace diskorra
