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
// bounds the checks a reader makes on opening whatever a header claims.
inline constexpr std::uint64_t kMaxContainerImageSize = std::uint64_t(16) << 30;

// CCI header, 32 bytes; block records follow it.
inline constexpr char kCciMagic[4] = {'C', 'C', 'I', 'M'};
inline constexpr std::uint32_t kCciHeaderSize = 32;
inline constexpr std::uint8_t kCciVersionNumber = 1;

struct CciHeader {
    std::uint32_t headerSize = kCciHeaderSize;
    std::uint64_t decodedSize = 0; // bytes this file decodes to
    std::uint64_t indexOffset = 0;
    std::uint32_t blockSize = kContainerBlockSize;
    std::uint8_t version = kCciVersionNumber;
    std::uint8_t indexAlignment = kContainerIndexAlignment;
};

// CSO header, 24 bytes; the index follows it, then the records.
inline constexpr char kCsoMagic[4] = {'C', 'I', 'S', 'O'};
inline constexpr std::uint32_t kCsoHeaderSize = 24;
inline constexpr std::uint8_t kCsoVersionNumber = 2;
inline constexpr std::uint8_t kCisoDeflateVersion = 1;
// Each part of a split CSO is padded to a multiple of this, as stellar's own
// splitter pads them (MakeMHz/stellar-cso, ciso.py).
inline constexpr std::int64_t kCsoPartMultiple = 0x400;

struct CsoHeader {
    std::uint32_t headerSize = kCsoHeaderSize;
    std::uint64_t totalSize = 0; // bytes the whole image decodes to
    std::uint32_t blockSize = kContainerBlockSize;
    std::uint8_t version = kCsoVersionNumber;
    std::uint8_t indexAlignment = kContainerIndexAlignment;
};

// The headers' bytes, magic included, and back; decoding reads the fields
// whatever the magic holds (the reader checks it and each field).
void encodeCciHeader(const CciHeader& header, unsigned char (&out)[kCciHeaderSize]);
CciHeader decodeCciHeader(const unsigned char (&bytes)[kCciHeaderSize]);
void encodeCsoHeader(const CsoHeader& header, unsigned char (&out)[kCsoHeaderSize]);
CsoHeader decodeCsoHeader(const unsigned char (&bytes)[kCsoHeaderSize]);

} // namespace diskorra::format
