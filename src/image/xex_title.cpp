/*
 * Reads an Xbox 360 executable's title facts and formats its version and regions. readXexTitle
 * goes from the header to the directory, searches that for the execution info, and finds the
 * regions separately through the security info; both must be found before a title is filled in.
 * Its reads go through readExactly, and parseXexTitle supplies a memory reader for the same path.
 */
#include "image/xex_title.hpp"

#include <cstdio>

namespace diskorra {
namespace {

std::uint32_t be32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // The cast keeps bytes of 0x80 and above from being sign-extended over the bits already
    // gathered.
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

std::optional<XexTitle> readXexTitle(std::uint64_t fileSize, const XbeReader& read) {
    const std::optional<std::string> header = readExactly(fileSize, read, 0, xex::kHeaderBytes);
    if (!header || header->compare(0, xex::kMagic.size(), xex::kMagic) != 0) return std::nullopt;
    const std::uint32_t count = be32At(*header, xex::kHeaderCount);
    // Bounds the allocation below before the count is used: 4096 entries of 8 bytes are at most 32
    // KiB.
    if (count > xex::kMaxHeaderCount) return std::nullopt;
    const std::optional<std::string> directory =
        readExactly(fileSize, read, xex::kHeaderBytes, count * xex::kDirectoryEntry);
    if (!directory) return std::nullopt;
    std::optional<std::string> info;
    // The search stops at the first info read in full; an entry with the right key whose data lies
    // outside the file does not end it.
    for (std::size_t at = 0; at < directory->size() && !info; at += xex::kDirectoryEntry)
        if (be32At(*directory, at) == xex::kExecutionInfoKey)
            info = readExactly(fileSize, read, be32At(*directory, at + 4), xex::kExecutionInfoBytes);
    // Widened to 64 bits before adding, so an offset near 4 GiB cannot wrap back into the file.
    const std::optional<std::string> region =
        readExactly(fileSize, read, std::uint64_t(be32At(*header, xex::kSecurityInfo)) + xex::kRegionCode, 4);
    if (!info || !region) return std::nullopt;

    XexTitle title;
    title.mediaId = be32At(*info, xex::kMediaId);
    title.version = be32At(*info, xex::kVersion);
    title.baseVersion = be32At(*info, xex::kBaseVersion);
    title.titleId = be32At(*info, xex::kTitleId);
    title.discNumber = static_cast<std::uint8_t>((*info)[xex::kDiscNumber]);
    title.discCount = static_cast<std::uint8_t>((*info)[xex::kDiscCount]);
    title.regions = be32At(*region, 0);
    return title;
}

std::optional<XexTitle> parseXexTitle(std::string_view file) { return readXexTitle(file.size(), memoryReader(file)); }

std::string xexVersionText(std::uint32_t version) {
    char text[24];
    // For example, 0x1004D205 splits into 1, 0, 0x04D2 and 5, giving "1.0.1234.5".
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(version >> 28), unsigned((version >> 24) & 0xF),
                  unsigned((version >> 8) & 0xFFFF), unsigned(version & 0xFF));
    return text;
}

std::vector<std::string> xexRegionNames(std::uint32_t regions) {
    // Tested first, as the loop below would otherwise list all the groups one by one.
    if (regions == 0xFFFFFFFF) return {"all regions"};
    // The groups of XEX2_Region_Code_e (rom-properties, xbox360_xex_structs.h).
    static constexpr struct {
        std::uint32_t bits;
        const char* name;
    } kGroups[] = {
        {0x000000FF, "NTSC-U"},
        {0x00000100, "NTSC-J (Japan)"},
        {0x00000200, "NTSC-J (China)"},
        {0x0000FC00, "NTSC-J (other)"},
        {0x00010000, "PAL (Australia, New Zealand)"},
        {0x00FE0000, "PAL (other)"},
        {0xFF000000, "other"},
    };
    std::vector<std::string> names;
    // One bit is enough to name a group, and several bits in it name it once: 0x00000103 gives
    // "NTSC-U" and "NTSC-J (Japan)". The masks cover all 32 bits, so only 0 yields an empty list.
    for (const auto& group : kGroups)
        if (regions & group.bits) names.emplace_back(group.name);
    return names;
}

} // namespace diskorra
