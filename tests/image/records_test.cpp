// The record codec against the format's byte tables: entry records (sizes,
// padding, field order), the Xbox volume descriptor both ways, and the ISO 9660
// descriptors a built image carries.
#include "image/format.hpp"
#include "image/records.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

using namespace std::string_literals;

// The length is passed along, since the sectors hold zero bytes that would otherwise end the
// string early.
std::string bytesOf(const SectorBytes& s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

tDIRENTRY entry(std::uint32_t left, std::uint32_t right, std::uint32_t sector, std::uint32_t size, std::uint8_t attr,
                std::string name) {
    tDIRENTRY e;
    e.LeftOffset = left;
    e.RightOffset = right;
    e.StartSector = sector;
    e.FileSize = size;
    e.FileAttribute = attr;
    // Taken before the move below leaves name unspecified; the cast keeps 8 bits, so a name has to
    // stay within 255 bytes.
    e.FileNameLen = std::uint8_t(name.size());
    e.FileName = std::move(name);
    return e;
}

TEST(EntryRecord, EncodesFieldsNameAndPadding) {
    struct Case {
        const char* what;
        tDIRENTRY e;
        std::uint8_t fill;
        std::string bytes;
    };
    // A record is 14 bytes plus the name, rounded up to 4: five name bytes make 19, so one fill
    // byte brings it to 20. The s suffix keeps embedded zeros, and splitting "\x02" from "ab"
    // stops the escape from taking the letters as hex digits.
    const Case cases[] = {
        {"empty name: 14 bytes and 2 of padding", entry(0, 0, 0, 0, 0x10, ""), 0xFF,
         std::string(12, '\0') + "\x10\x00\xFF\xFF"s},
        {"two-byte name needs no padding", entry(1, 2, 3, 4, 0x21, "ab"), 0xFF,
         "\x01\x00\x02\x00\x03\x00\x00\x00\x04\x00\x00\x00\x21\x02" "ab"s},
        {"fields are little-endian", entry(0xBEEF, 0x1234, 0x89ABCDEF, 0xFFFFFFFE, 0x01, "x"), 0x00,
         "\xEF\xBE\x34\x12\xEF\xCD\xAB\x89\xFE\xFF\xFF\xFF\x01\x01x\x00"s},
        {"name bytes are kept as they are", entry(0, 0, 0, 0, 0x20, "D\xE9j\xE0!"), 0xFF,
         std::string(12, '\0') + "\x20\x05" "D\xE9j\xE0!\xFF"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encodeEntry(c.e, c.fill), c.bytes);
        EXPECT_EQ(entryRecordSize(c.e.FileName.size()), std::int64_t(c.bytes.size()));
        // Decodes the expected bytes rather than the encoder's output, so matching mistakes in
        // both directions cannot cancel out.
        tDIRENTRY back = decodeEntryHeader(reinterpret_cast<const unsigned char*>(c.bytes.data()));
        EXPECT_EQ(back.LeftOffset, c.e.LeftOffset);
        EXPECT_EQ(back.RightOffset, c.e.RightOffset);
        EXPECT_EQ(back.StartSector, c.e.StartSector);
        EXPECT_EQ(back.FileSize, c.e.FileSize);
        EXPECT_EQ(back.FileAttribute, c.e.FileAttribute);
        EXPECT_EQ(back.FileNameLen, c.e.FileName.size());
        EXPECT_EQ(c.bytes.substr(kEntryHeaderSize, c.e.FileName.size()), c.e.FileName);
    }
}

TEST(XboxVolumeDescriptor, EncodesTheWholeSector) {
    const SectorBytes s = encodeXboxVolumeDescriptor({264, 0x0A0B0C0D, 0x0102030405060708ull});
    // The root sector 264 is 0x108, stored low byte first as 08 01 00 00.
    std::string want = "MICROSOFT*XBOX*MEDIA" "\x08\x01\x00\x00" "\x0D\x0C\x0B\x0A" "\x08\x07\x06\x05\x04\x03\x02\x01"s;
    // The second magic starts at 0x7EC = 2028 and its 20 bytes end exactly at 2048.
    want += std::string(0x7EC - want.size(), '\0') + "MICROSOFT*XBOX*MEDIA";
    want += std::string(2048 - want.size(), '\0');
    EXPECT_EQ(bytesOf(s), want);
}

TEST(XboxVolumeDescriptor, DecodesWhatTheBytesHold) {
    const std::string sector = bytesOf(encodeXboxVolumeDescriptor({300, 4096, 0x01D9A1B2C3D4E5F6ull}));
    struct Case {
        const char* what;
        std::string bytes;
        bool found;
        std::uint64_t fileTime;
    };
    // The magic takes 20 bytes, the two root fields 8 and the time 8. A cut at 36 therefore keeps
    // everything, one at 30 keeps the root but reads the time as 0, and one at 27 loses the last
    // byte of the root size.
    const Case cases[] = {
        {"whole sector", sector, true, 0x01D9A1B2C3D4E5F6ull},
        {"up to the time", sector.substr(0, 36), true, 0x01D9A1B2C3D4E5F6ull},
        {"ends before the time", sector.substr(0, 30), true, 0},
        {"ends inside the root fields", sector.substr(0, 27), false, 0},
        {"magic in lower case", "microsoft*xbox*media" + sector.substr(20), false, 0},
        {"nothing", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<XboxVolumeDescriptor> vd = decodeXboxVolumeDescriptor(c.bytes);
        ASSERT_EQ(vd.has_value(), c.found);
        // Cases that rightly found nothing stop here, before the empty optional is dereferenced.
        if (!vd) continue;
        EXPECT_EQ(vd->rootSector, 300u);
        EXPECT_EQ(vd->rootSize, 4096u);
        EXPECT_EQ(vd->fileTime, c.fileTime);
    }
}

TEST(IsoDescriptors, PrimaryDescriptorHoldsTheVolumeSpaceAndFixedFields) {
    const std::string s = bytesOf(encodeIsoPrimaryDescriptor(288));
    std::string want(2048, '\0');
    want.replace(0, 7, "\x01" "CD001" "\x01");
    // Both byte orders are stored: 288 is 0x120, so 20 01 00 00 is followed by 00 00 01 20.
    want.replace(0x50, 8, "\x20\x01\x00\x00\x00\x00\x01\x20"s);
    // Three 16-bit values, again in both orders: 1, 1 and 2048. The twelfth byte is 0 and comes
    // from the initial fill.
    want.replace(0x78, 11, "\x01\x00\x00\x01\x01\x00\x00\x01\x00\x08\x08"s);
    want.replace(0xBE, 623, std::string(623, ' '));
    // The spaces end at 0xBE + 623 = 0x32D, where four 17-byte dates begin. Each is 16 '0' digits
    // and a zero byte, which leads to 0x371 for the next field.
    for (int i = 0; i < 4; ++i) want.replace(std::size_t(0x32D + 17 * i), 16, std::string(16, '0'));
    want[0x371] = '\x01';
    EXPECT_EQ(s, want);
}

TEST(IsoDescriptors, TerminatorIsItsHeaderThenZeros) {
    EXPECT_EQ(bytesOf(encodeIsoTerminator()), "\xFF" "CD001" "\x01" + std::string(2041, '\0'));
}

} // namespace
} // namespace diskorra
