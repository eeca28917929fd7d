// The title facts of an Xbox 360 executable (XEX2): its header's optional
// header directory names the execution info (title ID, media ID, version,
// base version, disc number and count), and its security info holds the
// regions. None of it is encrypted. As for an XBE, every field is read within
// the file, so a short or garbled file gives no title rather than a failure.
//
// Layouts, big-endian throughout: xenia (xenia-project/xenia,
// src/xenia/kernel/util/xex2_info.h: XEX_HEADER_EXECUTION_INFO 0x00040006,
// xe_xex2_opt_header_t, xe_xex2_execution_info_t, the loader info's
// game_regions) and rom-properties (GerbilSoft/rom-properties,
// src/libromdata/Console/xbox360_xex_structs.h: XEX2_Header,
// XEX2_Execution_ID, XEX2_Security_Info with region_code at 0x178,
// XEX2_Region_Code_e), both after the Free60 wiki's XEX page.
#pragma once

#include "image/xbe_certificate.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskorra {

namespace xex {
inline constexpr std::string_view kMagic = "XEX2";
inline constexpr std::size_t kSecurityInfo = 0x10;  // u32: file offset of the security info
inline constexpr std::size_t kHeaderCount = 0x14;   // u32: entries of the optional header directory
inline constexpr std::size_t kHeaderBytes = 0x18;   // the directory follows
inline constexpr std::size_t kDirectoryEntry = 8;   // u32 key, u32 value (here: the data's file offset)
// The directory is read whole; real titles hold a few dozen entries.
inline constexpr std::uint32_t kMaxHeaderCount = 4096;

// Optional header key of the execution info; its low byte is its size in
// 32-bit words, so its value is a file offset.
inline constexpr std::uint32_t kExecutionInfoKey = 0x00040006;
inline constexpr std::size_t kMediaId = 0x00;      // u32
inline constexpr std::size_t kVersion = 0x04;      // u32: 4-bit major, 4-bit minor, 16-bit build, 8-bit qfe
inline constexpr std::size_t kBaseVersion = 0x08;  // u32, the same form
inline constexpr std::size_t kTitleId = 0x0C;      // u32
inline constexpr std::size_t kDiscNumber = 0x12;   // u8
inline constexpr std::size_t kDiscCount = 0x13;    // u8
inline constexpr std::size_t kExecutionInfoBytes = 0x18;

// The regions are no optional header but a field of the security info.
inline constexpr std::size_t kRegionCode = 0x178;  // u32, from the security info's start
} // namespace xex

struct XexTitle {
    std::uint32_t titleId = 0;
    std::uint32_t mediaId = 0;
    std::uint32_t version = 0;
    std::uint32_t baseVersion = 0;
    std::uint8_t discNumber = 0;
    std::uint8_t discCount = 0;
    std::uint32_t regions = 0;
};

// The title of an XEX2 of fileSize bytes; nullopt when the file is not an
// XEX2, is cut short, has no execution info, or names a place outside itself.
std::optional<XexTitle> readXexTitle(std::uint64_t fileSize, const XbeReader& read);
// The same over bytes in memory.
std::optional<XexTitle> parseXexTitle(std::string_view file);

// A version as major.minor.build.qfe, e.g. "1.0.1234.5".
std::string xexVersionText(std::uint32_t version);
// Names of the region groups set, NTSC-U first; 0xFFFFFFFF is "all regions".
std::vector<std::string> xexRegionNames(std::uint32_t regions);

} // namespace diskorra
