// Counts, byte sizes and durations as text.
#include "cli/sizes.hpp"

#include <cstdio>

namespace diskorra::cli {

// Counts below 1024 are given exactly, larger ones in steps of 1024 with one decimal: 1536 gives
// "1.5 KiB".
std::string humanBytes(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    // Rounded to one decimal first, so 1023.96 KiB shows as 1.0 MiB, not 1024.0 KiB.
    while (value >= 1023.95 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// Negative durations count as 0. Hours appear only from 3600 seconds on and are not turned into
// days: 125 gives "2:05", 3725 gives "1:02:05" and 90000 gives "25:00:00".
std::string clockTime(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

} // namespace diskorra::cli
