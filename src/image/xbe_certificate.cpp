#include "image/xbe_certificate.hpp"

#include <cstdio>

namespace diskorra {
namespace {

std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Exactly n bytes at offset, or nullopt when the file does not hold them all.
std::optional<std::string> readExactly(std::uint64_t fileSize, const XbeReader& read, std::uint64_t offset,
                                       std::size_t n) {
    if (offset > fileSize || fileSize - offset < n) return std::nullopt;
    std::string bytes(n, '\0');
    if (read(offset, bytes.data(), n) != n) return std::nullopt;
    return bytes;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string utf16leToUtf8(std::string_view bytes) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    std::string out;
    std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = unit(i);
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::optional<XbeTitle> readXbeTitle(std::uint64_t fileSize, const XbeReader& read) {
    std::optional<std::string> header = readExactly(fileSize, read, 0, xbe::kHeaderBytes);
    if (!header || header->compare(0, xbe::kMagic.size(), xbe::kMagic) != 0) return std::nullopt;
    std::uint32_t base = u32At(*header, xbe::kBaseAddress);
    std::uint32_t address = u32At(*header, xbe::kCertificateAddress);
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

std::optional<XbeTitle> parseXbeTitle(std::string_view file) {
    return readXbeTitle(file.size(), [file](std::uint64_t offset, void* buffer, std::size_t n) {
        std::string_view part = file.substr(offset, n);
        part.copy(static_cast<char*>(buffer), part.size());
        return part.size();
    });
}

std::string titleIdHex(std::uint32_t titleId) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(titleId));
    return text;
}

std::string titleIdPublisherForm(std::uint32_t titleId) {
    auto letter = [](std::uint32_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?'; };
    char number[8];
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
