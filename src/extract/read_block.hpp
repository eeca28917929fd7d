// How much of a file's data the readers take from the image at a time: few
// calls, and memory that stays flat whatever the size of the file.
#pragma once

#include <cstddef>

namespace diskorra {

inline constexpr std::size_t kReadBlock = 1 << 20;

} // namespace diskorra
