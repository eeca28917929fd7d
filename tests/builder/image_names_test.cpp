// Image names: the Windows-1252 form of host names, and the upper-cased byte
// order in which a table's entries are linked.
#include "builder/image_names.hpp"
#include "image/image_error.hpp"
#include "support/image_errors.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace diskorra {
namespace {

struct OrderCase {
    std::string lower, higher; // Windows-1252 bytes; lower sorts strictly first
};

TEST(ImageNameOrder, SortsByUpperCasedUnsignedBytesPrefixFirst) {
    const OrderCase cases[] = {
        {"a", "B"},              // case does not count
        {"B", "c"},
        {"a", "ab"},             // a prefix comes first
        {"z", "_"},              // 'z' upper-cases to 0x5A, below '_' (0x5F), not to 0x7A above it
        {"\x8A", "\x9A" "a"},    // š becomes Š (0x8A)
        {"\x9F", "\xC0"},        // ÿ becomes Ÿ (0x9F), below À
        {"\xC9", "\xF7"},        // é becomes É; ÷ has no capital and stays 0xF7
        {"\xDE", "\xF7"},        // þ upper-cases to Þ (0xDE)
        {"\x7F", "\x80"},        // bytes compare unsigned
    };
    for (const OrderCase& c : cases) {
        EXPECT_TRUE(imageNameLess(c.lower, c.higher)) << c.lower << " < " << c.higher;
        EXPECT_FALSE(imageNameLess(c.higher, c.lower)) << c.higher << " < " << c.lower;
    }
}

TEST(ImageNameOrder, NamesEqualAfterUpperCasingHaveOneKey) {
    const std::pair<std::string, std::string> twins[] = {
        {"readme", "README"}, {"\xE9", "\xC9"}, {"\x9C", "\x8C"}, {"\x9E", "\x8E"}, {"\xFF", "\x9F"}, {"\xFE", "\xDE"}};
    for (const auto& [a, b] : twins) {
        EXPECT_EQ(nameOrderKey(a), nameOrderKey(b));
        EXPECT_FALSE(imageNameLess(a, b));
        EXPECT_FALSE(imageNameLess(b, a));
    }
}

struct NameCase {
    std::string host;
    std::optional<std::string> image; // nullopt: refused
};

TEST(ImageNameFor, ConvertsOrRefusesNamingThePath) {
    const NameCase cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", "caf\xE9"},               // é
        {"\xE2\x82\xAC", "\x80"},                 // € lives at 0x80
        {std::string(255, 'n'), std::string(255, 'n')},
        {std::string(256, 'n'), std::nullopt},    // the length byte holds at most 255
        {"\xC3\xA9" + std::string(254, 'n'), "\xE9" + std::string(254, 'n')}, // 256 UTF-8 bytes, 255 in the image
        {"\xE6\x97\xA5", std::nullopt},           // 日 has no Windows-1252 form
        {"bad\xFF", std::nullopt},                // not UTF-8
    };
    for (const NameCase& c : cases) {
        const std::string path = "/content/" + c.host;
        if (c.image) {
            EXPECT_EQ(imageNameFor(c.host, path), *c.image);
        } else {
            test::expectImageError([&] { imageNameFor(c.host, path); }, path);
        }
    }
}

} // namespace
} // namespace diskorra
