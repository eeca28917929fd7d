/*
 * Reads an Xbox executable's title facts through a caller's read function and formats IDs and
 * regions as text. readXbeTitle fetches the header, turns the certificate's memory address into a
 * file offset and decodes the fields from one block; parseXbeTitle runs the same path over memory.
 * readExactly is the gate for both reads, so decoding starts only once a block is complete.
 */
#include "image/xbe_certificate.hpp"

#include "image/little_endian.hpp"
#include "image/utf8.hpp"

#include <cstdio>

namespace diskorra {
namespace {

std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    return loadLE32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

} // namespace

std::optional<std::string> readExactly(std::uint64_t fileSize, const XbeReader& read, std::uint64_t offset,
                                       std::size_t n) {
    // The first test keeps the unsigned subtraction from wrapping, and subtracting avoids an
    // overflow that offset + n could have. With 100 bytes, an offset of 90 leaves 10, so a request
    // for 20 fails.
    if (offset > fileSize || fileSize - offset < n) return std::nullopt;
    std::string bytes(n, '\0');
    if (read(offset, bytes.data(), n) != n) return std::nullopt;
    return bytes;
}

std::optional<XbeTitle> readXbeTitle(std::uint64_t fileSize, const XbeReader& read) {
    std::optional<std::string> header = readExactly(fileSize, read, 0, xbe::kHeaderBytes);
    if (!header || header->compare(0, xbe::kMagic.size(), xbe::kMagic) != 0) return std::nullopt;
    std::uint32_t base = u32At(*header, xbe::kBaseAddress);
    std::uint32_t address = u32At(*header, xbe::kCertificateAddress);
    // Without this the unsigned difference would wrap to a huge offset. A base of 0x10000 and an
    // address of 0x10178 give file offset 0x178.
    if (address < base) return std::nullopt;
    std::optional<std::string> cert = readExactly(fileSize, read, address - base, xbe::kCertificateBytes);
    if (!cert) return std::nullopt;

    XbeTitle title;
    title.name = utf16leToUtf8(std::string_view(*cert).substr(xbe::kTitleName, 2 * xbe::kTitleNameUnits));
    title.titleId = u32At(*cert, xbe::kTitleId);
    title.allowedMedia = u32At(*cert, xbe::kAllowedMedia);
    title.gameRegion = u32At(*cert, xbe::kGameRegion);
    title.discNumber = u32At(*cert, xbe::kDiscNumber);
    title.version = u32At(*cert, xbe::kVersion);
    return title;
}

// The reader captures the view, not the bytes, so the memory must outlive it. substr shortens a
// read at the end but throws for an offset past it, which readExactly rules out beforehand.
XbeReader memoryReader(std::string_view file) {
    return [file](std::uint64_t offset, void* buffer, std::size_t n) {
        std::string_view part = file.substr(offset, n);
        part.copy(static_cast<char*>(buffer), part.size());
        return part.size();
    };
}

std::optional<XbeTitle> parseXbeTitle(std::string_view file) { return readXbeTitle(file.size(), memoryReader(file)); }

std::string titleIdHex(std::uint32_t titleId) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(titleId));
    return text;
}

std::string titleIdPublisherForm(std::uint32_t titleId) {
    auto letter = [](std::uint32_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?'; };
    char number[8];
    // Three digits are a minimum, not a limit: 0x4D53FFFF gives "MS-65535", which still fits the
    // buffer.
    std::snprintf(number, sizeof number, "%03u", static_cast<unsigned>(titleId & 0xFFFF));
    return std::string{letter(titleId >> 24), letter((titleId >> 16) & 0xFF), '-'} + number;
}

std::vector<std::string> regionNames(std::uint32_t gameRegion) {
    static constexpr struct {
        std::uint32_t bit;
        const char* name;
    } kNamed[] = {
        {xbe::kRegionNorthAmerica, "North America"},
        {xbe::kRegionJapan, "Japan"},
        {xbe::kRegionRestOfWorld, "rest of the world"},
        {xbe::kRegionManufacturing, "manufacturing"},
    };
    std::vector<std::string> names;
    // The loop ends when the shift pushes the top bit out and leaves 0. A value of 0x80000005
    // yields North America, rest of the world and manufacturing, in that order.
    for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(gameRegion & bit)) continue;
        const char* name = nullptr;
        for (const auto& named : kNamed)
            if (named.bit == bit) name = named.name;
        names.push_back(name ? std::string(name) : "0x" + titleIdHex(bit));
    }
    return names;
}

} // namespace diskorra
