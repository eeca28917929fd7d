// Windows FILETIME values as text.
#pragma once

#include <cstdint>
#include <string>

namespace diskorra::cli {

// ISO 8601 in UTC, e.g. "2004-03-01T12:30:05Z"; a fraction of a second is
// shown only when there is one, to the FILETIME's 100 ns.
std::string fileTimeToIso8601(std::uint64_t fileTime);

} // namespace diskorra::cli
