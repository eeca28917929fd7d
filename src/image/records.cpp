/*
 * Converts between the structs and their on-disk bytes, one field at a time at the offsets in
 * format, so struct padding never reaches the disk. The sector encoders start from a zeroed
 * sector, so whatever they do not write stays zero. Entries are asymmetric: decoding covers only
 * the fixed header, encoding produces the whole padded record.
 */
#include "image/records.hpp"

#include "image/little_endian.hpp"

#include <algorithm>
#include <cstring>

namespace diskorra {
namespace {

namespace fmt = format;

// Highest byte first: the shifts are 24, 16, 8 and 0, so 0x00012345 is stored as 00 01 23 45.
void putBE(unsigned char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * (3 - i)));
}

} // namespace

tDIRENTRY decodeEntryHeader(const unsigned char* h) {
    tDIRENTRY e;
    e.LeftOffset = std::uint32_t(loadLE(h + fmt::kEntryLeftOffset, 2));
    e.RightOffset = std::uint32_t(loadLE(h + fmt::kEntryRightOffset, 2));
    e.StartSector = std::uint32_t(loadLE(h + fmt::kEntryStartSector, 4));
    e.FileSize = std::uint32_t(loadLE(h + fmt::kEntrySize, 4));
    e.FileAttribute = h[fmt::kEntryAttributes];
    e.FileNameLen = h[fmt::kEntryNameLength];
    return e;
}

std::string encodeEntry(const tDIRENTRY& e, std::uint8_t fill) {
    // Filling the whole record first leaves the padding in place once the fields and name are
    // written over it. A 5-byte name after the 14 header bytes makes 19, rounded up to 20, so one
    // fill byte remains.
    std::string record(std::size_t(entryRecordSize(e.FileName.size())), char(fill));
    auto* r = reinterpret_cast<unsigned char*>(record.data());
    storeLE(r + fmt::kEntryLeftOffset, e.LeftOffset, 2);
    storeLE(r + fmt::kEntryRightOffset, e.RightOffset, 2);
    storeLE(r + fmt::kEntryStartSector, e.StartSector, 4);
    storeLE(r + fmt::kEntrySize, e.FileSize, 4);
    r[fmt::kEntryAttributes] = e.FileAttribute;
    // The length comes from FileName, and e.FileNameLen is ignored. The cast keeps the low 8 bits:
    // 256 would be stored as 0, hence the caller's limit of 255.
    r[fmt::kEntryNameLength] = static_cast<unsigned char>(e.FileName.size());
    std::memcpy(r + fmt::kEntryName, e.FileName.data(), e.FileName.size());
    return record;
}

SectorBytes encodeXboxVolumeDescriptor(const XboxVolumeDescriptor& vd) {
    SectorBytes s{};
    std::memcpy(s.data(), fmt::kMagic.data(), fmt::kMagicSize);
    storeLE(s.data() + fmt::kVdRootSector, vd.rootSector, 4);
    storeLE(s.data() + fmt::kVdRootSize, vd.rootSize, 4);
    storeLE(s.data() + fmt::kVdFileTime, vd.fileTime, 8);
    std::memcpy(s.data() + fmt::kVdTrailingMagic, fmt::kMagic.data(), fmt::kMagicSize);
    return s;
}

std::optional<XboxVolumeDescriptor> decodeXboxVolumeDescriptor(std::string_view bytes) {
    // The length test comes first because it is what keeps the root table loads below inside
    // bytes.
    if (bytes.size() < std::size_t(fmt::kVdFileTime) || bytes.substr(0, fmt::kMagic.size()) != fmt::kMagic)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    XboxVolumeDescriptor vd;
    vd.rootSector = std::uint32_t(loadLE(b + fmt::kVdRootSector, 4));
    vd.rootSize = std::uint32_t(loadLE(b + fmt::kVdRootSize, 4));
    // A time cut short, with 1 to 7 of its 8 bytes present, counts as absent.
    if (bytes.size() >= std::size_t(fmt::kVdFileTime + 8)) vd.fileTime = loadLE(b + fmt::kVdFileTime, 8);
    return vd;
}

SectorBytes encodeIsoPrimaryDescriptor(std::uint32_t volumeSpace) {
    SectorBytes s{};
    std::memcpy(s.data(), fmt::kIsoPvdHeader, sizeof fmt::kIsoPvdHeader);
    storeLE(s.data() + fmt::kIsoVolumeSpaceLE, volumeSpace, 4);
    // ISO 9660 keeps this number in both byte orders, so the two copies must change together.
    putBE(s.data() + fmt::kIsoVolumeSpaceBE, volumeSpace);
    std::memcpy(s.data() + fmt::kIsoSetAndBlockSize, fmt::kIsoSetAndBlockSizeBytes, sizeof fmt::kIsoSetAndBlockSizeBytes);
    std::fill_n(s.data() + fmt::kIsoIdentifiers, fmt::kIsoIdentifiersLength, ' ');
    // Each date takes 17 bytes; the last, its time zone offset, is already zero. ISO 9660 reads
    // such a date as not specified.
    for (int i = 0; i < fmt::kIsoDateCount; ++i)
        std::fill_n(s.data() + fmt::kIsoDates + 17 * i, 16, '0'); // sixteen "0", then the zero byte
    s[fmt::kIsoFileStructureVersion] = 1;
    return s;
}

SectorBytes encodeIsoTerminator() {
    SectorBytes s{};
    std::memcpy(s.data(), fmt::kIsoTerminatorHeader, sizeof fmt::kIsoTerminatorHeader);
    return s;
}

} // namespace diskorra
