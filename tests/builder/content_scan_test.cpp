// The scan of a content root into layers: numbering, order, and what it follows.
#include "builder/content_scan.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace diskorra::test {
namespace {

// Each test lays out a small temporary folder, scans it once with scanContentRoot and checks the
// LayerTable that comes back. Layers count from 1, the root being layer 1, and a directory's entry
// points to its own layer through SubLayer, so the tests follow those numbers from table to table.
// The names helper reduces a layer to its file names in stored order, which lets one comparison
// check both membership and sorting.
std::vector<std::string> names(const tLayer& layer) {
    std::vector<std::string> out;
    for (const tFILE& f : layer.Files) out.push_back(f.Name);
    return out;
}

TEST(ContentScan, EmptyRootIsOneEmptyLayer) {
    TempDir dir;
    LayerTable t = scanContentRoot(dir.path());
    EXPECT_EQ(t.LayerCount, 1u);
    EXPECT_EQ(t.Layers.at(1).DirPath, dir.path());
    EXPECT_EQ(t.Layers.at(1).Count(), 0u);
}

TEST(ContentScan, NumbersLayersDepthFirst) {
    TempDir dir;
    makeDirs(dir / "c");
    makeDirs(dir / "a/b");
    writeFile(dir / "a/f", "x");
    LayerTable t = scanContentRoot(dir.path());

    // The walk goes down before it goes sideways: the root is 1, a is 2, a/b is 3 and c is 4,
    // although c was created first. A breadth-first walk would give 3 to c.
    ASSERT_EQ(t.LayerCount, 4u);
    EXPECT_EQ(names(t.Layers[1]), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names(t.Layers[2]), (std::vector<std::string>{"b", "f"}));
    EXPECT_EQ(t.Layers[2].DirPath, dir / "a");
    EXPECT_EQ(t.Layers[3].DirPath, dir / "a/b");
    EXPECT_EQ(t.Layers[4].DirPath, dir / "c");
    EXPECT_EQ(t.Layers[1].Files[0].SubLayer, 2u);
    EXPECT_EQ(t.Layers[2].Files[0].SubLayer, 3u);
    EXPECT_EQ(t.Layers[1].Files[1].SubLayer, 4u);
    EXPECT_EQ(t.Layers[2].Files[1].Path, dir / "a/f");
    EXPECT_EQ(t.Layers[2].Files[1].IsDir, 0);
    EXPECT_EQ(t.Layers[2].Files[1].Attributes, 0x20);
    EXPECT_EQ(t.Layers[1].Files[0].Attributes, 0x10);
}

TEST(ContentScan, OrdersByUpperCasedImageNameWhateverTheListing) {
    TempDir dir;
    // Sorting compares upper-cased bytes, so "Z" (0x5A) precedes "_x" (0x5F). Name keeps the
    // host's UTF-8, while ImageName holds the one-byte form, in which é is 0xE9.
    for (const char* n : {"\xC3\xA9t\xC3\xA9", "b", "_x", "ab", "Z", "a", "C", ".hidden"}) writeFile(dir / n, "");
    LayerTable t = scanContentRoot(dir.path());
    EXPECT_EQ(names(t.Layers[1]),
              (std::vector<std::string>{".hidden", "a", "ab", "b", "C", "Z", "_x", "\xC3\xA9t\xC3\xA9"}));
    EXPECT_EQ(t.Layers[1].Files.back().ImageName, "\xE9t\xE9");
}

#ifndef _WIN32
// Links are followed: to a file, and to directories that are not ancestors,
// the same one twice included.
TEST(PosixContentScan, FollowsSymbolicLinks) {
    TempDir dir;
    makeDirs(dir / "root");
    makeDirs(dir / "elsewhere/inner");
    writeFile(dir / "target.txt", "t");
    std::filesystem::create_symlink(dir / "target.txt", dir / "root/file-link");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "root/dir-link");
    std::filesystem::create_symlink(dir / "elsewhere", dir / "root/same-again");
    LayerTable t = scanContentRoot(dir / "root");

    // The linked folder is scanned once per link: root 1, dir-link 2 with its inner 3, same-again
    // 4 with its inner 5.
    ASSERT_EQ(t.LayerCount, 5u);
    ASSERT_EQ(names(t.Layers[1]), (std::vector<std::string>{"dir-link", "file-link", "same-again"}));
    EXPECT_EQ(t.Layers[1].Files[0].IsDir, 1);
    EXPECT_EQ(t.Layers[1].Files[1].IsDir, 0);
    EXPECT_EQ(t.Layers[1].Files[1].ScanSize, 1u);
    EXPECT_EQ(t.Layers[1].Files[2].SubLayer, 4u);
    EXPECT_EQ(names(t.Layers[2]), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(names(t.Layers[4]), (std::vector<std::string>{"inner"}));
}
#endif

} // namespace
} // namespace diskorra::test
