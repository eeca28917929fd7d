// Windows-1252, the character set of names inside an image: to and from
// UTF-8, and the case-insensitive order names are kept and looked up in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace diskorra {

// Every byte maps; the five bytes Windows-1252 leaves undefined map to the same code points.
std::string cp1252ToUtf8(std::string_view bytes);

// nullopt when the text is not valid UTF-8 or holds a character Windows-1252 lacks.
std::optional<std::string> utf8ToCp1252(std::string_view text);

// Upper-cased Windows-1252 bytes (a-z, the accented letters and š, œ, ž, ÿ):
// names that give the same key are one name to the console, and entries are
// ordered by these keys, compared as unsigned bytes with a prefix first.
std::string nameOrderKey(std::string_view imageName);

// Strict order of two image names by their keys.
bool imageNameLess(std::string_view a, std::string_view b);

} // namespace diskorra
