/*
 * Converts image names between Windows-1252 bytes and UTF-8, and orders them without regard to
 * case. Both directions share kHigh for bytes 0x80 to 0x9F, read by index one way and searched the
 * other; outside that range a byte equals its code point. Ordering works on the bytes themselves:
 * both names are folded to upper-case keys and the keys are compared.
 */
#include "image/cp1252.hpp"

#include "image/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace diskorra {
namespace {

// Code points of bytes 0x80..0x9F; undefined bytes keep their own value.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned char upperCp1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    // These do not fit the range rule below: 0xFF less 0x20 would be 0xDF, which is ß, and ÷ would
    // turn into ×.
    switch (c) {
    case 0x9A: return 0x8A; // š
    case 0x9C: return 0x8C; // œ
    case 0x9E: return 0x8E; // ž
    case 0xFF: return 0x9F; // ÿ
    case 0xF7: return c;    // ÷ has no capital
    default: break;
    }
    if (c >= 0xE0 && c <= 0xFE) return static_cast<unsigned char>(c - 0x20);
    return c;
}

std::optional<char> byteFor(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
    // The euro sign, U+20AC, is at index 0 and gives 0x80; U+0080 itself is not in the table and
    // so has no byte.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return char(0x80 + i);
    return std::nullopt;
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) appendUtf8(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    return out;
}

std::optional<std::string> utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = decodeUtf8(text, i);
        // A length of 0 would also leave i where it is, so the loop has to end here.
        if (c.length == 0) return std::nullopt;
        auto b = byteFor(c.code);
        if (!b) return std::nullopt;
        out += *b;
        i += c.length;
    }
    return out;
}

std::string nameOrderKey(std::string_view imageName) {
    std::string key(imageName);
    for (char& c : key) c = static_cast<char>(upperCp1252(static_cast<unsigned char>(c)));
    return key;
}

bool imageNameLess(std::string_view a, std::string_view b) {
    std::string ka = nameOrderKey(a), kb = nameOrderKey(b);
    // Where char is signed, a plain comparison would put Š (0x8A) before A.
    return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

} // namespace diskorra
