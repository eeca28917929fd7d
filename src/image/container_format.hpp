// Field layouts of the compressed containers images are kept in: CCI (an
// LZ4-compressed image with its index at the end) and CSO (the LZ4 dialect
// of CISO, index right after the header). All fields are little-endian.
#pragma once

#include "image/format.hpp"

#include <cstdint>

namespace diskorra::format {

inline constexpr std::uint32_t kContainerBlockSize = std::uint32_t(kSectorSize); // one record per sector
inline constexpr std::uint8_t kContainerIndexAlignment = 2; // index entries hold offset >> 2
inline constexpr std::uint32_t kIndexCompressed = 0x80000000;
inline constexpr std::uint32_t kIndexOffsetMask = 0x7FFFFFFF;
// The most a container is read as holding: twice the largest Xbox disc. It
// bounds the index a reader keeps in memory (32 MiB) whatever a header claims.
inline constexpr std::uint64_t kMaxContainerImageSize = std::uint64_t(16) << 30;

// CCI header, 32 bytes; block records follow it.
inline constexpr char kCciMagic[4] = {'C', 'C', 'I', 'M'};
inline constexpr std::uint32_t kCciHeaderSize = 32;
inline constexpr int kCciHeaderSizeField = 4;   // u32, 32
inline constexpr int kCciDecodedSize = 8;       // u64, bytes this file decodes to
inline constexpr int kCciIndexOffset = 16;      // u64
inline constexpr int kCciBlockSize = 24;        // u32, 2048
inline constexpr int kCciVersion = 28;          // u8, 1
inline constexpr int kCciIndexAlignment = 29;   // u8, 2
inline constexpr std::uint8_t kCciVersionNumber = 1;

// CSO header, 24 bytes; the index follows it, then the records.
inline constexpr char kCsoMagic[4] = {'C', 'I', 'S', 'O'};
inline constexpr std::uint32_t kCsoHeaderSize = 24;
inline constexpr int kCsoHeaderSizeField = 4;   // u32, 24
inline constexpr int kCsoTotalSize = 8;         // u64, bytes the whole image decodes to
inline constexpr int kCsoBlockSize = 16;        // u32, 2048
inline constexpr int kCsoVersion = 20;          // u8, 2
inline constexpr int kCsoIndexAlignment = 21;   // u8, 2
inline constexpr std::uint8_t kCsoVersionNumber = 2;
inline constexpr std::uint8_t kCisoDeflateVersion = 1;

} // namespace diskorra::format
