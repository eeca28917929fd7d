/*
 * Builds the bytes field by field, most significant byte first, in a string that grows to reach
 * each offset, so gaps read as zero. The directory starts at 0x18 with 8 bytes per entry, and the
 * count at 0x14 has to match the entries written. With all three it ends at 0x30, so
 * executionInfoAt and securityInfoAt must lie at or past that.
 */
#include "support/xex_maker.hpp"

#include <algorithm>

namespace diskorra::test {
namespace {

void putBE32(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
}

} // namespace

std::string makeXex(const XexFields& f) {
    std::string bytes = "XEX2";
    putBE32(bytes, 0x04, 0x00000001); // a title module
    putBE32(bytes, 0x10, f.securityInfoAt);
    // Two directory entries around the execution info's: another key with a value inline.
    putBE32(bytes, 0x14, f.withExecutionInfo ? 3 : 2);
    std::size_t at = 0x18;
    putBE32(bytes, at, 0x00030000); // system flags, held in the value itself
    putBE32(bytes, at + 4, 0x400);
    at += 8;
    if (f.withExecutionInfo) {
        putBE32(bytes, at, 0x00040006);
        putBE32(bytes, at + 4, f.executionInfoAt);
        at += 8;
    }
    putBE32(bytes, at, 0x00010100); // entry point
    putBE32(bytes, at + 4, 0x82000000);
    if (f.withExecutionInfo) {
        const std::size_t e = f.executionInfoAt;
        putBE32(bytes, e + 0x00, f.title.mediaId);
        putBE32(bytes, e + 0x04, f.title.version);
        putBE32(bytes, e + 0x08, f.title.baseVersion);
        putBE32(bytes, e + 0x0C, f.title.titleId);
        // Comes before the two disc bytes: it makes room for them, and would zero them if it ran
        // later.
        putBE32(bytes, e + 0x10, 0);
        bytes[e + 0x12] = static_cast<char>(f.title.discNumber);
        bytes[e + 0x13] = static_cast<char>(f.title.discCount);
        putBE32(bytes, e + 0x14, 0);
    }
    // By default this ends the string at 0x200 + 0x178 + 4 = 0x37C bytes.
    putBE32(bytes, std::size_t(f.securityInfoAt) + 0x178, f.title.regions);
    return bytes;
}

} // namespace diskorra::test
