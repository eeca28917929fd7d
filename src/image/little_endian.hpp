// Little-endian integers in byte buffers: how every number of the image, its
// containers and the executable's certificate is stored.
#pragma once

#include <cstdint>

namespace diskorra {

// The number in the bytes (1 to 8) bytes at at, least significant first.
constexpr std::uint64_t loadLE(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes; i-- > 0;) value = (value << 8) | at[i];
    return value;
}

// Stores the low bytes (1 to 8) bytes of value at at, least significant first.
constexpr void storeLE(unsigned char* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

constexpr std::uint16_t loadLE16(const unsigned char* at) { return static_cast<std::uint16_t>(loadLE(at, 2)); }
constexpr std::uint32_t loadLE32(const unsigned char* at) { return static_cast<std::uint32_t>(loadLE(at, 4)); }
constexpr std::uint64_t loadLE64(const unsigned char* at) { return loadLE(at, 8); }

} // namespace diskorra
