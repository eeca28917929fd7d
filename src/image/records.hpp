// The on-disk records of an image, each encoded and decoded here and nowhere
// else: the directory entry record, the Xbox volume descriptor, and the
// ISO 9660 primary descriptor and terminator that a built image carries.
// Field places are in image/format.hpp; all integers are little-endian except
// the big-endian copy of the ISO volume space size.
#pragma once

#include "image/format.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace diskorra {

using SectorBytes = std::array<unsigned char, format::kSectorSize>;

// One entry as read from a table; field names follow the trace labels.
struct tDIRENTRY {
    std::uint32_t LeftOffset = 0;
    std::uint32_t RightOffset = 0;
    std::uint32_t StartSector = 0;
    std::uint32_t FileSize = 0;
    std::uint8_t FileAttribute = 0;
    std::uint8_t FileNameLen = 0;
    std::string FileName; // bytes as stored (Windows-1252)
};

// Bytes before the name: links, start sector, size, attribute byte, name length.
inline constexpr std::size_t kEntryHeaderSize = std::size_t(format::kEntryName);

// The fields of the record whose first kEntryHeaderSize bytes are header;
// FileName is left empty (the name follows, FileNameLen bytes long).
tDIRENTRY decodeEntryHeader(const unsigned char* header);

// The whole record of e: its fields with FileNameLen set from FileName, the
// name, and fill up to a multiple of 4 bytes. Names longer than 255 bytes and
// links above 0xFFFF cannot be stored; the caller refuses them first.
std::string encodeEntry(const tDIRENTRY& e, std::uint8_t fill = format::kTableFill);

// Bytes the record of a name of nameLength bytes takes, its padding included.
constexpr std::int64_t entryRecordSize(std::size_t nameLength) {
    return (format::kEntryName + std::int64_t(nameLength) + format::kEntryAlignment - 1) / format::kEntryAlignment *
           format::kEntryAlignment;
}

// What the Xbox volume descriptor (sector 32 of the game partition) holds.
struct XboxVolumeDescriptor {
    std::uint32_t rootSector = 0;
    std::uint32_t rootSize = 0;
    std::uint64_t fileTime = 0; // Windows FILETIME, UTC
};

// The whole sector: magic, root table, time, zeros, the magic again at 0x7EC.
SectorBytes encodeXboxVolumeDescriptor(const XboxVolumeDescriptor& vd);

// Reads a descriptor from the bytes at its start (as many as the image had,
// up to a sector): nullopt unless the 20-byte magic is there exactly and the
// root table's fields follow. The time is 0 when the bytes end before it;
// nothing after it is looked at.
std::optional<XboxVolumeDescriptor> decodeXboxVolumeDescriptor(std::string_view bytes);

// The ISO 9660 primary volume descriptor as the builder writes it, for an
// image of volumeSpace sectors.
SectorBytes encodeIsoPrimaryDescriptor(std::uint32_t volumeSpace);
// The ISO 9660 volume descriptor set terminator.
SectorBytes encodeIsoTerminator();

} // namespace diskorra
