// The time recorded in a built image's volume descriptor, as a Windows FILETIME.
#pragma once

#include <cstdint>
#include <optional>

namespace diskorra {

// The build time: the instant in SOURCE_DATE_EPOCH when that is set (so two
// builds of one tree are identical), otherwise the host's local clock now.
// Throws ImageError when SOURCE_DATE_EPOCH is set but not a count of seconds.
std::uint64_t buildFileTime();

// The instant in SOURCE_DATE_EPOCH, nullopt when it is not set; throws as above.
std::optional<std::uint64_t> fixedFileTime();

} // namespace diskorra
