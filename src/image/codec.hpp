// Moving bytes to and from a stream at its current position, exactly or not
// at all: a read or write that comes up short throws ImageError naming the
// stream's file. The records themselves are encoded in image/records.hpp.
#pragma once

#include "image/stream.hpp"

#include <cstddef>
#include <cstdint>

namespace diskorra {

// Reads exactly n bytes; "Unexpected end of file PATH at byte N" at the end of
// the file, "Cannot read file PATH at byte N: REASON" on a failing read.
void readBytes(Stream& s, void* buffer, std::size_t n);
// Writes exactly count bytes; "Cannot write to file PATH: REASON" otherwise.
void writeBytes(Stream& s, const void* data, std::size_t count);
// Writes fill until the position is a multiple of n; nothing when it already is.
void padTo(Stream& s, std::int64_t multiple, std::uint8_t fill);
// Gives a file whose last bytes a seek passed over (a hole, where the file
// system keeps them) its length: a last zero byte at length - 1, when it is
// shorter. Throws ImageError "Cannot seek in file PATH", or "Cannot write to
// file PATH" with the host's reason, when that fails.
void endAt(Stream& s, std::int64_t length);

} // namespace diskorra
