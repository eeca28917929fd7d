// Windows-1252 names and the path helpers of the platform layer.
#include "image/cp1252.hpp"
#include "host/fs.hpp"

#include <gtest/gtest.h>

namespace diskorra {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    std::string all;
    // The counter is an int since a char could never reach 256 and end the loop. Byte 0 is left
    // out; the bytes Windows-1252 leaves undefined, such as 0x81, are included and must survive as
    // well.
    for (int b = 1; b < 256; ++b) all += char(b);
    std::string utf8 = cp1252ToUtf8(all);
    // The result is an optional, so a refusal of any single byte's character would compare unequal
    // to the string and fail here.
    EXPECT_EQ(utf8ToCp1252(utf8), all);
}

TEST(Cp1252, MapsToTheExpectedCharacters) {
    struct Case {
        std::string cp1252, utf8;
    };
    const Case cases[] = {
        {"plain.txt", "plain.txt"},
        {"\x80", "\xE2\x82\xAC"},          // euro sign
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"}, // été
        {"\x9F", "\xC5\xB8"},              // Y with diaeresis
        {"\x81", "\xC2\x81"},              // undefined: same code point
        {"\xA0", "\xC2\xA0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
        // Names in an image go through the same mapping, in both directions, as the plain
        // conversions.
        EXPECT_EQ(fs::hostNameFromImage(c.cp1252), c.utf8);
        EXPECT_EQ(fs::imageNameFromHost(c.utf8), c.cp1252);
    }
}

TEST(Cp1252, RefusesTextItCannotHold) {
    const std::string cases[] = {
        "\xE4\xB8\xAD",     // a CJK character: not in Windows-1252
        "\xC3",             // cut-off sequence
        "\xC0\xAF",         // overlong "/"
        "\xFF",             // not UTF-8 at all
        "\xF0\x9F\x98\x80", // outside the BMP
    };
    // Refusal is nullopt, not an empty string or a substitute character, so a caller can tell it
    // from converted text.
    for (const std::string& text : cases) EXPECT_EQ(utf8ToCp1252(text), std::nullopt) << text;
}

TEST(FsPaths, BaseParentAndExtension) {
    struct Case {
        std::string path, base, parent;
    };
    // Trailing slashes are dropped before the split and a run of slashes counts as one: "/a/b//"
    // gives "b" in "/a". The root is its own base and parent, while a path without a slash, even
    // an empty one, has the parent ".".
    const Case cases[] = {
        {"a/b/c.iso", "c.iso", "a/b"}, {"c.iso", "c.iso", "."},  {"/c", "c", "/"},      {"a/b/", "b", "a"},
        {"a//b", "b", "a"},            {"/", "/", "/"},         {"", "", "."},         {"/a/b//", "b", "/a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::baseName(c.path), c.base) << c.path;
        EXPECT_EQ(fs::parentPath(c.path), c.parent) << c.path;
    }
    struct Ext {
        std::string name, stripped;
    };
    // Only the part from the last dot goes, so "a.b.iso" becomes "a.b". A leading dot starts no
    // extension, and a final dot is removed by itself.
    const Ext exts[] = {{"game.iso", "game"}, {"a.b.iso", "a.b"}, {"noext", "noext"}, {".hidden", ".hidden"}, {"x.", "x"}};
    for (const Ext& e : exts) EXPECT_EQ(fs::stripExtension(e.name), e.stripped) << e.name;
}

} // namespace
} // namespace diskorra
