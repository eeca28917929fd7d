// A test-only writer of the XEX2 bytes that hold an Xbox 360 title: the
// header, an optional header directory, the execution info and the security
// info's region code; the rest zero.
#pragma once

#include <cstdint>
#include <string>

namespace diskorra::test {

struct XexFields {
    std::uint32_t titleId = 0x4D5307E6;
    std::uint32_t mediaId = 0x1A2B3C4D;
    std::uint32_t version = 0x10012345;
    std::uint32_t baseVersion = 0x10000000;
    std::uint8_t discNumber = 1;
    std::uint8_t discCount = 1;
    std::uint32_t regions = 0x00FF00FF;
    std::uint32_t executionInfoAt = 0x100;  // file offset the directory names
    std::uint32_t securityInfoAt = 0x200;   // file offset the header names
    bool withExecutionInfo = true;          // false: the directory lacks its entry
};

// Bytes up to the end of the last field written.
std::string makeXex(const XexFields& fields = {});

} // namespace diskorra::test
