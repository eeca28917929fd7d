// The build time: local clock or SOURCE_DATE_EPOCH, as a UTC FILETIME.
#include "builder/build_time.hpp"

#include "image/file_time.hpp"
#include "image/image_error.hpp"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

namespace diskorra {
namespace {

constexpr std::int64_t kLatestEpoch = 253'402'300'799; // 9999-12-31 23:59:59 UTC

// Seconds since 1970 of a date and time read as UTC.
std::int64_t civilSeconds(const LocalDateTime& t) {
    namespace chrono = std::chrono;
    const chrono::sys_days date = chrono::year(t.year) / chrono::month(unsigned(t.month)) / chrono::day(unsigned(t.day));
    return std::int64_t(date.time_since_epoch().count()) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

} // namespace

std::uint64_t dateTimeToFileTime(const LocalDateTime& local) {
    std::tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1; // let the zone's rules say whether daylight saving applies
    std::time_t utc = std::mktime(&fields);
    if (utc == std::time_t(-1)) {
        // Some C libraries (Windows') convert no time before 1970: such a time
        // takes the zone's offset from UTC at the start of 1970.
        std::tm epochDay{};
        epochDay.tm_year = 70;
        epochDay.tm_mday = 2;
        epochDay.tm_isdst = -1;
        const std::int64_t offset = 86400 - std::int64_t(std::mktime(&epochDay));
        return file_time::fromUnix(civilSeconds(local) - offset, local.millisecond);
    }
    return file_time::fromUnix(std::int64_t(utc), local.millisecond);
}

LocalDateTime localDateTimeNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const auto whole = floor<seconds>(now);
    const std::time_t t = system_clock::to_time_t(whole);
    std::tm fields{};
#ifdef _WIN32
    ::localtime_s(&fields, &t);
#else
    ::localtime_r(&t, &fields);
#endif
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
            fields.tm_sec, int(duration_cast<milliseconds>(now - whole).count())};
}

std::uint64_t buildFileTime() {
    return fixedFileTime().value_or(dateTimeToFileTime(localDateTimeNow()));
}

std::optional<std::uint64_t> fixedFileTime() {
    const char* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (!fixed || !*fixed) return std::nullopt;
    const std::string text = fixed;
    std::int64_t seconds = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || seconds > kLatestEpoch)
            throw ImageError("SOURCE_DATE_EPOCH is not a valid time: " + text);
        seconds = seconds * 10 + (c - '0');
    }
    if (seconds > kLatestEpoch) throw ImageError("SOURCE_DATE_EPOCH is not a valid time: " + text);
    return file_time::fromUnix(seconds, 0);
}

} // namespace diskorra
