// UTF-8, the encoding of host names and of everything the program prints:
// one decoder and one encoder for the other encodings to go through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace diskorra {

struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0; // bytes of the sequence; 0 when text[at] starts none
};

// The well-formed sequence at text[at] (no overlong form, no surrogate,
// nothing past U+10FFFF); length 0 when there is none.
Utf8Char decodeUtf8(std::string_view text, std::size_t at);

// Appends the UTF-8 bytes of code, a code point up to U+10FFFF.
void appendUtf8(std::string& out, char32_t code);

// The text of UTF-16LE code units up to the first NUL; unpaired surrogates become U+FFFD.
std::string utf16leToUtf8(std::string_view bytes);

} // namespace diskorra
