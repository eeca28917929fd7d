// The container headers' codec against headers other tools wrote (the first
// bytes of fixtures/peers/edge/fork.1.cci and stellar.1.cso): each decodes to
// the fields a reader checks and encodes back to the same bytes.
#include "image/container_format.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace diskorra::format {
namespace {

// Decodes a header, checks its fields, then encodes it into a second buffer that must match the
// first, so a field dropped or misplaced in either direction shows up. The text helper copies
// whole arrays, zero bytes included, into strings, because comparing the arrays themselves would
// compare their addresses.
template <std::size_t N>
std::string text(const unsigned char (&bytes)[N]) {
    return std::string(std::begin(bytes), std::end(bytes));
}

TEST(ContainerHeaders, APeerCciHeaderDecodesAndEncodesBack) {
    // Numbers are little-endian: 00 F8 09 from byte 8 gives 0x9F800, and 80 9C 01 from byte 16
    // gives 0x19C80.
    const unsigned char peer[kCciHeaderSize] = {'C',  'C',  'I',  'M',  0x20, 0,    0,    0,    0x00, 0xF8, 0x09,
                                                0,    0,    0,    0,    0,    0x80, 0x9C, 0x01, 0,    0,    0,
                                                0,    0,    0x00, 0x08, 0,    0,    1,    2,    0,    0};
    const CciHeader header = decodeCciHeader(peer);
    EXPECT_EQ(header.headerSize, kCciHeaderSize);
    EXPECT_EQ(header.decodedSize, 0x9F800u);
    EXPECT_EQ(header.indexOffset, 0x19C80u);
    EXPECT_EQ(header.blockSize, kContainerBlockSize);
    EXPECT_EQ(header.version, kCciVersionNumber);
    EXPECT_EQ(header.indexAlignment, kContainerIndexAlignment);
    // Left uninitialised, so the encoder itself has to write all the bytes, the closing zeros
    // included.
    unsigned char again[kCciHeaderSize];
    encodeCciHeader(header, again);
    EXPECT_EQ(text(again), text(peer));
}

TEST(ContainerHeaders, APeerCsoHeaderDecodesAndEncodesBack) {
    // The size at byte 8 reads 00 00 0A, which is 0xA0000, or 320 sectors of 2048 bytes.
    const unsigned char peer[kCsoHeaderSize] = {'C', 'I', 'S', 'O', 0x18, 0,    0, 0, 0x00, 0x00, 0x0A, 0,
                                                0,   0,   0,   0,   0x00, 0x08, 0, 0, 2,    2,    0,    0};
    const CsoHeader header = decodeCsoHeader(peer);
    EXPECT_EQ(header.headerSize, kCsoHeaderSize);
    EXPECT_EQ(header.totalSize, 0xA0000u);
    EXPECT_EQ(header.blockSize, kContainerBlockSize);
    EXPECT_EQ(header.version, kCsoVersionNumber);
    EXPECT_EQ(header.indexAlignment, kContainerIndexAlignment);
    unsigned char again[kCsoHeaderSize];
    encodeCsoHeader(header, again);
    EXPECT_EQ(text(again), text(peer));
}

} // namespace
} // namespace diskorra::format
