// Reading an Xbox 360 executable's title: every field of a valid file, the
// version and region forms, and files that are short, garbled or lie about
// where their fields are.
#include "image/xex_title.hpp"
#include "support/xex_maker.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

using test::makeXex;
using test::XexFields;

// Every field gets its own value, so two fields read from each other's place would show.
TEST(XexTitle, ReadsEveryFieldOfAValidFile) {
    XexFields fields;
    fields.title.titleId = 0x41560812;
    fields.title.mediaId = 0xDEADBEEF;
    fields.title.version = 0x2103039A;
    fields.title.baseVersion = 0x20000001;
    fields.title.discNumber = 2;
    fields.title.discCount = 3;
    fields.title.regions = 0x00010100;
    // The reader has to follow the stored offsets and cannot count on the order of the two blocks.
    fields.executionInfoAt = 0x3000; // after the security info
    fields.securityInfoAt = 0x80;
    const std::optional<XexTitle> title = parseXexTitle(makeXex(fields));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->titleId, 0x41560812u);
    EXPECT_EQ(title->mediaId, 0xDEADBEEFu);
    EXPECT_EQ(title->version, 0x2103039Au);
    EXPECT_EQ(title->baseVersion, 0x20000001u);
    EXPECT_EQ(title->discNumber, 2);
    EXPECT_EQ(title->discCount, 3);
    EXPECT_EQ(title->regions, 0x00010100u);
}

TEST(XexTitle, VersionsAndRegionsInTheirForms) {
    // The fields are 4, 4, 16 and 8 bits wide from the top: 0x2, 0x1, 0x0303 = 771 and 0x9A = 154.
    EXPECT_EQ(xexVersionText(0x2103039A), "2.1.771.154");
    EXPECT_EQ(xexVersionText(0), "0.0.0.0");
    EXPECT_EQ(xexVersionText(0xFFFFFFFF), "15.15.65535.255");
    // Each byte of the mask is one group of regions, the lowest being NTSC-U. 0x0000FE00 is the
    // second byte without Japan's bit 0x100, which leaves China and other. A full mask gives one
    // name in place of the whole list.
    const struct {
        std::uint32_t regions;
        std::vector<std::string> names;
    } cases[] = {
        {0xFFFFFFFF, {"all regions"}},
        {0x000000FF, {"NTSC-U"}},
        {0x00FF00FF, {"NTSC-U", "PAL (Australia, New Zealand)", "PAL (other)"}},
        {0x00000100, {"NTSC-J (Japan)"}},
        {0x0000FE00, {"NTSC-J (China)", "NTSC-J (other)"}},
        {0xFF000000, {"other"}},
        {0, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(xexRegionNames(c.regions), c.names) << std::hex << c.regions;
}

TEST(XexTitle, ShortOrGarbledFilesGiveNoTitle) {
    const std::string valid = makeXex();
    ASSERT_TRUE(parseXexTitle(valid));
    // Changes the fields before the file is made, for faults the maker can express; the other
    // cases cut or patch finished bytes.
    auto with = [](auto change) {
        XexFields fields;
        change(fields);
        return makeXex(fields);
    };
    std::string hugeCount = valid;
    // Fields are stored high byte first, so this sets the top byte of the count. Multiplying such
    // a count by the 8-byte entry size passes 32 bits, so the reader must not trust a narrow
    // product.
    hugeCount[0x14] = '\x7F'; // 2 billion directory entries
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"only the magic", "XEX2"},
        {"an XEX1", "XEX1" + valid.substr(4)},
        {"an XBE", "XBEH" + valid.substr(4)},
        {"cut inside the directory", valid.substr(0, 0x20)},
        {"cut inside the execution info", valid.substr(0, 0x100 + 0x10)},
        {"cut before the region code", valid.substr(0, 0x200 + 0x178 + 2)},
        {"no execution info", with([](XexFields& f) { f.withExecutionInfo = false; })},
        {"a directory past the file", hugeCount},
        {"execution info past the file", [&] {
             std::string file = valid;
             // The directory starts at 0x18 with 8-byte entries, a key and then a value: this is
             // the top byte of the second entry's value.
             file[0x18 + 8 + 4] = '\x7F'; // its offset
             return file;
         }()},
        {"security info past the file", [&] {
             std::string file = valid;
             // The top byte of the security info's offset, which moves it to 0xFF000000 or beyond.
             file[0x10] = '\xFF';
             return file;
         }()},
    };
    for (const auto& c : cases) EXPECT_FALSE(parseXexTitle(c.file)) << c.what;
}

} // namespace
} // namespace diskorra
