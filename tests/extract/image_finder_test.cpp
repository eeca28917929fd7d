// The images in a folder: every kind the reader opens, a split set once,
// damaged containers and kinds it cannot read too (a check must see them),
// and nothing else.
#include "extract/image_finder.hpp"
#include "support/container_writer.hpp"
#include "support/image_maker.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

std::string relativeTo(const std::string& root, const std::string& path) {
    return std::filesystem::path(path).lexically_relative(root).generic_string();
}

TEST(ImageFinder, FindsEveryKindOnceAndPassesOverTheRest) {
    TempDir dir;
    const MadeImage made = makeImage({fileNode("default.xbe", "x")});
    writeFile(dir / "c.cci", makeCci(made.bytes));
    made.writeTo(dir / "game.iso");
    writeParts(dir.path(), "set", "iso", splitBytes(made.bytes, 40 * 2048));
    const std::vector<std::string> mixed = splitBytes(made.bytes, 40 * 2048); // one set, extensions in two cases
    writeFile(dir / "mix.1.cci", mixed[0]);
    for (std::size_t i = 1; i < mixed.size(); ++i) writeFile(dir / ("mix." + std::to_string(i + 1) + ".CCI"), mixed[i]);
    writeFile(dir / "broken.cso", "CISO and nothing a reader can use");
    std::string deflate = makeCso(made.bytes); // a kind the reader knows and cannot read: a check says so
    putLE(deflate, 20, 1, 1);
    writeFile(dir / "old.cso", deflate);
    writeFile(dir / "notes.txt", "not an image");
    writeFile(dir / "zeros.iso", std::string(0x10000 + 2048, '\0'));
    made.writeTo(dir / ".hidden.iso");
    makeDirs(dir / "sub/deeper");
    made.writeTo(dir / "sub/deeper/deep.iso");

    const struct {
        bool recursive;
        std::vector<std::string> expected;
    } cases[] = {
        {false, {"broken.cso", "c.cci", "game.iso", "mix.1.cci", "old.cso", "set.1.iso"}},
        {true, {"broken.cso", "c.cci", "game.iso", "mix.1.cci", "old.cso", "set.1.iso", "sub/deeper/deep.iso"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (const std::string& path : findImages(dir.path(), c.recursive)) found.push_back(relativeTo(dir.path(), path));
        EXPECT_EQ(found, c.expected) << (c.recursive ? "recursive" : "one level");
    }
}

} // namespace
} // namespace diskorra::test
