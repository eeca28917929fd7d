// Names as the image stores them: Windows-1252 bytes, ordered by the
// case-insensitive key of image/cp1252.hpp.
#pragma once

#include "image/cp1252.hpp"

#include <string>
#include <string_view>

namespace diskorra {

inline constexpr std::size_t kMaxImageNameBytes = 255;

// The image form of a host name; throws ImageError naming path when the name
// has no Windows-1252 form or is longer than 255 bytes in it.
std::string imageNameFor(const std::string& hostName, const std::string& path);

} // namespace diskorra
