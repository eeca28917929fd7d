// Names as the image stores and orders them: Windows-1252 bytes, compared
// after upper-casing so that the linked chain matches case-insensitive lookup.
#pragma once

#include <string>
#include <string_view>

namespace diskorra {

inline constexpr std::size_t kMaxImageNameBytes = 255;

// The image form of a host name; throws ImageError naming path when the name
// has no Windows-1252 form or is longer than 255 bytes in it.
std::string imageNameFor(const std::string& hostName, const std::string& path);

// Upper-cased Windows-1252 bytes; entries are ordered by these, compared as
// unsigned bytes with a prefix first.
std::string nameOrderKey(std::string_view imageName);

// Strict order of two image names by their keys.
bool imageNameLess(std::string_view a, std::string_view b);

} // namespace diskorra
