// Whether a run of bytes is all zeros: such runs become holes in files and
// are written as nothing in a container.
#pragma once

#include <cstddef>
#include <cstring>

namespace diskorra {

inline bool allZero(const unsigned char* data, std::size_t n) {
    // Each byte equals the one after it and the first is zero.
    return n == 0 || (data[0] == 0 && std::memcmp(data, data + 1, n - 1) == 0);
}

} // namespace diskorra
