// The title facts of an Xbox executable (XBE): its header names a certificate
// holding the title's name, ID, regions, disc number and version. Parsing is
// pure byte work with every field checked against the file's size, so a short
// or garbled file gives no title rather than a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diskorra {

namespace xbe {
inline constexpr std::string_view kMagic = "XBEH";
inline constexpr std::size_t kBaseAddress = 0x104;        // u32
inline constexpr std::size_t kCertificateAddress = 0x118; // u32, in memory: minus the base gives the file offset
inline constexpr std::size_t kHeaderBytes = 0x11C;        // the header fields read

// Certificate fields, from the certificate's start.
inline constexpr std::size_t kTitleId = 0x08;      // u32
inline constexpr std::size_t kTitleName = 0x0C;    // 40 UTF-16LE code units, NUL-padded
inline constexpr std::size_t kTitleNameUnits = 40;
inline constexpr std::size_t kAllowedMedia = 0x9C; // u32
inline constexpr std::size_t kGameRegion = 0xA0;   // u32
inline constexpr std::size_t kDiscNumber = 0xA8;   // u32
inline constexpr std::size_t kVersion = 0xAC;      // u32
inline constexpr std::size_t kCertificateBytes = 0xB0; // the certificate fields read

inline constexpr std::uint32_t kRegionNorthAmerica = 0x1;
inline constexpr std::uint32_t kRegionJapan = 0x2;
inline constexpr std::uint32_t kRegionRestOfWorld = 0x4;
inline constexpr std::uint32_t kRegionManufacturing = 0x80000000;
} // namespace xbe

struct XbeTitle {
    std::string name;           // UTF-8, up to the first NUL
    std::uint32_t titleId = 0;
    std::uint32_t allowedMedia = 0;
    std::uint32_t gameRegion = 0;
    std::uint32_t discNumber = 0;
    std::uint32_t version = 0;
};

// Reads up to n bytes at offset of the file into buffer and returns how many it read.
using XbeReader = std::function<std::size_t(std::uint64_t offset, void* buffer, std::size_t n)>;

// Exactly n bytes at offset of a file of fileSize bytes, or nullopt when it
// does not hold them all or read gives fewer (an XBE's or an XEX's fields).
std::optional<std::string> readExactly(std::uint64_t fileSize, const XbeReader& read, std::uint64_t offset,
                                       std::size_t n);

// A reader of a file held in memory (for the parse functions).
XbeReader memoryReader(std::string_view file);

// The certificate of an XBE of fileSize bytes; nullopt when the file is not an
// XBE, is cut short, or names a certificate outside itself.
std::optional<XbeTitle> readXbeTitle(std::uint64_t fileSize, const XbeReader& read);
// The same over bytes in memory.
std::optional<XbeTitle> parseXbeTitle(std::string_view file);

// The title ID as 8 upper-case hex digits, e.g. "4D530004".
std::string titleIdHex(std::uint32_t titleId);
// The publisher form: the two high bytes as letters, then the low 16 bits as
// three decimal digits, e.g. "MS-004". A byte that is no printable ASCII shows as '?'.
std::string titleIdPublisherForm(std::uint32_t titleId);
// Names of the region bits set, in bit order; bits with no name as "0x........".
std::vector<std::string> regionNames(std::uint32_t gameRegion);

} // namespace diskorra
