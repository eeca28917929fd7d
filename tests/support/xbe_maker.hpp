// A test-only writer of the XBE bytes that hold a title: header fields and one certificate.
#pragma once

#include <cstdint>
#include <string>

namespace diskorra::test {

struct XbeFields {
    std::uint32_t baseAddress = 0x10000;
    std::uint32_t certificateOffset = 0x180; // in the file; the header records base + this
    std::u16string name = u"Test Title";     // padded with NULs to 40 units, or cut there
    std::uint32_t titleId = 0x4D530004;
    std::uint32_t allowedMedia = 0x2;
    std::uint32_t gameRegion = 0x1;
    std::uint32_t discNumber = 1;
    std::uint32_t version = 0x100;
};

// An XBE of exactly the header and the certificate's fields, the rest zero.
std::string makeXbe(const XbeFields& fields = {});

} // namespace diskorra::test
