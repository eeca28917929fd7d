// Figures as the command-line tool prints them.
#pragma once

#include "image/figures.hpp"

#include <cstdint>
#include <string>

namespace diskorra::cli {

// "1,234,567": a count a person reads at a glance.
using diskorra::groupedCount; // "1234567" as "1,234,567"

// "512 bytes", "6.9 GiB": bytes in the largest binary unit that keeps a
// figure of at least 1, one decimal from KiB up.
std::string humanBytes(std::int64_t bytes);

// "0:42", "1:05:09": a duration of whole seconds.
std::string clockTime(std::int64_t seconds);

} // namespace diskorra::cli
