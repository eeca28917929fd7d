// Fixed places and field layouts of an Xbox DVD file-system (XDVDFS) image,
// plus the ISO 9660 descriptors that a built image carries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace diskorra::format {

inline constexpr std::int64_t kSectorSize = 2048;
inline constexpr std::int64_t kCopyChunk = 16384;        // unit of copying and of progress
inline constexpr std::int64_t kProgressEveryChunks = 20; // the bar moves once per 20 chunks
inline constexpr std::int64_t kImageSizeMultiple = 65536;

// Sector numbers and sizes are u32 fields: the largest file an entry can record,
// and the last sector a field can name.
inline constexpr std::int64_t kMaxFileSize = 0xFFFFFFFF;
inline constexpr std::int64_t kMaxSector = 0xFFFFFFFF;

// Byte offset of a sector, always in 64 bits so images past 2 GiB work.
constexpr std::int64_t sectorOffset(std::uint32_t sector) { return std::int64_t(sector) * kSectorSize; }

// Xbox volume descriptor at sector 32.
inline constexpr std::string_view kMagic = "MICROSOFT*XBOX*MEDIA";
inline constexpr std::int64_t kMagicSize = 20;
inline constexpr std::int64_t kVolumeDescriptorOffset = 0x10000;
inline constexpr std::int64_t kVdRootSector = 20;    // u32
inline constexpr std::int64_t kVdRootSize = 24;      // u32, bytes
inline constexpr std::int64_t kVdFileTime = 28;      // u64 FILETIME, low u32 then high u32
inline constexpr std::int64_t kVdTrailingMagic = 0x7EC;

// Partitions of a full-disc image (video partition first) that hold the game
// file system; the magic then sits kVolumeDescriptorOffset bytes into one of them.
inline constexpr std::int64_t kGamePartitionOffsets[] = {0x18300000, 0xFD90000, 0x2080000, 0x89D80000};

// Header area of a built image: sectors 0..263, zeros but for the ISO and Xbox
// volume descriptors, written in 33 blocks of kCopyChunk bytes; the root table follows.
inline constexpr std::int64_t kHeaderBlocks = 33;
inline constexpr std::uint32_t kRootTableSector = 264;

// Directory-table entry record. Links are in 4-byte units from the table's start.
inline constexpr std::int64_t kEntryLeftOffset = 0;    // u16
inline constexpr std::int64_t kEntryRightOffset = 2;   // u16
inline constexpr std::int64_t kEntryStartSector = 4;   // u32
inline constexpr std::int64_t kEntrySize = 8;          // u32
inline constexpr std::int64_t kEntryAttributes = 12;   // u8
inline constexpr std::int64_t kEntryNameLength = 13;   // u8
inline constexpr std::int64_t kEntryName = 14;         // name bytes, no terminator
inline constexpr std::int64_t kEntryAlignment = 4;
inline constexpr std::uint16_t kNoLink = 0xFFFF;       // fill read as an entry
inline constexpr std::int64_t kMaxLinkReach = 0xFFFF * 4; // farthest entry a u16 link can name
inline constexpr std::uint8_t kTableFill = 0xFF;
// Deepest directory below the root that is built or extracted; keeps a hostile
// image from nesting without end, and the builder from making what cannot be read back.
inline constexpr std::size_t kMaxDirectoryDepth = 128;
inline constexpr std::uint8_t kDataFill = 0x00;

// Attribute byte (Windows bit values).
inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kAttrNormal = 0x80;

// ISO 9660 descriptors of a built image.
inline constexpr std::int64_t kIsoPvdOffset = 0x8000;
inline constexpr std::int64_t kIsoTerminatorOffset = 0x8800;
inline constexpr unsigned char kIsoPvdHeader[7] = {0x01, 'C', 'D', '0', '0', '1', 0x01};
inline constexpr unsigned char kIsoTerminatorHeader[7] = {0xFF, 'C', 'D', '0', '0', '1', 0x01};
inline constexpr std::int64_t kIsoVolumeSpaceLE = 0x50;
inline constexpr std::int64_t kIsoVolumeSpaceBE = 0x54;
inline constexpr std::int64_t kIsoSetAndBlockSize = 0x78;
inline constexpr unsigned char kIsoSetAndBlockSizeBytes[11] = {0x01, 0x00, 0x00, 0x01, 0x01, 0x00,
                                                               0x00, 0x01, 0x00, 0x08, 0x08};
inline constexpr std::int64_t kIsoIdentifiers = 0xBE;
inline constexpr std::int64_t kIsoIdentifiersLength = 623;  // spaces
inline constexpr std::int64_t kIsoDates = 0x32D;            // four 17-byte dates
inline constexpr int kIsoDateCount = 4;
inline constexpr std::int64_t kIsoFileStructureVersion = 0x371;

} // namespace diskorra::format
