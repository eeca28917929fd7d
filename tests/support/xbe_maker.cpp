#include "support/xbe_maker.hpp"

#include <algorithm>

namespace diskorra::test {
namespace {

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string makeXbe(const XbeFields& f) {
    constexpr std::size_t kCertificateBytes = 0xB0;
    constexpr std::size_t kNameUnits = 40;
    std::string bytes(std::max<std::size_t>(0x11C, f.certificateOffset + kCertificateBytes), '\0');
    bytes.replace(0, 4, "XBEH");
    putU32(bytes, 0x104, f.baseAddress);
    putU32(bytes, 0x118, f.baseAddress + f.certificateOffset);
    std::size_t cert = f.certificateOffset;
    putU32(bytes, cert + 0x08, f.titleId);
    for (std::size_t i = 0; i < std::min(kNameUnits, f.name.size()); ++i) {
        bytes[cert + 0x0C + 2 * i] = static_cast<char>(f.name[i] & 0xFF);
        bytes[cert + 0x0C + 2 * i + 1] = static_cast<char>(f.name[i] >> 8);
    }
    putU32(bytes, cert + 0x9C, f.allowedMedia);
    putU32(bytes, cert + 0xA0, f.gameRegion);
    putU32(bytes, cert + 0xA8, f.discNumber);
    putU32(bytes, cert + 0xAC, f.version);
    return bytes;
}

} // namespace diskorra::test
