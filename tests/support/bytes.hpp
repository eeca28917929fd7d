// Bytes for fixtures: little-endian fields read and written in a string of
// bytes, and file data of a given size that varies with a seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace diskorra::test {

// width bytes of value at at, low byte first; bytes grows to hold them.
void putLE(std::string& bytes, std::size_t at, unsigned long long value, int width);
// width bytes at at, low byte first; throws std::out_of_range past the end.
unsigned long long getLE(const std::string& bytes, std::size_t at, int width);
inline std::uint16_t le16(const std::string& bytes, std::size_t at) { return std::uint16_t(getLE(bytes, at, 2)); }
inline std::uint32_t le32(const std::string& bytes, std::size_t at) { return std::uint32_t(getLE(bytes, at, 4)); }

// n bytes that repeat only after many sectors and hold no run of zeros (so
// nothing becomes a hole); seed varies them. Simple enough for a compressor to shrink.
std::string patternBytes(std::size_t n, unsigned seed);

// n bytes of pseudo-random data whose content depends on seed, so swapped
// data shows; no compressor shrinks it. The builder's byte-exact digests are of it.
std::string patterned(std::size_t n, unsigned seed);

} // namespace diskorra::test
