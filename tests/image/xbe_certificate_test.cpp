// Reading an XBE's certificate: valid files, files that lie about where the
// certificate is, titles that fill their field, and files cut short anywhere.
#include "image/xbe_certificate.hpp"
#include "support/xbe_maker.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

using test::makeXbe;
using test::XbeFields;

TEST(XbeCertificate, ReadsEveryFieldOfAValidFile) {
    XbeFields fields;
    // Covers two-byte and three-byte UTF-8 forms, and a surrogate pair that has to be joined into
    // one four-byte character.
    fields.name = u"Caf\u00e9 \u65e5\u672c \U0001F3AE";
    fields.titleId = 0x41430011;
    fields.allowedMedia = 0x80000002;
    fields.gameRegion = 0x80000007;
    fields.discNumber = 2;
    fields.version = 0x00010203;
    std::optional<XbeTitle> title = parseXbeTitle(makeXbe(fields));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name, "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAE");
    EXPECT_EQ(title->titleId, 0x41430011u);
    EXPECT_EQ(title->allowedMedia, 0x80000002u);
    EXPECT_EQ(title->gameRegion, 0x80000007u);
    EXPECT_EQ(title->discNumber, 2u);
    EXPECT_EQ(title->version, 0x00010203u);
}

// The name field is 40 UTF-16 units, ended by a NUL only when the title is shorter. A surrogate
// without its partner becomes U+FFFD (EF BF BD); when it is the field's last unit, the decoder
// must not look beyond the field for the other half.
TEST(XbeCertificate, TitleNameForms) {
    const struct {
        const char* what;
        std::u16string name;
        std::string utf8;
    } cases[] = {
        {"NUL-padded", u"Halo", "Halo"},
        {"all 40 units, no NUL", u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"},
        {"stops at the first NUL", std::u16string(u"ab\0cd", 5), "ab"},
        {"empty", u"", ""},
        {"unpaired high surrogate", u"a\xD800z", "a\xEF\xBF\xBDz"},
        {"lone low surrogate", u"\xDC00", "\xEF\xBF\xBD"},
        {"high surrogate in the last unit", std::u16string(39, u'x') + u"\xD83C", std::string(39, 'x') + "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        XbeFields fields;
        fields.name = c.name;
        std::optional<XbeTitle> title = parseXbeTitle(makeXbe(fields));
        ASSERT_TRUE(title) << c.what;
        EXPECT_EQ(title->name, c.utf8) << c.what;
    }
}

TEST(XbeCertificate, GarbledOrShortFilesGiveNoTitle) {
    const std::string valid = makeXbe();
    XbeFields past;
    past.certificateOffset = 0x10000;
    std::string certificateOutside = makeXbe(past);
    // Keeps the header but cuts the file far short of offset 0x10000, where the header says the
    // certificate is.
    certificateOutside.resize(0x200);
    std::string belowBase = valid;
    // The address is stored low byte first from 0x118, so 0x10180 is 80 01 01 00 and clearing the
    // third byte leaves 0x180.
    belowBase[0x118 + 2] = 0; // certificate address 0x180, under the base 0x10000
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"wrong magic", "XBEX" + valid.substr(4)},
        {"cut inside the magic", valid.substr(0, 3)},
        {"cut before the certificate address", valid.substr(0, 0x11B)},
        {"cut before the certificate", valid.substr(0, 0x17F)},
        {"cut inside the certificate", valid.substr(0, 0x180 + 0xAF)},
        {"certificate outside the file", certificateOutside},
        {"certificate address below the base", belowBase},
    };
    for (const auto& c : cases) EXPECT_FALSE(parseXbeTitle(c.bytes)) << c.what;
    // The counterpart of the 0xAF case above: one more byte is enough, so the two together pin the
    // exact limit.
    EXPECT_TRUE(parseXbeTitle(valid.substr(0, 0x180 + 0xB0))) << "exactly up to the last field read";
}

TEST(XbeCertificate, CertificateNearTheTopOfTheAddressSpaceIsNotWrappedIntoTheFile) {
    XbeFields fields;
    fields.baseAddress = 0xFFFFFF00;
    // Subtracting the base in 32 bits would undo the wrap: 0x80 - 0xFFFFFF00 gives 0x180 again, a
    // plausible offset. Only comparing the address with the base first turns this file down.
    fields.certificateOffset = 0x180; // base + offset wraps to 0x80: the header records an address below the base
    EXPECT_FALSE(parseXbeTitle(makeXbe(fields)));
}

TEST(XbeCertificate, ReadsOnlyInsideTheFile) {
    XbeFields fields;
    // Away from the 0x180 used elsewhere, so the reader has to follow the address in the header.
    fields.certificateOffset = 0x400;
    std::string file = makeXbe(fields);
    std::uint64_t furthest = 0;
    std::optional<XbeTitle> title = readXbeTitle(file.size(), [&](std::uint64_t offset, void* buffer, std::size_t n) {
        // EXPECT, because ASSERT returns without a value and would not compile in a lambda that
        // returns a count.
        EXPECT_LE(offset + n, file.size());
        furthest = std::max<std::uint64_t>(furthest, offset + n);
        file.copy(static_cast<char*>(buffer), n, offset);
        return n;
    });
    ASSERT_TRUE(title);
    EXPECT_EQ(title->name, "Test Title");
    // A reader that comes up short (a failing disk) gives no title either.
    EXPECT_FALSE(readXbeTitle(file.size(), [](std::uint64_t, void*, std::size_t n) { return n / 2; }));
}

// The publisher form takes the upper two bytes as letters and the lower 16 bits as a decimal
// number of at least three digits: 0x4143 is "AC" and 0x0011 is 017. Bytes that are not printable
// become '?'. The backslash in "?\?-" keeps the compiler from reading a trigraph.
TEST(XbeCertificate, TitleIdForms) {
    const struct {
        std::uint32_t id;
        const char* hex;
        const char* publisher;
    } cases[] = {
        {0x4D530004, "4D530004", "MS-004"},
        {0x41430011, "41430011", "AC-017"},
        {0x5345FFFF, "5345FFFF", "SE-65535"},
        {0x00000000, "00000000", "?\?-000"},
        {0x7F800001, "7F800001", "?\?-001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(titleIdHex(c.id), c.hex);
        EXPECT_EQ(titleIdPublisherForm(c.id), c.publisher) << c.hex;
    }
}

// Names come out from the lowest bit up. A bit without a name is shown as hex instead of being
// dropped, and an empty mask gives an empty list.
TEST(XbeCertificate, RegionNames) {
    const struct {
        std::uint32_t mask;
        std::vector<std::string> names;
    } cases[] = {
        {0x0, {}},
        {0x1, {"North America"}},
        {0x7, {"North America", "Japan", "rest of the world"}},
        {0x80000002, {"Japan", "manufacturing"}},
        {0x8, {"0x00000008"}},
    };
    for (const auto& c : cases) EXPECT_EQ(regionNames(c.mask), c.names) << std::hex << c.mask;
}

} // namespace
} // namespace diskorra
