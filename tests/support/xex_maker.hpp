// A test-only writer of the XEX2 bytes that hold an Xbox 360 title: the
// header, an optional header directory, the execution info and the security
// info's region code; the rest zero.
#pragma once

#include "image/xex_title.hpp"

#include <cstdint>
#include <string>

namespace diskorra::test {

struct XexFields {
    // Title ID, media ID, version, base version, disc N of M, regions.
    XexTitle title{0x4D5307E6, 0x1A2B3C4D, 0x10012345, 0x10000000, 1, 1, 0x00FF00FF};
    std::uint32_t executionInfoAt = 0x100;  // file offset the directory names
    std::uint32_t securityInfoAt = 0x200;   // file offset the header names
    bool withExecutionInfo = true;          // false: the directory lacks its entry
};

// Bytes up to the end of the last field written.
std::string makeXex(const XexFields& fields = {});

} // namespace diskorra::test
