/*
 * Starts from a zeroed string and writes the header and certificate fields over it at fixed
 * offsets.
 */
#include "support/xbe_maker.hpp"

#include "support/bytes.hpp"

#include <algorithm>

namespace diskorra::test {

std::string makeXbe(const XbeFields& f) {
    constexpr std::size_t kCertificateBytes = 0xB0;
    constexpr std::size_t kNameUnits = 40;
    // The default offset gives 0x180 + 0xB0 = 0x230 bytes; a small one still gets the header's
    // 0x11C.
    std::string bytes(std::max<std::size_t>(0x11C, f.certificateOffset + kCertificateBytes), '\0');
    bytes.replace(0, 4, "XBEH");
    putLE(bytes, 0x104, f.baseAddress, 4);
    putLE(bytes, 0x118, f.baseAddress + f.certificateOffset, 4);
    std::size_t cert = f.certificateOffset;
    putLE(bytes, cert + 0x08, f.titleId, 4);
    // A name of 40 units or more fills all 80 bytes, leaving no NUL inside the field.
    for (std::size_t i = 0; i < std::min(kNameUnits, f.name.size()); ++i) {
        putLE(bytes, cert + 0x0C + 2 * i, f.name[i], 2);
    }
    putLE(bytes, cert + 0x9C, f.allowedMedia, 4);
    putLE(bytes, cert + 0xA0, f.gameRegion, 4);
    putLE(bytes, cert + 0xA8, f.discNumber, 4);
    putLE(bytes, cert + 0xAC, f.version, 4);
    return bytes;
}

} // namespace diskorra::test
