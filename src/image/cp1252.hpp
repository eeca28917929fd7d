// Windows-1252, the character set of names inside an image, to and from UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace diskorra {

// Every byte maps; the five bytes Windows-1252 leaves undefined map to the same code points.
std::string cp1252ToUtf8(std::string_view bytes);

// nullopt when the text is not valid UTF-8 or holds a character Windows-1252 lacks.
std::optional<std::string> utf8ToCp1252(std::string_view text);

} // namespace diskorra
