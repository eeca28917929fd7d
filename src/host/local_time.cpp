// Local time through the C library, whose zone rules (TZ) are the host's.
#include "host/local_time.hpp"

#include "image/file_time.hpp"

#include <chrono>
#include <ctime>

namespace diskorra::host {
namespace {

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

} // namespace diskorra::host
