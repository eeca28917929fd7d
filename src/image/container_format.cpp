// The container headers' field layout, in one place for readers and writers.
#include "image/container_format.hpp"

#include "image/little_endian.hpp"

#include <cstring>

namespace diskorra::format {
namespace {

// Byte offsets of the fields; the magic takes the first four bytes and the
// bytes after the last field are reserved (written as zeros).
namespace cci {
constexpr int kHeaderSize = 4;     // u32, 32
constexpr int kDecodedSize = 8;    // u64
constexpr int kIndexOffset = 16;   // u64
constexpr int kBlockSize = 24;     // u32, 2048
constexpr int kVersion = 28;       // u8, 1
constexpr int kIndexAlignment = 29; // u8, 2
} // namespace cci

namespace cso {
constexpr int kHeaderSize = 4;     // u32, 24
constexpr int kTotalSize = 8;      // u64
constexpr int kBlockSize = 16;     // u32, 2048
constexpr int kVersion = 20;       // u8, 2
constexpr int kIndexAlignment = 21; // u8, 2
} // namespace cso

} // namespace

void encodeCciHeader(const CciHeader& header, unsigned char (&out)[kCciHeaderSize]) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, kCciMagic, sizeof kCciMagic);
    storeLE(out + cci::kHeaderSize, header.headerSize, 4);
    storeLE(out + cci::kDecodedSize, header.decodedSize, 8);
    storeLE(out + cci::kIndexOffset, header.indexOffset, 8);
    storeLE(out + cci::kBlockSize, header.blockSize, 4);
    out[cci::kVersion] = header.version;
    out[cci::kIndexAlignment] = header.indexAlignment;
}

CciHeader decodeCciHeader(const unsigned char (&bytes)[kCciHeaderSize]) {
    return {loadLE32(bytes + cci::kHeaderSize), loadLE64(bytes + cci::kDecodedSize), loadLE64(bytes + cci::kIndexOffset),
            loadLE32(bytes + cci::kBlockSize), bytes[cci::kVersion], bytes[cci::kIndexAlignment]};
}

void encodeCsoHeader(const CsoHeader& header, unsigned char (&out)[kCsoHeaderSize]) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, kCsoMagic, sizeof kCsoMagic);
    storeLE(out + cso::kHeaderSize, header.headerSize, 4);
    storeLE(out + cso::kTotalSize, header.totalSize, 8);
    storeLE(out + cso::kBlockSize, header.blockSize, 4);
    out[cso::kVersion] = header.version;
    out[cso::kIndexAlignment] = header.indexAlignment;
}

CsoHeader decodeCsoHeader(const unsigned char (&bytes)[kCsoHeaderSize]) {
    return {loadLE32(bytes + cso::kHeaderSize), loadLE64(bytes + cso::kTotalSize), loadLE32(bytes + cso::kBlockSize),
            bytes[cso::kVersion], bytes[cso::kIndexAlignment]};
}

} // namespace diskorra::format
