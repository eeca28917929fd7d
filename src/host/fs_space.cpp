// The refusal of a write the free space cannot take, the same on every host.
#include "host/fs.hpp"

#include "image/figures.hpp"
#include "image/image_error.hpp"

namespace diskorra::fs {

void requireFreeSpace(const std::string& dir, std::int64_t bytes, const std::string& needs) {
    const std::optional<std::int64_t> free = freeSpace(dir);
    if (free && bytes > *free)
        throw ImageError(ErrorKind::Refused, "Not enough free space in " + dir + ": " + needs + " " + groupedCount(bytes) + " bytes and only " +
                         groupedCount(*free) + " bytes are free");
}

} // namespace diskorra::fs
