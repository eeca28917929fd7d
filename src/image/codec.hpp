// Little-endian integers, counted text and padding on a stream, at its
// current position. Reads and writes that come up short throw ImageError
// naming the stream's file, so no field is ever silently half-read or half-written.
#pragma once

#include "image/stream.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace diskorra {

std::uint8_t readU8(Stream& s);
std::uint16_t readU16(Stream& s);
std::uint32_t readU32(Stream& s);
std::string readChars(Stream& s, std::size_t n);

void writeU8(Stream& s, std::uint32_t value);   // low byte
void writeU16(Stream& s, std::uint32_t value);  // low 2 bytes
void writeU32(Stream& s, std::uint32_t value);
void writeU32Pair(Stream& s, std::uint32_t low, std::uint32_t high);
void writeChars(Stream& s, std::string_view text);
void writeBytes(Stream& s, const void* data, std::size_t count);
// Writes fill until the position is a multiple of n; nothing when it already is.
void padTo(Stream& s, std::int64_t multiple, std::uint8_t fill);

// The reader's alignment after a name: moves forward to the next multiple of 4 without reading.
void skipAlign4(Stream& s);

} // namespace diskorra
