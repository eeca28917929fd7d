/*
 * Writes and reads little-endian fields byte by byte, independent of the host's byte order, and
 * generates repeatable data from a size and a seed.
 */
#include "support/bytes.hpp"

namespace diskorra::test {

void putLE(std::string& bytes, std::size_t at, unsigned long long value, int width) {
    if (bytes.size() < at + std::size_t(width)) bytes.resize(at + std::size_t(width), '\0');
    for (int i = 0; i < width; ++i) bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

unsigned long long getLE(const std::string& bytes, std::size_t at, int width) {
    unsigned long long value = 0;
    // Goes from the highest byte down: 34 12 gives 0x12, then 0x1234.
    for (int i = width; i-- > 0;) value = (value << 8) | (unsigned char)bytes.at(at + std::size_t(i));
    return value;
}

std::string patternBytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 17 + i / 251) & 0xFF);
    return s;
}

std::string patterned(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        // The top byte, as this generator's low bits repeat after short periods.
        c = char(x >> 24);
    }
    return bytes;
}

} // namespace diskorra::test
